tavrino_benchmark(image_bench SOURCES image_bench.cpp LIBS image tavrino_platform)
