# Packaging a 300 MB movie as a screen-saver installer against cp of the finished package.
tavrino_benchmark(saver_package_bench SOURCES saver_package_bench.cpp LIBS drapix tavrino_platform)
