#pragma once
// The web page of a movie view: it stays on the player page, hands http and https links to the
// desktop's browser, refuses every other navigation, new window and permission, and logs what the
// page writes to its console.

#include <QWebEnginePage>

#include <functional>

namespace movie_view::detail {

class MoviePage final : public QWebEnginePage {
  Q_OBJECT

 public:
  MoviePage(QWebEngineProfile* profile, std::function<void(const QUrl&)> opener, QObject* parent);

  // Loads the player page; the page is entered this way only, never by a navigation of its own.
  void LoadPlayerPage();

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;

 private:
  std::function<void(const QUrl&)> opener_;
  bool loadingPlayerPage_ = false;
};

// Stands for a window the movie asked to open: the first address it is sent to is handed on as a
// link, then it deletes itself.
class LinkCatcher final : public QWebEnginePage {
  Q_OBJECT

 public:
  LinkCatcher(QWebEngineProfile* profile, std::function<void(const QUrl&)> opener, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  std::function<void(const QUrl&)> opener_;
  bool handled_ = false;
};

}  // namespace movie_view::detail

namespace movie_view {
class MovieView;
namespace detail {
// The page of a view, for tests that look into it.
QWebEnginePage& PageOf(MovieView& view);
}  // namespace detail
}  // namespace movie_view
