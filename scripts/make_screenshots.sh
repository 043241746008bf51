#!/bin/sh
# Makes the README's screenshots anew in docs/ (or the folder given): the main window's pages at
# 1024 x 768 and a published page, from a show of three of Debian's mate-backgrounds wallpapers.
# The test program starts an X display (Xvfb) and a browser of its own; the normal test run
# compares its shots with the committed ones, so run this after a change to a page.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/docs}
build=${TAVRINO_BUILD:-$here/build/release}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$build/bin"
TAVRINO_SOURCE_DIR="$here" TAVRINO_DOCS_SHOTS="$out" TAVRINO_HOME=$(mktemp -d) \
  QT_QUICK_BACKEND=software QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu \
  ./main_window_layout_tests --gtest_filter='MainWindowTest.ReadmeScreenshots'
ls -l "$out"/*.png
