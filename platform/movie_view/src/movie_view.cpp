/*
 * Drives a movie player in a web page from a widget. Commands travel as scripts: Private builds
 * them with ScriptCall, and Run executes them or queues them until the page reports ready. News
 * comes back through the web channel to PageHost, which forwards it to Private, and from there it
 * leaves as signals of MovieView. Each load carries a generation number that the page sends back,
 * and news with a number other than the current one is dropped. Failures noticed on this side,
 * such as the deadline or a lost web process, end in Fail just as the page's own do.
 */
#include "movie_view/movie_view.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineView>

#include "movie_engine.h"
#include "movie_page.h"

namespace movie_view {

namespace {

// Each load gets a number of its own, so that late news of an earlier load is recognised.
int NextGeneration() {
  // The counter is shared by all views and its first result is 1, which leaves 0 free to mean that
  // a view has no movie.
  static int generation = 0;
  return ++generation;
}

// Red sits in the lowest byte: 0x000080FF gives red 255, green 128 and blue 0.
QColor ColorOf(std::uint32_t color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

QString LetterboxName(Letterbox letterbox) {
  switch (letterbox) {
    case Letterbox::Off: return QStringLiteral("off");
    case Letterbox::Fullscreen: return QStringLiteral("fullscreen");
    case Letterbox::On: return QStringLiteral("on");
  }
  return QStringLiteral("off");
}

QString ContextMenuName(ContextMenu menu) {
  switch (menu) {
    case ContextMenu::On: return QStringLiteral("on");
    case ContextMenu::RightClickOnly: return QStringLiteral("rightClickOnly");
    case ContextMenu::Off: return QStringLiteral("off");
  }
  return QStringLiteral("off");
}

// Text that is no JSON object gives an empty record, and missing or wrongly typed fields fall back
// to 0 or false, so a loaded movie can still report a width of 0. The colour stays invalid unless
// the field is a string that QColor can read.
MovieMetadata ParseMetadata(const QString& text) {
  MovieMetadata metadata;
  metadata.json = QJsonDocument::fromJson(text.toUtf8()).object();
  const QJsonObject& json = metadata.json;
  metadata.width = json.value(QLatin1String("width")).toInt();
  metadata.height = json.value(QLatin1String("height")).toInt();
  metadata.frameRate = json.value(QLatin1String("frameRate")).toDouble();
  metadata.numFrames = json.value(QLatin1String("numFrames")).toInt();
  metadata.swfVersion = json.value(QLatin1String("swfVersion")).toInt();
  const QJsonValue background = json.value(QLatin1String("backgroundColor"));
  if (background.isString()) metadata.backgroundColor = QColor(background.toString());
  metadata.isActionScript3 = json.value(QLatin1String("isActionScript3")).toBool();
  metadata.uncompressedLength = json.value(QLatin1String("uncompressedLength")).toInteger();
  return metadata;
}

// Builds one call on the page's "movie" object. Without an argument the result is for example
// "movie.play();".
QString ScriptCall(const char* function, const QJsonValue& argument = QJsonValue::Undefined) {
  QString call = QStringLiteral("movie.") + QLatin1String(function) + QLatin1Char('(');
  if (!argument.isUndefined()) {
    // QJsonDocument writes only arrays and objects at its top level, so the value is wrapped in an
    // array and the brackets are cut off again: 7 becomes "[7]", then "7", and the call reads
    // "movie.rewind(7);". Strings come out quoted and escaped, which keeps their content from
    // ending the call early.
    call += QString::fromUtf8(QJsonDocument(QJsonArray{argument}).toJson(QJsonDocument::Compact).chopped(1).mid(1));
  }
  return call + QStringLiteral(");");
}

}  // namespace

// What the page calls (through the web channel).
class PageHost final : public QObject {
  Q_OBJECT

 public:
  PageHost(MovieView::Private& view, QObject* parent) : QObject(parent), view_(view) {}

  Q_INVOKABLE void pageReady();
  Q_INVOKABLE void movieLoaded(int generation, const QString& metadata);
  Q_INVOKABLE void firstFrameShown(int generation);
  Q_INVOKABLE void movieFailed(int generation, const QString& reason);
  Q_INVOKABLE void traced(int generation, const QString& message);
  Q_INVOKABLE void fsCommand(int generation, const QString& command, const QString& arguments);
  Q_INVOKABLE void reloadAsked(int generation);

