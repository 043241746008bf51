#pragma once
// The main window's File menu, drawn by the window itself: a flat light face, a blue bar under
// the selected item, gray text for disabled items and a gray line for separators.

#include <QColor>
#include <QMenu>
#include <QProxyStyle>

namespace tvr {

inline const QColor kMenuSelected(49, 106, 197);
inline const QColor kMenuFace(245, 245, 245);

// Draws and measures menu items the File menu's way; everything else as the base style does.
class FileMenuStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
};

// The menu's items in order: New, Open, Save, Save as..., Manage Online Albums, Help, About,
// Online Survey and Exit, with separators between their groups. The actions are the menu's.
struct FileMenuActions {
  QAction* new_project;
  QAction* open;
  QAction* save;
  QAction* save_as;
  QAction* manage_albums;
  QAction* help;
  QAction* about;
  QAction* survey;
  QAction* exit;
};
FileMenuActions FillFileMenu(QMenu& menu);

}  // namespace tvr
