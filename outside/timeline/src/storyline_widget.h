#pragma once
// The storyline control's widgets: a scrolling strip (StorylineWidget) around the canvas that
// draws the clips with their thumbnails and forwards the user's input to the Storyline, which
// decides everything. Thumbnails come from a loader whose workers post back to this thread.

#include <QScrollArea>
#include <QWidget>
#include <string>
#include <unordered_set>
#include <vector>

#include "image/thumbnail_loader.h"
#include "timeline/timeline.h"
#include "storyline.h"
#include "storyline_layout.h"

namespace storyline {

class StorylineCanvas final : public QWidget {
 public:
  // Draws storyline's clips; scroller is the scroll area it sits in. Both outlive the canvas's use.
  StorylineCanvas(Storyline& storyline, QScrollArea& scroller);
  ~StorylineCanvas() override;

  const StorylineLayout& Layout() const { return layout_; }
  imaging::ThumbnailLoader& Thumbnails() { return thumbnails_; }
  // Loads the thumbnails of these photos and reports the progress through the storyline.
  void Prefetch(std::vector<std::u16string> paths);
  // Fits the canvas to the clips and redraws.
  void ClipsChanged();
  // Where photo clips of edited photos take their pictures from (timeline.h).
  void SetPictureSource(TimelinePictureSource source);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // A drag of the mouse inside the storyline.
  struct Drag {
    enum class Kind { None, Resize, PendingMove, Move } kind = Kind::None;
    int index = -1;  // the clip grabbed
    int photo = -1;  // its photo number, for a move
    QPoint start;
    QPoint now;
    int gap = -1;
  };

  void ThumbnailArrived(const std::u16string& path);
  void PaintRuler(QPainter& painter, const QRect& area) const;
  void PaintPhoto(QPainter& painter, const Clip& clip, const Box& box);
  void PaintTransition(QPainter& painter, const Clip& clip, const Box& box) const;
  void PaintGapMark(QPainter& painter, int gap) const;
  // The clip's new length or end if the resize drag ended now.
  double ResizedValue() const;
  void ScrollToShow(int x);

  Storyline& storyline_;
  QScrollArea& scroller_;
  StorylineLayout layout_;
  Drag drag_;
  int dropGap_ = -1;  // while something from outside is dragged over the storyline
  // The thumbnails a prefetch waits for, and how many it asked for.
  std::unordered_set<std::u16string> pending_;
  std::size_t batchSize_ = 0;
  int reportedPercent_ = -1;
  TimelinePictureSource pictureSource_;
  // Declared last: its workers stop first.
  imaging::ThumbnailLoader thumbnails_;
};

class StorylineWidget final : public QScrollArea {
 public:
  explicit StorylineWidget(QWidget* parent = nullptr);
  ~StorylineWidget() override;

  Storyline& Model() { return storyline_; }
  StorylineCanvas& Canvas() { return *canvas_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Storyline storyline_;
  StorylineCanvas* canvas_;  // owned by the scroll area
};

}  // namespace storyline
