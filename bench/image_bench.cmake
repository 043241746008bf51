tavrino_benchmark(image_bench SOURCES image_bench.cpp LIBS image bench_photos tavrino_platform)
