# Storyline thumbnails of 200 camera photos against ImageMagick's convert -thumbnail.
tavrino_benchmark(thumbnail_bench SOURCES thumbnail_bench.cpp LIBS image bench_photos tavrino_platform)
