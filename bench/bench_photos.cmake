# Camera-sized photos and ImageMagick's convert for the picture benchmarks (not a benchmark).
find_package(JPEG REQUIRED)
add_library(bench_photos STATIC bench_photos.cpp)
target_link_libraries(bench_photos PUBLIC tavrino_platform PRIVATE JPEG::JPEG)