 private:
  // Belongs to the view, which deletes the web view, and this object with it, before it is gone
  // itself.
  MovieView::Private& view_;
};

// The state of one view. movie_ keeps the source for as long as a movie is set, so that Rewind can
// load it again; movieId_ is its current entry in the handler's table; metadata_ is filled only
// between the page's report of a load and the next Start or Forget.
class MovieView::Private {
 public:
  Private(MovieView& view, MovieOptions options) : view_(view), options_(std::move(options)) {
    detail::Engine& engine = detail::SharedEngine();
    web_ = new QWebEngineView(&view);
    web_->setContextMenuPolicy(Qt::NoContextMenu);
    page_ = new detail::MoviePage(engine.profile, options_.openLink, web_);
    page_->setBackgroundColor(Qt::white);
    auto* channel = new QWebChannel(page_);
    // The page finds this object under the name "host". It is a child of the channel, the channel
    // of the page and the page of the web view, so deleting web_ frees them all.
    channel->registerObject(QStringLiteral("host"), new PageHost(*this, channel));
    page_->setWebChannel(channel);
    web_->setPage(page_);

    auto* layout = new QVBoxLayout(&view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(web_);
    view.setFocusProxy(web_);

    deadline_.setSingleShot(true);
    QObject::connect(&deadline_, &QTimer::timeout, &view, [this] {
      Fail(QStringLiteral("the player gave no answer within %1 s")
               .arg(static_cast<double>(options_.loadTimeout.count()) / 1000.0));
    });
    QObject::connect(page_, &QWebEnginePage::loadFinished, &view, [this](bool ok) {
      if (ok) return;
      qCWarning(movieLog) << "the player page did not load";
      if (movie_) Fail(QStringLiteral("the player page did not load"));
    });
    QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, &view,
                     [this](QWebEnginePage::RenderProcessTerminationStatus, int exitCode) {
                       qCWarning(movieLog) << "the player's web process ended with" << exitCode;
                       // ready_ goes false and the queue is emptied before Fail, in that order of
                       // need: the unload script from Fail, and the load script if a failed()
                       // handler starts another movie, must wait in the queue for the new page and
                       // not be cleared with the old scripts.
                       ready_ = false;
                       waiting_.clear();
                       if (movie_) Fail(QStringLiteral("the player's web process ended"));
                       // The new page knows nothing of the colour set earlier, so it is queued
                       // again.
                       if (background_) SetBackground(*background_);
                       page_->LoadPlayerPage();
                     });
    page_->LoadPlayerPage();
  }

  // The web view (with its page, channel and host) goes first, while everything it may call
  // still exists.
  ~Private() {
    deadline_.stop();
    // The lambdas connected above use this object, so they are cut off before the page's
    // destruction can set off further signals.
    page_->disconnect(&view_);
    delete web_;
    if (!movieId_.isEmpty()) detail::SharedEngine().handler->RemoveMovie(movieId_);
  }

  Private(const Private&) = delete;
  Private& operator=(const Private&) = delete;

  bool Load(detail::MovieSource source) {
    movie_ = std::move(source);
    // With autoplay off the load stops at frame 1; the option takes effect here and not in Config.
    Start(!options_.autoplay);
    return true;
  }

  void Unload() {
    Forget();
    Run(ScriptCall("unload"));
  }

  void Play() { Run(ScriptCall("play")); }

  void Prepare() { Run(ScriptCall("warmUp")); }

  // A playing rewind of a loaded movie stays in the player (its pictures stay decoded); the page
  // asks for a new load when it cannot rewind there. Frame 1 held still always takes a new load.
  void Rewind(AfterRewind after) {
    if (!movie_) return;
    // metadata_ is set only after the page reported the load, so a rewind asked for while the
    // movie is still loading starts a new load instead.
    if (after == AfterRewind::Play && metadata_) {
      Run(ScriptCall("rewind", generation_));
    } else {
      Start(after == AfterRewind::ShowFirstFrame);
    }
  }

  void ReloadAsked(int generation) {
    // The page's answer to a rewind it could not do. An answer that belongs to a movie since
    // replaced or unloaded is ignored; otherwise the movie is loaded again and plays.
    if (generation == generation_ && movie_) Start(false);
  }

