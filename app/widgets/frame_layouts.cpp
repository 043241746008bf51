/*
 * Places child widgets by fixed pixel arithmetic. Each class takes its children over in the
 * constructor and runs Place there and again on each resize; the positions come from the functions
 * in frame_geometry.
 */
#include "frame_layouts.h"

#include <algorithm>

#include "frame_geometry.h"

namespace tvr {

PublishPageColumns::PublishPageColumns(QWidget* buttons, QWidget* preview, QWidget* parent)
    : QWidget(parent), buttons_(buttons), preview_(preview) {
  buttons_->setParent(this);
  preview_->setParent(this);
  Place();
}

QSize PublishPageColumns::minimumSizeHint() const {
  // The preview column must keep room for its button row.
  const int previewWidth = preview_->minimumSizeHint().width();
  // The preview side gets 4/7 of the width, so its need is scaled by 7/4, and the 1 makes up for
  // the division rounding down. A preview at least 200 wide gives (200 + 24) * 7 / 4 + 1 = 393.
  return {(previewWidth + 2 * kButtonsLeft) * 7 / 4 + 1,
          std::max(buttons_->minimumSizeHint().height(), preview_->minimumSizeHint().height()) + 2 * kTopMargin};
}

void PublishPageColumns::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Place();
}

void PublishPageColumns::Place() {
  const PublishColumns columns = LayOutPublishPage(width(), kButtonsLeft);
  // A page lower than its two margins gives height 0, not a negative one.
  const int height = std::max(0, this->height() - 2 * kTopMargin);
  buttons_->setGeometry(kButtonsLeft, kTopMargin, std::max(0, columns.buttons_width), height);
  preview_->setGeometry(columns.preview_left, kTopMargin, std::max(0, columns.preview_width), height);
}

CentredButtonRow::CentredButtonRow(const std::array<QWidget*, 3>& buttons, int gap, QWidget* parent)
    : QWidget(parent), buttons_(buttons), gap_(gap) {
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  for (QWidget* button : buttons_) button->setParent(this);
  Place();
}

QSize CentredButtonRow::sizeHint() const {
  // Uses the buttons' present widths, as Place only moves them: 80, 60 and 80 with a gap of 10 ask
  // for 240.
  int width = 2 * gap_;
  for (const QWidget* button : buttons_) width += button->width();
  return {width, kHeight};
}

void CentredButtonRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Place();
}

void CentredButtonRow::Place() {
  const auto& [left, middle, right] = buttons_;
  const ButtonRow row = CentreButtonRow(width(), left->width(), middle->width(), gap_);
  left->move(row.left_button, kButtonTop);
  middle->move(row.middle_button, kButtonTop);
  right->move(row.right_button, kButtonTop);
}

}  // namespace tvr
