tavrino_benchmark(export_bench SOURCES export_bench.cpp LIBS bildex projara polylingo swf kinemo tessivo glyphra bench_photos tavrino_platform)
target_include_directories(export_bench PRIVATE ${CMAKE_SOURCE_DIR}/export/src)
add_dependencies(export_bench chromira)  # the export copy loads the photo filters beside the program
