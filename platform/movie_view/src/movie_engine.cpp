/*
 * Answers the web engine's requests for the player page, its scripts and the loaded movies from
 * inside the process. RequestGuard blocks foreign schemes; a request for the page's own scheme
 * reaches SchemeHandler::requestStarted, where ResolveRequest classes the address and the handler
 * replies from memory, from a file or through its table of movies, or denies it. Profile and
 * handler are made once per process by SharedEngine, which has the scheme registered before it
 * makes the profile. Links that lead outside go through OpenLink and are never loaded here.
 */
#include "movie_engine.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "movie_view/movie_view.h"
#include "ruffle_files.h"

// The threshold is info, so the qCDebug lines, such as the one for each request, stay silent until
// the category is enabled for debug.
Q_LOGGING_CATEGORY(movieLog, "tavrino.movieview", QtInfoMsg)

namespace movie_view {

void PrepareMovieEngine() {
  static std::once_flag once;
  std::call_once(once, [] {
    QWebEngineUrlScheme scheme(detail::kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure (a page of it is a secure context), local (pages of other schemes cannot reach it)
    // and open to XMLHttpRequest from its own pages.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    // Chromium's sandbox refuses to start as root.
    if (::geteuid() == 0 && qEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX") != QLatin1String("1")) {
      // The web engine reads this variable when it starts up, so it has to be set before the first
      // profile or page exists. A value of "1" that is already in the environment skips both this
      // and the warning.
      qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
      qCWarning(movieLog) << "running as root: the web engine's sandbox is turned off";
    }
  });
}

namespace detail {
namespace {

QString HostPath(const char* path) { return QStringLiteral("%1://%2/%3").arg(kScheme, kHost, path); }

QByteArray ContentType(const QString& name) {
  if (name.endsWith(QLatin1String(".wasm"))) return "application/wasm";
  if (name.endsWith(QLatin1String(".js"))) return "text/javascript";
  return "application/octet-stream";
}

// The job keeps reading the device after reply() returns: the device lives as long as the job.
void ReplyWith(QWebEngineUrlRequestJob* job, const QByteArray& type, QIODevice* device) {
  QObject::connect(job, &QObject::destroyed, device, &QObject::deleteLater);
  job->reply(type, device);
}

void ReplyWithFile(QWebEngineUrlRequestJob* job, const QByteArray& type, const QString& path) {
  auto* file = new QFile(path);
  if (!file->open(QIODevice::ReadOnly)) {
    qCWarning(movieLog) << "cannot read" << path << file->errorString();
    // The file is not tied to the job before ReplyWith runs, so it has to be deleted by hand on
    // this path.
    delete file;
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  ReplyWith(job, type, file);
}

void ReplyWithBytes(QWebEngineUrlRequestJob* job, const QByteArray& type, const QByteArray& bytes) {
  auto* buffer = new QBuffer;
  // The buffer holds its own reference to the shared bytes, so a movie that is removed from the
  // table during the transfer is still delivered whole.
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  ReplyWith(job, type, buffer);
}

}  // namespace

QUrl PageUrl() { return QUrl(HostPath("index.html")); }

QUrl MovieUrl(const QString& id) { return QUrl(HostPath("movie/") + id + QStringLiteral(".swf")); }

// Compares whole strings and known prefixes and falls through to the default Answer, which is
// Refused, so a new kind of address stays closed until it gets a branch here. A port of -1 means
// that the address names none; any explicit port is refused.
Answer ResolveRequest(const QUrl& url, const QByteArray& method) {
  if (method != "GET" || url.scheme() != QLatin1String(kScheme) || url.host() != QLatin1String(kHost) ||
      url.port() != -1 || !url.userInfo().isEmpty()) {
    return {};
  }
  // The encoded path, so that no escaped "/" or "." can stand for something else.
  const QString path = url.path(QUrl::FullyEncoded);
  if (path == QLatin1String("/index.html")) return {Answer::Kind::Page, {}};
  if (path == QLatin1String("/qwebchannel.js")) return {Answer::Kind::ChannelScript, {}};
  if (path.startsWith(QLatin1String("/ruffle/"))) {
    const QString name = path.mid(8);
    // The name has to equal an entry of the list exactly, so a path with further folders or an
    // unlisted file never gets as far as being opened.
    const auto known = std::find(kRuffleFiles.begin(), kRuffleFiles.end(), name.toStdString());
    if (known != kRuffleFiles.end()) return {Answer::Kind::RuffleFile, name};
    return {};
  }
  if (path.startsWith(QLatin1String("/movie/")) && path.endsWith(QLatin1String(".swf"))) {
    // Cuts off the 7 characters of "/movie/" and the 4 of ".swf": "/movie/12.swf" has 13
    // characters, so 2 are taken from position 7, giving "12". "/movie/.swf" gives an empty id and
    // is refused.
    const QString id = path.mid(7, path.size() - 11);
    const bool digits = !id.isEmpty() && id.size() <= 18 &&
                        std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (digits) return {Answer::Kind::Movie, id};
  }
  return {};
}

// The place is looked up once and kept for the life of the process. The folder is found from the
// application's directory, so the application object must exist before the first call. Both
// results end in "/", and callers append the bare file name.
QString RuffleLocation() {
  static const QString location = [] {
    const QString resources = QStringLiteral(":/tavrino/ruffle/");
    if (QFile::exists(resources + QStringLiteral("ruffle.js"))) return resources;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ruffle")) + QLatin1Char('/');
  }();
  return location;
}

// Ids count up from 1 and are not used again after RemoveMovie, so the address of a removed movie
// can't come to mean a later one.
QString SchemeHandler::AddMovie(MovieSource source) {
  const QString id = QString::number(nextId_++);
  movies_.insert(id, std::move(source));
  return id;
}

void SchemeHandler::RemoveMovie(const QString& id) { movies_.remove(id); }

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const Answer answer = ResolveRequest(job->requestUrl(), job->requestMethod());
  qCDebug(movieLog) << "request" << job->requestMethod() << job->requestUrl().toString();
  switch (answer.kind) {
    case Answer::Kind::Page:
      // fromRawData wraps the page text without copying it, which works because kPageHtml is a
      // constant array that lives as long as the process.
      ReplyWithBytes(job, "text/html", QByteArray::fromRawData(kPageHtml, static_cast<qsizetype>(qstrlen(kPageHtml))));
      return;
    case Answer::Kind::ChannelScript:
      ReplyWithFile(job, "text/javascript", QStringLiteral(":/qtwebchannel/qwebchannel.js"));
      return;
    case Answer::Kind::RuffleFile:
      ReplyWithFile(job, ContentType(answer.name), RuffleLocation() + answer.name);
      return;
    case Answer::Kind::Movie: {
      const auto movie = movies_.constFind(answer.name);
      // The view may have unloaded or replaced the movie before its request arrived; the address
      // then leads nowhere and is refused like an unknown one.
      if (movie == movies_.constEnd()) break;
      // An empty path marks a movie held in memory; otherwise the file is opened anew for each
      // request.
      if (movie->path.isEmpty()) {
        ReplyWithBytes(job, "application/x-shockwave-flash", movie->data);
      } else {
        ReplyWithFile(job, "application/x-shockwave-flash", movie->path);
      }
      return;
    }
    case Answer::Kind::Refused:
      break;
  }
  qCWarning(movieLog) << "refused request" << job->requestMethod() << job->requestUrl().toString();
  job->fail(QWebEngineUrlRequestJob::RequestDenied);
}

void RequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (info.requestUrl().scheme() == QLatin1String(kScheme)) return;
  qCWarning(movieLog) << "refused request" << info.requestUrl().toString();
  info.block(true);
}

Engine& SharedEngine() {
  // The static is filled on the first call and shared by all views. The profile belongs to the
  // application object and the handler to the profile, so both pointers end with the application,
  // and views must be destroyed before it.
  static Engine engine = [] {
    PrepareMovieEngine();
    Engine made;
    // No storage name: off the record, nothing is written to disk.
    made.profile = new QWebEngineProfile(QCoreApplication::instance());
    made.profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    made.profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    made.profile->setSpellCheckEnabled(false);
    made.profile->setUrlRequestInterceptor(new RequestGuard(made.profile));
    made.handler = new SchemeHandler(made.profile);
    made.profile->installUrlSchemeHandler(kScheme, made.handler);
    QWebEngineSettings* settings = made.profile->settings();
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    // Links the movie opens in a new window reach createWindow, which hands them on.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    return made;
  }();
  return engine;
}

bool OpenLink(const QUrl& url, const std::function<void(const QUrl&)>& opener) {
  const QString scheme = url.scheme();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    qCWarning(movieLog) << "refused link" << url.toString();
    return false;
  }
  qCInfo(movieLog) << "opening link in the browser:" << url.toString();
  if (opener) {
    opener(url);
  } else {
    QDesktopServices::openUrl(url);
  }
  return true;
}

}  // namespace detail
}  // namespace movie_view
