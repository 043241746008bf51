/*
 * Keeps one black window with the stage inside and shows it in one of two ways. Embedding waits
 * for both Embed and Ready, in either order: the later one calls Reparent, which moves the window
 * and starts watching the foreign one through the native event filter. Full screen uses the
 * ordinary event filter instead and lets SaverInputRule decide on each input. Both filters only
 * ask the event loop to exit with code 0, leaving teardown to the host's owner.
 */
#include "saver_host.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

namespace screensaver {
namespace {

// Qt's own X connection, not to be closed here. Null when Qt does not run on X, in which case
// WindowSize finds nothing and Embed returns false.
xcb_connection_t* Connection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// The window's size, or nothing when it does not exist.
std::optional<std::pair<int, int>> WindowSize(std::uint32_t window) {
  xcb_connection_t* connection = Connection();
  if (!connection) return std::nullopt;
  xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  if (!reply) return std::nullopt;
  const std::pair<int, int> size{reply->width, reply->height};
  std::free(reply);
  return size;
}

// Adds structure events (size changes, destruction) of a foreign window to those we receive.
void WatchStructure(std::uint32_t window) {
  xcb_connection_t* connection = Connection();
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
  // Setting the event mask replaces the one this connection had on the window, so the present bits
  // are kept; otherwise events already selected through Qt would stop coming.
  const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  std::free(attributes);
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection);
}

}  // namespace

SaverHost::SaverHost(std::unique_ptr<QWidget> stage) : window_(std::make_unique<QWidget>()), stage_(stage.get()) {
  window_->setWindowTitle("nocturo");
  window_->setWindowFlag(Qt::FramelessWindowHint);
  window_->setAutoFillBackground(true);
  QPalette palette = window_->palette();
  palette.setColor(QPalette::Window, Qt::black);
  window_->setPalette(palette);
  auto* layout = new QVBoxLayout(window_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout makes the stage a child of window_, which deletes it from then on; release()
  // prevents a second deletion.
  layout->addWidget(stage.release());
}

SaverHost::~SaverHost() {
  // Uses qApp, so the host must be destroyed before the QApplication, as the order of declarations
  // in main ensures.
  if (embedded_) qApp->removeNativeEventFilter(this);
  if (input_) qApp->removeEventFilter(this);
}

bool SaverHost::Embed(std::uint32_t window) {
  const auto size = WindowSize(window);
  if (!size) return false;
  foreign_ = window;
  // Laid out at the foreign window's size before it is moved there, so the first frame fits.
  window_->resize(size->first, size->second);
  if (ready_) Reparent();
  return true;
}

void SaverHost::Ready() {
  if (ready_) return;
  ready_ = true;
  if (foreign_ != 0) Reparent();
}

void SaverHost::Reparent() {
  if (embedded_) return;
  // Asked again, as the foreign window may have been resized or destroyed between Embed and Ready.
  const auto size = WindowSize(foreign_);
  if (!size) {
    std::fprintf(stderr, "nocturo: the window 0x%x is gone\n", foreign_);
    QCoreApplication::exit(0);
    return;
  }
  embedded_ = true;
  // windowHandle() is null until this call. The parent and geometry are set before show(), so the
  // window first appears inside the foreign one.
  window_->winId();  // makes the native window
  QWindow* parent = QWindow::fromWinId(foreign_);
  parent->setParent(nullptr);
  window_->windowHandle()->setParent(parent);
  window_->setGeometry(0, 0, size->first, size->second);
  window_->show();
  WatchStructure(foreign_);
  qApp->installNativeEventFilter(this);
}

void SaverHost::FollowSize(int width, int height) {
  // Configure events also report plain moves; those leave the size equal and are ignored here.
  if (window_->size() != QSize(width, height)) window_->setGeometry(0, 0, width, height);
}

bool SaverHost::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks events sent by another client; masking it lets those match too.
  switch (event->response_type & 0x7F) {
    case XCB_CONFIGURE_NOTIFY: {
      const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
      if (configure->window == foreign_) FollowSize(configure->width, configure->height);
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* destroy = static_cast<const xcb_destroy_notify_event_t*>(message);
      if (destroy->window == foreign_) QCoreApplication::exit(0);
      break;
    }
    default:
      break;
  }
  return false;
}

void SaverHost::ShowFullScreen() {
  // Taken before the window is shown, as the point movement is measured from. From (100, 100), a
  // move to (102, 102) adds up to 4 and is allowed; (103, 102) adds up to 5 and ends the saver.
  const QPoint pointer = QCursor::pos();
  input_ = std::make_unique<SaverInputRule>(std::pair{pointer.x(), pointer.y()});
  qApp->installEventFilter(this);
  window_->setWindowFlag(Qt::WindowStaysOnTopHint);
  window_->setCursor(Qt::BlankCursor);
  window_->setMouseTracking(true);
  // Without a window manager nothing makes a full-screen window cover the screen: it is placed
  // there itself. The keyboard and mouse are taken once it is on screen (eventFilter).
  if (const QScreen* screen = QGuiApplication::primaryScreen()) window_->setGeometry(screen->geometry());
  window_->showFullScreen();
  window_->activateWindow();
}

bool SaverHost::eventFilter(QObject* watched, QEvent* event) {
  if (!input_) return QObject::eventFilter(watched, event);
  bool end = false;
  switch (event->type()) {
    case QEvent::Paint:
      // Painted means mapped: only a window on screen can take the keyboard and the mouse.
      if (watched == window_.get() && !grabbed_) {
        grabbed_ = true;
        window_->grabKeyboard();
        window_->grabMouse();
      }
      break;
    case QEvent::KeyPress:
      end = input_->OnKey();
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      end = input_->OnButton();
      break;
    case QEvent::MouseMove: {
      // Global coordinates match QCursor::pos() and stay comparable whichever widget received the
      // event.
      const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
      end = input_->OnPointerAt(qRound(at.x()), qRound(at.y()));
      break;
    }
    case QEvent::ApplicationActivate:
      end = input_->OnActivated();
      break;
    case QEvent::ApplicationDeactivate:
      end = input_->OnDeactivated();
      break;
    default:
      break;
  }
  if (end) QCoreApplication::exit(0);
  return QObject::eventFilter(watched, event);
}

}  // namespace screensaver
