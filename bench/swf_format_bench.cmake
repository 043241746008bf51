find_package(ZLIB REQUIRED)
tavrino_benchmark(swf_format_bench SOURCES swf_format_bench.cpp LIBS swf ZLIB::ZLIB)
