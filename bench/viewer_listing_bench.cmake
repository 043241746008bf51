# A 10,000-file folder listed into the Browse page's viewer against find(1); thumbnails filling in.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
tavrino_benchmark(viewer_listing_bench SOURCES viewer_listing_bench.cpp
  LIBS tavrino_main_widgets viewra image tavrino_platform_qt tavrino_qt_testsupport Qt6::Widgets)
target_include_directories(viewer_listing_bench PRIVATE ${CMAKE_SOURCE_DIR}/outside/viewra/src)
