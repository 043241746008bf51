/*
 * Connects the button and track bar logic to Qt. Mouse and enable events go to the logic object,
 * and Act carries out the returned actions: capture, release, repaint, then the signal. Painting
 * asks the logic which face to show and takes the pixmap at that index. The track bar also passes
 * its size and pixmap measures to the logic whenever they change, since hit tests and thumb
 * placement depend on them.
 */
#include "skinned_widgets.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace pavenna {
namespace {

int FaceIndex(Face face) { return static_cast<int>(face); }

}  // namespace

// The order of the names must match the values of Face, which index the array when painting. A
// picture that cannot be loaded stays a null pixmap, and ButtonShow::SetFaces reports it to the
// logic as an absent face.
std::array<QPixmap, 4> LoadFaces(const QString& name) {
  std::array<QPixmap, 4> faces;
  const char* states[] = {"up", "down", "hot", "disabled"};
  for (int i = 0; i < 4; ++i) faces[static_cast<std::size_t>(i)] = QPixmap(QStringLiteral(":/skins/%1_%2.png").arg(name, states[i]));
  return faces;
}

QPixmap LoadGroove() { return QPixmap(QStringLiteral(":/skins/groove.png")); }

// ---- ButtonShow.

ButtonShow::ButtonShow(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt sends moves only while a button is held, and the hot face would not
  // appear.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover, false);
}

void ButtonShow::SetFaces(const std::array<QPixmap, 4>& faces) {
  faces_ = faces;
  // A new logic object also forgets any pressed or hot state.
  logic_ = ButtonLogic({!faces[0].isNull(), !faces[1].isNull(), !faces[2].isNull(), !faces[3].isNull()});
  if (!faces[0].isNull()) resize(faces[0].size());
}

void ButtonShow::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void ButtonShow::SetMargins(int x, int y) {
  marginX_ = x;
  marginY_ = y;
  update();
}

void ButtonShow::SetFontColor(const QColor& colour) {
  fontColor_ = colour;
  update();
}

// The signal comes last, so a slot that opens a modal dialog runs after the mouse grab has ended.
// askLeave needs no step here because Qt delivers leaveEvent unasked.
void ButtonShow::Act(const ControlActions& actions) {
  if (actions.capture) grabMouse();
  if (actions.release) releaseMouse();
  if (actions.repaint) update();
  if (actions.fire) emit clicked();
}

void ButtonShow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Face face = logic_.PaintedFace(isEnabled());
  // Refreshed only while enabled, so a disabled button without a disabled face keeps the caption
  // colour it last had.
  if (isEnabled()) lastColor_ = fontColor_;
  const QPixmap& pixmap = faces_[static_cast<std::size_t>(FaceIndex(face))];
  if (!pixmap.isNull()) {
    painter.drawPixmap(0, 0, pixmap);
    if (face == Face::kDisabled) lastColor_ = QColor(172, 168, 153);
  }
  painter.setPen(lastColor_);
  // The caption's origin is its top-left corner, as the platform's TextOut places text.
  const QFontMetrics metrics(font());
  // drawText expects the baseline, hence the ascent: margin 4 and ascent 12 put it at y = 16.
  painter.drawText(marginX_, marginY_ + metrics.ascent(), caption_);
}

void ButtonShow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Act(logic_.MouseMove(at.x(), at.y(), width(), height()));
}

void ButtonShow::leaveEvent(QEvent*) { Act(logic_.MouseLeave()); }

void ButtonShow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Act(logic_.ButtonDown());
}

void ButtonShow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  Act(logic_.ButtonUp(at.x(), at.y(), width(), height()));
}

void ButtonShow::changeEvent(QEvent* event) {
  // Qt sends this event after the state has changed, so isEnabled() already gives the new value.
  if (event->type() == QEvent::EnabledChange) Act(logic_.EnableChanged(isEnabled()));
  QWidget::changeEvent(event);
}

// ---- TrackShow.

