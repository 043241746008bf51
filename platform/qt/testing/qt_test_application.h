#pragma once
// The QApplication of a test program that uses GoogleTest's own main: made once, before the first
// test, and kept until the program ends. Widget tests run on the "offscreen" platform unless
// QT_QPA_PLATFORM says otherwise; a test that needs a real X display (web engine views) sets
// DISPLAY and QT_QPA_PLATFORM=xcb before the application is made.

#include <QApplication>

namespace testing_support {

// The application, made on first use with the platform in $QT_QPA_PLATFORM (offscreen when unset).
QApplication& TestApplication();

}  // namespace testing_support
