# Writing an uncompressed movie of bitmap tags against one fwrite of the same bytes.
tavrino_benchmark(swf_bitmap_bench SOURCES swf_bitmap_bench.cpp LIBS swf tavrino_platform)