  void SetBackground(std::uint32_t color) {
    // The top byte is dropped: 0xFF0000FF is kept as 0x0000FF, which is pure red.
    background_ = color & 0xFFFFFFu;
    PaintPage(ColorOf(*background_));
  }

  // Back to the page's own white; movies then load with their own background colour.
  void ClearBackground() {
    background_.reset();
    PaintPage(Qt::white);
  }

  void PaintPage(const QColor& shown) {
    // The colour goes to two places: the web engine paints it where the page draws nothing, and
    // the script passes it to the page itself as "#rrggbb".
    page_->setBackgroundColor(shown);
    Run(ScriptCall("setBackground", shown.name()));
  }

  bool HasMovie() const { return movie_.has_value(); }
  const std::optional<MovieMetadata>& Metadata() const { return metadata_; }
  QWebEnginePage& Page() { return *page_; }

  // --- news from the page

  void PageReady() {
    ready_ = true;
    // The time the page took to start is not the movie's.
    if (deadline_.isActive()) deadline_.start();
    // The queue is emptied before its scripts run, and they run in the order they were asked for,
    // so a Play that followed a Load still comes after it.
    for (const QString& script : std::exchange(waiting_, {})) page_->runJavaScript(script);
  }

  // The deadline covers only the time up to this report. metadata_ is set before the signal, so
  // Metadata() already answers inside a loaded() handler.
  void Loaded(int generation, const QString& metadata) {
    if (generation != generation_) return;
    deadline_.stop();
    metadata_ = ParseMetadata(metadata);
    emit view_.loaded(*metadata_);
  }

  void FirstFrameShown(int generation) {
    if (generation == generation_) emit view_.firstFrameShown();
  }

  void Failed(int generation, const QString& reason) {
    if (generation == generation_) Fail(reason);
  }

  void Traced(int generation, const QString& message) {
    if (generation == generation_) emit view_.traced(message);
  }

  void FsCommand(int generation, const QString& command, const QString& arguments) {
    if (generation == generation_) emit view_.fsCommand(command, arguments);
  }

 private:
  // Built anew for each load, so a changed background colour counts from the next one. Autoplay is
  // always "on" here, because stopping at frame 1 is asked for through firstFrameOnly. Links are
  // allowed in the player, since the page class decides what happens to them.
  QJsonObject Config() const {
    QJsonObject config{
        {QStringLiteral("autoplay"), QStringLiteral("on")},
        {QStringLiteral("splashScreen"), false},
        {QStringLiteral("unmuteOverlay"), QStringLiteral("hidden")},
        {QStringLiteral("letterbox"), LetterboxName(options_.letterbox)},
        {QStringLiteral("contextMenu"), ContextMenuName(options_.contextMenu)},
        {QStringLiteral("allowScriptAccess"), options_.allowScriptAccess},
        {QStringLiteral("deviceFontRenderer"),
         options_.deviceFonts == DeviceFonts::Canvas ? QStringLiteral("canvas") : QStringLiteral("embedded")},
        {QStringLiteral("openUrlMode"), QStringLiteral("allow")},
        {QStringLiteral("allowFullscreen"), false},
        {QStringLiteral("warnOnUnsupportedContent"), false},
        {QStringLiteral("showSwfDownload"), false},
        {QStringLiteral("upgradeToHttps"), false},
        {QStringLiteral("backgroundExecutionMode"), QStringLiteral("none")},
        {QStringLiteral("logLevel"), QStringLiteral("error")},
    };
    // Without a colour of the host's the key is left out, and the movie's own background applies.
    if (background_) config.insert(QStringLiteral("backgroundColor"), ColorOf(*background_).name());
    return config;
  }

