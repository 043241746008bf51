/*
 * Keeps a view's page on the player page and turns each other navigation into a link for OpenLink.
 * Navigations in the page itself arrive at MoviePage::acceptNavigationRequest; new windows get a
 * LinkCatcher from createWindow, which passes on one address and goes away. Both pages refuse
 * permissions and full screen.
 */
#include "movie_page.h"

#include <QWebEngineFullScreenRequest>

#include <utility>

#include "movie_engine.h"

namespace movie_view::detail {
namespace {

void DenyEveryPermission(QWebEnginePage& page) {
  QObject::connect(&page, &QWebEnginePage::featurePermissionRequested, &page,
                   [&page](const QUrl& origin, QWebEnginePage::Feature feature) {
                     page.setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                   });
  QObject::connect(&page, &QWebEnginePage::fullScreenRequested, &page,
                   [](QWebEngineFullScreenRequest request) { request.reject(); });
}

}  // namespace

MoviePage::MoviePage(QWebEngineProfile* profile, std::function<void(const QUrl&)> opener, QObject* parent)
    : QWebEnginePage(profile, parent), opener_(std::move(opener)) {
  DenyEveryPermission(*this);
}

void MoviePage::LoadPlayerPage() {
  loadingPlayerPage_ = true;
  load(PageUrl());
}

bool MoviePage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  // The flag is tested last, so only a main-frame load of the player page uses it up. A reload
  // started by the page finds it false, and OpenLink refuses its scheme.
  if (isMainFrame && url == PageUrl() && std::exchange(loadingPlayerPage_, false)) return true;
  OpenLink(url, opener_);
  return false;
}

QWebEnginePage* MoviePage::createWindow(WebWindowType) { return new LinkCatcher(profile(), opener_, this); }

void MoviePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                         const QString& source) {
  // Ruffle's own log lines carry CSS markers ("%c").
  QString text = message;
  text.remove(QStringLiteral("%c"));
  if (level == ErrorMessageLevel) {
    qCWarning(movieLog).noquote() << "page:" << text << "(" << source << line << ")";
  } else {
    qCDebug(movieLog).noquote() << "page:" << text;
  }
}

LinkCatcher::LinkCatcher(QWebEngineProfile* profile, std::function<void(const QUrl&)> opener, QObject* parent)
    : QWebEnginePage(profile, parent), opener_(std::move(opener)) {
  DenyEveryPermission(*this);
}

bool LinkCatcher::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
  if (!handled_) {
    handled_ = true;
    OpenLink(url, opener_);
    // Deletion is deferred because the web engine is still inside a call on this page. Until then
    // handled_ keeps a second navigation from opening another link.
    deleteLater();
  }
  return false;
}

}  // namespace movie_view::detail
