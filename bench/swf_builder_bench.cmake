# A slide-show movie built from 200 JPEGs of about 1 MB against reading them and writing them once.
tavrino_benchmark(swf_builder_bench SOURCES swf_builder_bench.cpp LIBS swf bench_photos tavrino_platform)
