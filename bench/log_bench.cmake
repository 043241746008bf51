tavrino_benchmark(log_bench SOURCES log_bench.cpp LIBS ostrana)
