#pragma once
// The two preview players of the main window (the Transition Effect page's and the Publish
// page's) over one movie view: the view moves into the scene panel of the player that loads or
// shows a movie, so one web engine page serves both.

#include <QObject>

#include <filesystem>
#include <optional>

#include "previews.h"

class QWidget;

namespace movie_view {
class MovieView;
}

namespace tvr {

class SharedPreviewPlayer final : public QObject, public PreviewPlayer {
 public:
  // scene is the panel the player fits into; view the movie view both players share (owned by
  // its parent widget). The player places the view on every resize of scene.
  SharedPreviewPlayer(QWidget* scene, movie_view::MovieView* view);

  bool Load(const std::filesystem::path& movie) override;
  void Unload() override;
  void Play() override;
  // Loads the player's code while the job runs, so the movie does not wait for it.
  void Prepare() override;
  bool Rewind() override;
  void SetBackgroundColor(std::uint32_t color) override;
  void Show() override;
  void Hide() override;
  void Focus() override;
  // Shown in this player's scene (whether or not its page is the current one).
  bool Visible() const override;
  // Fits the view into the scene, when it is this player's.
  void Refit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Holds() const;
  // Moves the view into this player's scene.
  void Take();

  QWidget* scene_;
  movie_view::MovieView* view_;
  std::optional<std::uint32_t> background_;  // this player's, set on the view while it holds it
};

}  // namespace tvr
