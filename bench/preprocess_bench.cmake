find_package(JPEG REQUIRED)
tavrino_benchmark(preprocess_bench SOURCES preprocess_bench.cpp LIBS projara bench_photos tavrino_platform JPEG::JPEG)
add_dependencies(preprocess_bench chromira)  # the export copy loads the photo filters beside the program
