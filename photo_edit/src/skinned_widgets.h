#pragma once
// The skinned push button and track bar of the edit panel: thin widgets over ButtonLogic and
// TrackLogic that paint the faces and forward the mouse.

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <array>

#include "skinned_controls.h"

namespace pavenna {

// The faces of one skin (from the panel's embedded resources): "button", "button_wide", "thumb".
std::array<QPixmap, 4> LoadFaces(const QString& name);  // up, down, hot, disabled
QPixmap LoadGroove();

class ButtonShow final : public QWidget {
  Q_OBJECT
 public:
  explicit ButtonShow(QWidget* parent = nullptr);

  // Setting the up face also sizes the control to it; no face setter repaints.
  void SetFaces(const std::array<QPixmap, 4>& faces);
  void SetCaption(const QString& caption);
  QString Caption() const { return caption_; }
  void SetMargins(int x, int y);
  void SetFontColor(const QColor& colour);
  const ButtonLogic& Logic() const { return logic_; }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Act(const ControlActions& actions);

  std::array<QPixmap, 4> faces_;
  ButtonLogic logic_;
  QString caption_;
  int marginX_ = 0, marginY_ = 0;
  QColor fontColor_ = Qt::black;
  QColor lastColor_ = Qt::black;  // the canvas colour of the last paint
};

class TrackShow final : public QWidget {
  Q_OBJECT
 public:
  explicit TrackShow(QWidget* parent = nullptr);

  void SetFaces(const std::array<QPixmap, 4>& thumb, const QPixmap& groove);
  void SetRange(int min, int max);
  void SetPosition(int value);
  int Position() const { return logic_.Position(); }
  void SetBackColor(const QColor& colour);
  void SetMargins(int tick, int track);
  const TrackLogic& Logic() const { return logic_; }

 signals:
  void changed(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void UpdateGeometry();
  void Act(const ControlActions& actions);

  std::array<QPixmap, 4> thumb_;
  QPixmap groove_;
  TrackLogic logic_{{}};
  QColor backColor_{0xDE, 0xE2, 0xEB};
};

// A skinned push button with a centred caption in the given colour, disabled until enabled.
ButtonShow* MakeSkinnedButton(QWidget* parent, const QString& caption, bool wide, const QColor& textColour);

}  // namespace pavenna
