/*
 * Lets two players take turns with one movie view; the view's current parent widget is what tells
 * which player has it. Load and Show first pull the view into the player's own scene. The other
 * calls that act on the movie do nothing, or return false, while the view sits elsewhere; Prepare
 * alone goes through regardless. A background colour set meanwhile is remembered and applied at
 * the next move.
 */
#include "preview_players.h"

#include <QEvent>
#include <QWidget>

#include "frame_geometry.h"
#include "movie_view/movie_view.h"

namespace tvr {

SharedPreviewPlayer::SharedPreviewPlayer(QWidget* scene, movie_view::MovieView* view)
    : QObject(scene), scene_(scene), view_(view) {
  scene_->installEventFilter(this);
}

bool SharedPreviewPlayer::Holds() const { return view_->parentWidget() == scene_; }

void SharedPreviewPlayer::Take() {
  if (Holds()) return;
  // The other player's movie goes with it: a view moved away shows nothing of the old page.
  view_->Unload();
  view_->hide();
  // Qt leaves a widget hidden after a change of parent, so the movie appears only once Show is
  // called.
  view_->setParent(scene_);
  // The other player's colour stays with it: without one of its own, the movie shows its own.
  if (background_) view_->SetBackgroundColor(*background_);
  else view_->ClearBackgroundColor();
  Refit();
}

bool SharedPreviewPlayer::Load(const std::filesystem::path& movie) {
  Take();
  return view_->Load(QString::fromStdString(movie.string()));
}

void SharedPreviewPlayer::Unload() {
  if (Holds()) view_->Unload();
}

void SharedPreviewPlayer::Play() {
  if (Holds()) view_->Play();
}

void SharedPreviewPlayer::Prepare() { view_->Prepare(); }

bool SharedPreviewPlayer::Rewind() {
  if (!Holds() || !view_->HasMovie()) return false;
  view_->Rewind();
  return true;
}

void SharedPreviewPlayer::SetBackgroundColor(std::uint32_t color) {
  background_ = color;
  if (Holds()) view_->SetBackgroundColor(color);
}

void SharedPreviewPlayer::Show() {
  Take();
  view_->show();
}

void SharedPreviewPlayer::Hide() {
  if (Holds()) view_->hide();
}

void SharedPreviewPlayer::Focus() {
  if (Holds()) view_->setFocus(Qt::OtherFocusReason);
}

// isHidden looks at the view's own flag; isVisible would also be false while a parent page is
// hidden.
bool SharedPreviewPlayer::Visible() const { return Holds() && !view_->isHidden(); }

void SharedPreviewPlayer::Refit() {
  if (!Holds()) return;
  const Rect place = FitPlayer(scene_->width(), scene_->height());
  view_->setGeometry(place.left, place.top, place.width, place.height);
}

bool SharedPreviewPlayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scene_ && event->type() == QEvent::Resize) Refit();
  return QObject::eventFilter(watched, event);
}

}  // namespace tvr
