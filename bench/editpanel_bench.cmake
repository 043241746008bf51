# One live-preview frame of the edit panel against the same four filters on a picture in memory.
tavrino_benchmark(editpanel_bench SOURCES editpanel_bench.cpp LIBS pavenna chromira image)
target_include_directories(editpanel_bench PRIVATE ${CMAKE_SOURCE_DIR}/photo_edit/src ${CMAKE_SOURCE_DIR}/outside/chromira/src)
