# The main window's previews: whole preview against the export job, Replay against a cold player,
# memory with the web engine's processes (under an X display).
find_package(Qt6 REQUIRED COMPONENTS Widgets WebEngineWidgets)
tavrino_benchmark(preview_bench SOURCES preview_bench.cpp
  LIBS tavrino_main_window tavrino_movie_view bench_show bench_photos projara polylingo bildex tavrino_platform_qt Qt6::WebEngineWidgets)
add_dependencies(preview_bench chromira resources TavPlayer tavrino_ruffle_files)
