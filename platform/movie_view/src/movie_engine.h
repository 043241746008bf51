#pragma once
// The parts of the movie view shared by every view of a process: the page's URL scheme, the scheme
// handler that serves the page, Ruffle's files and the movies loaded, the guard that refuses every
// other request, and the one off-the-record profile.

#include <QByteArray>
#include <QHash>
#include <QLoggingCategory>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include <functional>

class QWebEngineProfile;

Q_DECLARE_LOGGING_CATEGORY(movieLog)

namespace movie_view::detail {

inline constexpr char kScheme[] = "tavrino-movie";
inline constexpr char kHost[] = "player";

extern const char kPageHtml[];

// The page every view shows.
QUrl PageUrl();
// The address of a movie registered under an id.
QUrl MovieUrl(const QString& id);

// What a request of the page is answered with.
struct Answer {
  enum class Kind { Refused, Page, ChannelScript, RuffleFile, Movie };
  Kind kind = Kind::Refused;
  QString name;  // Ruffle's file name, or the movie's id
};
// Decides from the address and method alone: GET of the page, of Qt's channel script, of one of
// Ruffle's files or of a movie address; anything else is refused.
Answer ResolveRequest(const QUrl& url, const QByteArray& method);

// Where Ruffle's files are read: the linked-in Qt resources, else the folder beside the program.
QString RuffleLocation();

// A movie as a view hands it to the handler: a file (read when the page asks for it) or bytes.
struct MovieSource {
  QString path;
  QByteArray data;
};

class SchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  // Serves the movie under a new id until it is removed; answers the id.
  QString AddMovie(MovieSource source);
  void RemoveMovie(const QString& id);

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  QHash<QString, MovieSource> movies_;
  quint64 nextId_ = 1;
};

// Refuses every request that is not for the page's own scheme.
class RequestGuard final : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

// The process-wide profile and handler, made on first use (after PrepareMovieEngine).
struct Engine {
  QWebEngineProfile* profile = nullptr;
  SchemeHandler* handler = nullptr;
};
Engine& SharedEngine();

// Opens http and https links in the desktop's browser through the given opener (QDesktopServices
// when empty); refuses every other scheme. Answers whether the link was handed on.
bool OpenLink(const QUrl& url, const std::function<void(const QUrl&)>& opener);

}  // namespace movie_view::detail