TrackShow::TrackShow(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

// The thumb and groove sizes feed the hit tests, so the geometry must follow the new pixmaps at
// once.
void TrackShow::SetFaces(const std::array<QPixmap, 4>& thumb, const QPixmap& groove) {
  thumb_ = thumb;
  groove_ = groove;
  UpdateGeometry();
}

void TrackShow::SetRange(int min, int max) {
  logic_.SetMin(min);
  logic_.SetMax(max);
}

// Emits no changed signal, so a handler may set the position without calling itself again.
void TrackShow::SetPosition(int value) {
  if (value == logic_.Position()) return;
  logic_.SetPosition(value);
  update();
}

void TrackShow::SetBackColor(const QColor& colour) {
  backColor_ = colour;
  update();
}

void TrackShow::SetMargins(int tick, int track) {
  // The logic takes a geometry as a whole, so the current one is copied and only the margins are
  // replaced.
  TrackLogic::Geometry geometry = logic_.GetGeometry();
  geometry.marginTick = tick;
  geometry.marginTrack = track;
  logic_.SetGeometry(geometry);
  update();
}

// Replaces the measured fields and leaves the margins alone. The up face stands for all four thumb
// faces, so they should share one size; null pixmaps measure 0.
void TrackShow::UpdateGeometry() {
  TrackLogic::Geometry geometry = logic_.GetGeometry();
  geometry.width = width();
  geometry.thumbWidth = thumb_[0].width();
  geometry.thumbHeight = thumb_[0].height();
  geometry.grooveHeight = groove_.height();
  logic_.SetGeometry(geometry);
}

// The thumb's pixel depends on the width, so it is placed anew from the current value.
void TrackShow::resizeEvent(QResizeEvent*) { UpdateGeometry(); }

void TrackShow::Act(const ControlActions& actions) {
  if (actions.capture) grabMouse();
  if (actions.release) releaseMouse();
  if (actions.repaint) update();
  if (actions.fire) emit changed(logic_.Position());
}

void TrackShow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), backColor_);
  // With no up face or no groove, only the background is painted.
  if (thumb_[0].isNull() || groove_.isNull()) return;
  const TrackLogic::Geometry& g = logic_.GetGeometry();
  painter.drawPixmap(QRect(0, g.marginTrack, width(), g.grooveHeight), groove_);
  // The clamped pixel is also stored in the logic, so later hit tests agree with what is on
  // screen.
  const int x = logic_.PaintThumbX();
  const QPixmap& thumb = thumb_[static_cast<std::size_t>(FaceIndex(logic_.PaintedFace(isEnabled())))];
  // Stretched from the tick margin down to the track margin plus the face height, the same span
  // ThumbHit tests: margins 2 and 8 with a face 20 high give a height of 26.
  painter.drawPixmap(QRect(x, g.marginTick, g.thumbWidth, g.marginTrack + g.thumbHeight - g.marginTick), thumb);
}

void TrackShow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Act(logic_.MouseMove(at.x(), at.y()));
}

void TrackShow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  Act(logic_.ButtonDown(at.x(), at.y()));
}

void TrackShow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Act(logic_.ButtonUp());
}

void TrackShow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) Act(logic_.EnableChanged(isEnabled()));
  QWidget::changeEvent(event);
}

ButtonShow* MakeSkinnedButton(QWidget* parent, const QString& caption, bool wide, const QColor& textColour) {
  auto* button = new ButtonShow(parent);
  // Must come before the margins, because it sizes the button to its up face and the centring uses
  // that size.
  button->SetFaces(LoadFaces(wide ? QStringLiteral("button_wide") : QStringLiteral("button")));
  button->SetCaption(caption);
  const QFontMetrics metrics(button->font());
  const int textWidth = metrics.horizontalAdvance(caption);
  // A 50 pixel caption on an 80 pixel button starts at 15; one wider than the button would go
  // negative and starts at 2 instead.
  button->SetMargins(std::max(2, (button->width() - textWidth) / 2), std::max(0, (button->height() - metrics.height()) / 2));
  button->SetFontColor(textColour);
  button->setEnabled(false);
  return button;
}

}  // namespace pavenna
