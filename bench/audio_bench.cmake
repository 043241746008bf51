pkg_check_modules(BENCH_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
tavrino_benchmark(audio_bench SOURCES audio_bench.cpp LIBS sonerra tavrino_platform PkgConfig::BENCH_SNDFILE)
