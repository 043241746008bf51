#include "qt_test_application.h"

#include <QtGlobal>

namespace testing_support {

QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "tavrino-test";
  static char* argv[] = {name, nullptr};
  static QApplication* application = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's own static objects may outlive the test's and refer to it at exit.
    return new QApplication(argc, argv);
  }();
  return *application;
}

}  // namespace testing_support
