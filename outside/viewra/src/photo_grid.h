#pragma once
// The viewer's widget: a scrolling grid of thumbnails with captions over the host's records. It
// owns nothing of the records; it draws them, writes their selection bit and its place in the
// shown order, and reports what the user does to the host's window with PVM_ messages.

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "common/photo_record.h"
#include "image/thumbnail_loader.h"
#include "platform/window.h"

class QLineEdit;
class QMimeData;

namespace viewra {

struct GridSettings {
  std::int32_t viewStyle = 0;
  std::int32_t viewSize = 0;
  bool canDrag = false;
  bool canChangeOrder = false;
  bool qualityHigh = false;
  bool showPhotoHint = false;
  bool hintLabel = false;
  bool preview = false;
  bool noLabel = false;  // no in-place caption editing
  bool horzScroll = false;
  bool useHBitmap = false;
  bool singleSelect = false;
};

// The thumbnail box of a view size (0 small to 3 large).
imaging::Size ThumbnailBox(std::int32_t viewSize);

// Caption order: case ignored, runs of digits compared by value ("img2" before "img10").
bool NaturalLess(std::u16string_view a, std::u16string_view b);

class PhotoGrid final : public QAbstractScrollArea {
 public:
  // A grid inside parent that tells host of what happens.
  PhotoGrid(QWidget* parent, HWND host, GridSettings settings);
  ~PhotoGrid() override;

  HWND Window() const { return window_; }
  void SetHost(HWND host) { host_ = host; }
  const GridSettings& Settings() const { return settings_; }
  void ChangeSettings(const GridSettings& settings);

  // The records shown, in the host's order; the grid keeps the pointers.
  void SetRecords(std::vector<tagPhoto*> records);
  void Clear();
  const std::vector<tagPhoto*>& Records() const { return records_; }
  // Record indexes (into Records()) in the shown order.
  const std::vector<int>& Order() const { return order_; }
  std::int32_t AddImage(const std::uint32_t* pixels, int width, int height);
  void Sort(bool descending);
  void BeginUpdate() { ++updating_; }
  void EndUpdate();

  imaging::ThumbnailLoader& Thumbnails() { return *thumbnails_; }
  // How many of the visible photo records still wait for their thumbnails.
  int WaitingThumbnails() const;
  // The shown place of a record's cell in viewport coordinates (for tests and the host).
  QRect CellRect(int place) const;
  // What a drag carries: copies of the selected records in the shown order; null when none is
  // selected. The storyline takes them as dropped viewer records.
  std::unique_ptr<QMimeData> SelectionMimeData() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void MakeLoader();
  void ThumbnailArrived();
  void UpdateScrollBars();
  QSize CellSize() const;
  int Columns() const;
  int PlaceAt(const QPoint& point) const;
  // The shown places whose cells meet the viewport.
  std::pair<int, int> VisiblePlaces() const;
  void PaintCell(QPainter& painter, int place);
  bool Selected(int place) const;
  void SetSelected(int place, bool selected);
  // Selects by a click or a key on place with the modifiers; tells the host when it changed.
  void SelectFrom(int place, Qt::KeyboardModifiers modifiers);
  void SetFocusPlace(int place);
  void EnsureVisible(int place);
  void BeginEdit(int place);
  void FinishEdit(bool accept);
  void StartDrag();
  int IndexOf(int place) const { return order_[static_cast<std::size_t>(place)]; }
  tagPhoto& RecordAt(int place) const { return *records_[static_cast<std::size_t>(IndexOf(place))]; }

  HWND host_;
  HWND window_ = nullptr;
  GridSettings settings_;
  std::vector<tagPhoto*> records_;
  std::vector<int> order_;
  std::vector<QImage> images_;  // host pictures; id = place + 1
  int focus_ = -1;              // shown place
  int anchor_ = -1;             // start of a shift selection
  int updating_ = 0;
  QPoint pressPoint_;
  int pressPlace_ = -1;
  QPointer<QLineEdit> editor_;
  int editPlace_ = -1;
  bool updatePending_ = false;
  // Declared last: its workers stop before the rest goes.
  std::unique_ptr<imaging::ThumbnailLoader> thumbnails_;
};

}  // namespace viewra
