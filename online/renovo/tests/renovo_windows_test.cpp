// The update program's windows show what the service sent as plain text: markup in the offered
// version or in a message is shown as it stands, never rendered (no large red text, no picture
// fetched from the disk).
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "borderless.h"
#include "qt_test_application.h"
#include "renovo_windows.h"
#include "test_support.h"

namespace renovo {
namespace {

const QString kRedMarkup = QStringLiteral("<font color=\"#ff0000\" size=\"7\">RED 9.9</font><img src=\"/etc/x.png\">");

// The pixels of a window's picture that are clearly red (the markup's colour, which no plain
// text here has).
int RedPixels(QWidget& window) {
  const QImage image = window.grab().toImage();
  int red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor colour = image.pixelColor(x, y);
      if (colour.red() > 180 && colour.green() < 80 && colour.blue() < 80) ++red;
    }
  }
  return red;
}

TEST(RenovoWindowsTest, TheOfferShowsTheServicesVersionAsPlainText) {
  testing_support::TestApplication();
  const auto texts = LanguageTexts::Read(testing_support::ReadString(testing_support::SourceDir() / "online/renovo/Default.sil"));
  CheckResult offer;
  offer.outcome = CheckOutcome::NewVersion;
  offer.answer.version = kRedMarkup.toStdString();
  FindVersionDialog dialog(MakeFindVersionView(offer, texts), texts);
  dialog.show();
  const auto* label = dialog.findChild<QLabel*>("lblNewVision");
  ASSERT_TRUE(label);
  EXPECT_TRUE(label->text().contains(kRedMarkup));
  EXPECT_EQ(RedPixels(dialog), 0);
}

TEST(RenovoWindowsTest, MessagesShowTheirTextAsPlainText) {
  testing_support::TestApplication();
  int red = -1;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    red = RedPixels(*box);
    box->done(QMessageBox::Ok);
  });
  // As the album program reports a failed request: a fixed text, then the error's message.
  online_ui::ShowMessage(nullptr, "Albrisa", "There is an error in connection with sever:" + kRedMarkup, QMessageBox::NoIcon,
                         QMessageBox::Ok);
  EXPECT_EQ(red, 0);
}

}  // namespace
}  // namespace renovo
