/*
 * Shows the filled File menu in its own style, makes Open the active item and compares pixels of a
 * screenshot with the colours for selected and other items.
 */
#include "file_menu.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "qt_test_application.h"
#include "test_support.h"

namespace tvr {
namespace {

TEST(FileMenuTest, SelectedItemIsBlueOthersLight) {
  // Qt needs its application object before the first widget is made.
  testing_support::TestApplication();
  QMenu menu;
  FileMenuStyle style;
  menu.setStyle(&style);
  const FileMenuActions actions = FillFileMenu(menu);
  ASSERT_EQ(menu.actions().size(), 12);
  menu.popup(QPoint(0, 0));
  // Selects the item without a real mouse; this has to come before the grab, which captures the
  // menu as it stands at that moment.
  menu.setActiveAction(actions.open);
  const QImage shot = menu.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  testing_support::TempDir dir;
  shot.save(QString::fromStdString((testing_support::OutputDir(dir) / "file_menu.png").string()));

  const QRect open = menu.actionGeometry(actions.open);
  const QRect save = menu.actionGeometry(actions.save);
  const QRect exit = menu.actionGeometry(actions.exit);
  // Sample the left edge of each item, where no text is drawn.
  const auto colour = [&](const QRect& item) { return QColor(shot.pixel(item.left() + 2, item.center().y())); };
  EXPECT_EQ(colour(open), kMenuSelected);
  EXPECT_EQ(colour(save), kMenuFace);
  EXPECT_EQ(colour(exit), kMenuFace);
  // Captions are measured with their three leading blanks.
  EXPECT_GE(menu.width(), QFontMetrics(menu.font()).horizontalAdvance(QStringLiteral("   Manage Online Albums")));
  menu.hide();
}

}  // namespace
}  // namespace tvr
