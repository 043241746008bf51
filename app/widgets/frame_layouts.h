#pragma once
// Widgets that place their children by the main window's pixel rules on every resize, where a
// Qt layout's stretch factors would only come close: the Publish page's two columns and the row
// of three buttons under each preview player.

#include <QWidget>

#include <array>

namespace tvr {

// The Publish page: the button column (pnlPub) at 12 pixels from the left and the preview column
// (pnlPreview) 24 pixels to its right, splitting the page's width 3:4; both 8 pixels from the
// page's top and bottom.
class PublishPageColumns final : public QWidget {
 public:
  static constexpr int kButtonsLeft = 12;
  static constexpr int kTopMargin = 8;

  // buttons and preview become children of the page, placed by it.
  PublishPageColumns(QWidget* buttons, QWidget* preview, QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Place();

  QWidget* buttons_;
  QWidget* preview_;
};

// Three buttons under a player: the middle one centred in the row, the others gap pixels away
// on either side, all at the same height.
class CentredButtonRow final : public QWidget {
 public:
  static constexpr int kHeight = 36;
  static constexpr int kButtonTop = 4;

  // The buttons become children of the row, placed by it.
  CentredButtonRow(const std::array<QWidget*, 3>& buttons, int gap, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Place();

  std::array<QWidget*, 3> buttons_;
  int gap_;
};

}  // namespace tvr
