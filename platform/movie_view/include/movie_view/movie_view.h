#pragma once
// The movie player of every program: a Flash-compatible player (Ruffle's web build) in a Qt
// WebEngine view. It stands where the system placed the Flash Player control: Load is setting
// `Movie` to a file, Unload setting it to a file that does not exist, Play and Rewind the control's
// calls, SetBackgroundColor its `BackgroundColor`; show, hide and focus are the widget's own.
//
// The page, Ruffle's files and the movie loaded are served by a URL scheme handler of this library;
// the page can reach nothing else: every other request is refused, and a link the movie opens goes
// to the desktop's browser when it is http or https (and is refused otherwise). Every view of a
// process shares one off-the-record web profile; sound starts without a user gesture.
//
// Ruffle's files are taken from the Qt resources under ":/tavrino/ruffle/" when a program carries
// them (tavrino_embed_ruffle in CMake, with tavrino_movie_view_static: the programs that run
// alone), else from the folder "ruffle" beside the program (bin/ruffle).
//
// A view made as a top-level widget can be put into a foreign window (a screen saver's) through
// its windowHandle() once it has been shown.

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWebEnginePage;

namespace movie_view {

class MovieView;
class PageHost;
namespace detail {
QWebEnginePage& PageOf(MovieView& view);
}

// Call first thing in main(), before the QApplication exists: registers the page's URL scheme and,
// when the program runs as root, turns the web engine's sandbox off (it refuses to start otherwise),
// saying so in the log. Later calls do nothing. A view made without it calls it itself, which works
// as long as no other web engine object exists yet.
void PrepareMovieEngine();

// Ruffle's own options, as the programs need them.
enum class Letterbox { Off, Fullscreen, On };
enum class ContextMenu { On, RightClickOnly, Off };
enum class DeviceFonts { Embedded, Canvas };  // Canvas: device fonts drawn by the browser

struct MovieOptions {
  // Off: a loaded movie shows frame 1 and stops there until Play.
  bool autoplay = true;
  Letterbox letterbox = Letterbox::Off;
  ContextMenu contextMenu = ContextMenu::Off;
  bool allowScriptAccess = false;
  DeviceFonts deviceFonts = DeviceFonts::Embedded;
  // A movie that has neither loaded nor failed this long after the page took it fails (the
  // player gave no answer).
  std::chrono::milliseconds loadTimeout{60000};
  // Opens an http or https link in the desktop's browser (QDesktopServices when empty).
  std::function<void(const QUrl&)> openLink;
};

// What the player read from the movie's header (Ruffle's metadata).
struct MovieMetadata {
  int width = 0;
  int height = 0;
  double frameRate = 0;
  int numFrames = 0;
  int swfVersion = 0;
  QColor backgroundColor;  // invalid when the movie sets none
  bool isActionScript3 = false;
  qint64 uncompressedLength = 0;
  QJsonObject json;  // the player's own record, as it gave it
};

// What Rewind leaves the movie doing.
enum class AfterRewind { Play, ShowFirstFrame };

class MovieView final : public QWidget {
  Q_OBJECT

 public:
  explicit MovieView(QWidget* parent = nullptr, MovieOptions options = {});
  ~MovieView() override;

  // Loads a movie file and plays it from frame 1 (when autoplay is on). False, and nothing
  // changes, when the path names no file; a file that is no movie or is damaged ends in failed().
  bool Load(const QString& path);
  // The same for a movie held in memory (shared, not copied); false for empty data.
  bool LoadData(const QByteArray& movie);
  // Removes the movie: the view shows its background colour.
  void Unload();
  // Loads the player's own code now (Ruffle's WebAssembly, otherwise fetched and compiled with the
  // view's first movie), so that a movie loaded later does not wait for it. Does nothing once a
  // movie has been loaded.
  void Prepare();
  // Plays the movie from where it stands.
  void Play();
  // Plays the current movie again from frame 1, or shows frame 1 stopped. A loaded movie of more
  // than one frame is rewound where it is; otherwise the movie is loaded again.
  void Rewind(AfterRewind after = AfterRewind::Play);
  // The background as the system's colour value 0x00BBGGRR (the top byte is ignored): the page
  // shows it at once, the movie from its next load or rewind on.
  void SetBackgroundColor(std::uint32_t color);
  // Gives the background back to the movie (its own colour, white without a movie), from its
  // next load or rewind on.
  void ClearBackgroundColor();

  bool HasMovie() const;
  // The current movie's metadata, once loaded() has been emitted for it.
  const std::optional<MovieMetadata>& Metadata() const;

 signals:
  // The movie's header was read and it plays (or shows its first frame).
  void loaded(const movie_view::MovieMetadata& metadata);
  // Frame 1 of the movie is on screen (about: a frame time after it loaded, plus the frame that
  // draws it).
  void firstFrameShown();
  // The movie could not be played: the player's reason.
  void failed(const QString& reason);
  // trace() output of the movie.
  void traced(const QString& message);
  // fscommand() calls of the movie; as in Flash Player, they reach the host only when
  // allowScriptAccess is on.
  void fsCommand(const QString& command, const QString& arguments);

 private:
  class Private;
  friend class Private;
  friend class PageHost;
  friend QWebEnginePage& detail::PageOf(MovieView& view);
  std::unique_ptr<Private> d_;
};

}  // namespace movie_view

Q_DECLARE_METATYPE(movie_view::MovieMetadata)
