# The slide show of the export and preview benchmarks (not a benchmark).
add_library(bench_show STATIC bench_show.cpp)
target_link_libraries(bench_show PUBLIC bench_photos projara tavrino_platform)
