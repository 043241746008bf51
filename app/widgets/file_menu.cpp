/*
 * Paints and measures the File menu's items by hand and fills the menu with its fixed entries.
 * drawControl and sizeFromContents must agree: both put three spaces before the text and drop its
 * ampersands, so the measured width fits what is painted. Controls other than menu items go to the
 * base style. FillFileMenu only makes the actions; connecting them is left to its caller.
 */
#include "file_menu.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

namespace tvr {
namespace {

// Removes each ampersand, also a doubled one: "A && B" becomes "A  B", with no literal ampersand
// kept.
QString WithoutAmpersands(QString text) { return text.remove(QLatin1Char('&')); }

}  // namespace

void FileMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
  // The cast gives null for an option of another type, so item may be read only after the check
  // below.
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (element != CE_MenuItem || item == nullptr) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  const QRect rect = item->rect;
  const bool selected = item->state & State_Selected;
  const bool enabled = item->state & State_Enabled;
  painter->save();
  // A separator keeps the plain face even when it is the selected item.
  painter->fillRect(rect, selected && item->menuItemType != QStyleOptionMenuItem::Separator ? kMenuSelected : kMenuFace);
  if (item->menuItemType == QStyleOptionMenuItem::Separator) {
    painter->setPen(QColor(128, 128, 128));
    const int middle = rect.top() + rect.height() / 2;
    painter->drawLine(rect.left(), middle, rect.right(), middle);
  } else {
    // Only the enabled state picks the text colour; a selected item stays black on the blue bar.
    painter->setPen(enabled ? QColor(0, 0, 0) : QColor(128, 128, 128));
    painter->setFont(item->font);
    const int textHeight = painter->fontMetrics().height();  // the height of "abc"
    // Centres one line of text: an item 22 high with a font height of 16 starts the text 3 pixels
    // below its top.
    const QRect textRect(rect.left(), rect.top() + (rect.height() - textHeight) / 2, rect.width(), textHeight);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      QStringLiteral("   ") + WithoutAmpersands(item->text));
  }
  painter->restore();
}

QSize FileMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                      const QWidget* widget) const {
  const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (type != CT_MenuItem || item == nullptr || item->menuItemType == QStyleOptionMenuItem::Separator) return base;
  // trimmed() applies to the item's text alone, so the three leading spaces still count. The
  // height stays the base style's.
  const int width = item->fontMetrics.horizontalAdvance(QStringLiteral("   ") + WithoutAmpersands(item->text).trimmed());
  return {std::max(width, 1), base.height()};
}

void FileMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
  // Filling the frame as well as the panel leaves the menu without a border.
  if (element == PE_PanelMenu || element == PE_FrameMenu) {
    painter->fillRect(option->rect, kMenuFace);
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int FileMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  // With no frame width or margins, the selection bar reaches the menu's edges.
  if (metric == PM_MenuPanelWidth || metric == PM_MenuHMargin || metric == PM_MenuVMargin) return 0;
  return QProxyStyle::pixelMetric(metric, option, widget);
}

FileMenuActions FillFileMenu(QMenu& menu) {
  FileMenuActions actions{};
  actions.new_project = menu.addAction(QStringLiteral("New"));
  actions.open = menu.addAction(QStringLiteral("Open"));
  actions.save = menu.addAction(QStringLiteral("Save"));
  actions.save_as = menu.addAction(QStringLiteral("Save as..."));
  menu.addSeparator();
  actions.manage_albums = menu.addAction(QStringLiteral("Manage Online Albums"));
  menu.addSeparator();
  actions.help = menu.addAction(QStringLiteral("Help"));
  actions.about = menu.addAction(QStringLiteral("About"));
  actions.survey = menu.addAction(QStringLiteral("Online Survey"));
  menu.addSeparator();
  actions.exit = menu.addAction(QStringLiteral("Exit"));
  return actions;
}

}  // namespace tvr