  void Start(bool firstFrameOnly) {
    detail::SchemeHandler& handler = *detail::SharedEngine().handler;
    if (!movieId_.isEmpty()) handler.RemoveMovie(movieId_);
    // Each start registers the movie under a new id, even when the same movie is loaded again, so
    // its address differs from that of the earlier load.
    movieId_ = handler.AddMovie(*movie_);
    generation_ = NextGeneration();
    metadata_.reset();
    // Runs from here even when the page is not ready yet; PageReady then starts it over with the
    // same interval.
    deadline_.start(options_.loadTimeout);
    if (!QFile::exists(detail::RuffleLocation() + QStringLiteral("ruffle.js"))) {
      const QString reason = QStringLiteral("the player's files are missing from ") + detail::RuffleLocation();
      // The failure is reported from the event loop, so Load has returned true before failed() is
      // emitted. The captured generation makes the report void if another load or an unload comes
      // in between.
      QTimer::singleShot(0, &view_, [this, generation = generation_, reason] { Failed(generation, reason); });
      return;
    }
    Run(ScriptCall("load", QJsonObject{{QStringLiteral("url"), detail::MovieUrl(movieId_).toString()},
                                       {QStringLiteral("generation"), generation_},
                                       {QStringLiteral("firstFrameOnly"), firstFrameOnly},
                                       {QStringLiteral("config"), Config()}}));
  }

  // Drops the movie; the page's player goes with the next script.
  void Forget() {
    deadline_.stop();
    if (!movieId_.isEmpty()) detail::SharedEngine().handler->RemoveMovie(movieId_);
    movieId_.clear();
    movie_.reset();
    metadata_.reset();
    // No load ever has the number 0, so late news of the dropped movie finds no match.
    generation_ = 0;
  }

  void Fail(const QString& reason) {
    qCWarning(movieLog).noquote() << "movie failed:" << reason;
    // The movie is dropped before the signal, so HasMovie() is false inside a failed() handler,
    // and a new movie loaded there is not unloaded again afterwards.
    Unload();
    emit view_.failed(reason);
  }

  // The page's functions exist only after it has reported ready; scripts sent earlier are kept in
  // order for PageReady.
  void Run(const QString& script) {
    if (ready_) {
      page_->runJavaScript(script);
    } else {
      waiting_.append(script);
    }
  }

  MovieView& view_;
  MovieOptions options_;
  QWebEngineView* web_ = nullptr;
  detail::MoviePage* page_ = nullptr;
  QTimer deadline_;
  bool ready_ = false;
  QStringList waiting_;  // scripts for the page before it is ready, in order
  std::optional<detail::MovieSource> movie_;
  QString movieId_;
  int generation_ = 0;
  std::optional<MovieMetadata> metadata_;
  std::optional<std::uint32_t> background_;
};

void PageHost::pageReady() { view_.PageReady(); }
void PageHost::movieLoaded(int generation, const QString& metadata) { view_.Loaded(generation, metadata); }
void PageHost::firstFrameShown(int generation) { view_.FirstFrameShown(generation); }
void PageHost::movieFailed(int generation, const QString& reason) { view_.Failed(generation, reason); }
void PageHost::traced(int generation, const QString& message) { view_.Traced(generation, message); }
void PageHost::reloadAsked(int generation) { view_.ReloadAsked(generation); }
void PageHost::fsCommand(int generation, const QString& command, const QString& arguments) {
  view_.FsCommand(generation, command, arguments);
}

MovieView::MovieView(QWidget* parent, MovieOptions options)
    : QWidget(parent), d_(std::make_unique<Private>(*this, std::move(options))) {}

// Defined here because unique_ptr needs the complete Private to delete it, and the header only
// declares that class.
MovieView::~MovieView() = default;

bool MovieView::Load(const QString& path) {
  const QFileInfo file(path);
  if (!file.isFile()) return false;
  // The path is made absolute because the file is opened later, when the page asks for it, and the
  // working directory may have changed by then.
  return d_->Load({file.absoluteFilePath(), {}});
}

bool MovieView::LoadData(const QByteArray& movie) {
  if (movie.isEmpty()) return false;
  // The path stays empty, which tells the scheme handler to serve the bytes.
  return d_->Load({{}, movie});
}

void MovieView::Unload() { d_->Unload(); }
void MovieView::Play() { d_->Play(); }
void MovieView::Prepare() { d_->Prepare(); }
void MovieView::Rewind(AfterRewind after) { d_->Rewind(after); }
void MovieView::SetBackgroundColor(std::uint32_t color) { d_->SetBackground(color); }
void MovieView::ClearBackgroundColor() { d_->ClearBackground(); }
bool MovieView::HasMovie() const { return d_->HasMovie(); }
const std::optional<MovieMetadata>& MovieView::Metadata() const { return d_->Metadata(); }

QWebEnginePage& detail::PageOf(MovieView& view) { return view.d_->Page(); }

}  // namespace movie_view

#include "movie_view.moc"
