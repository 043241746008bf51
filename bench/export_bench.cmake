tavrino_benchmark(export_bench SOURCES export_bench.cpp LIBS bildex projara polylingo swf kinemo tessivo glyphra bench_show bench_photos tavrino_platform)
target_include_directories(export_bench PRIVATE ${CMAKE_SOURCE_DIR}/export/src)
add_dependencies(export_bench chromira resources TavPlayer)  # the photo filters, the pictures and the projector beside the program
