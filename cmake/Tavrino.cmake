# Project-wide compiler settings and the helpers every folder uses to declare its targets.

add_compile_options(
  -Wall -Wextra -Wpedantic
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
  # Deterministic floating point: rounding feeds byte-exact output.
  -ffp-contract=off
  # Line tables are enough for backtraces and halve the build time of full debug information.
  $<$<CONFIG:RelWithDebInfo>:-g1>
)

# Debug information of line tables and function names (-g1): enough for backtraces and sanitizer
# reports, and quicker to build than full debug information.
add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)

if(TAVRINO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=address,undefined)
  # GCC reports false "maybe uninitialized" warnings inside the standard library under ASan.
  add_compile_options(-Wno-maybe-uninitialized)
endif()

if(TAVRINO_FUZZ)
  # Coverage instrumentation for everything the fuzzers reach.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Where tests run: each test gets its own home folder, so no test touches the user's files.
set(TAVRINO_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)

# tavrino_test(NAME [PLAYER] SOURCES ... LIBS ...): a GoogleTest program registered with CTest;
# PLAYER marks one that plays movies in the swf-render player.
function(tavrino_test name)
  cmake_parse_arguments(ARG "PLAYER" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tavrino_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "TAVRINO_HOME=${TAVRINO_TEST_HOME}/${name};TAVRINO_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 600)
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  # Tests that play movies in the browser-based player take turns: several browsers at once on a
  # small machine starve each other into timeouts.
  if(ARG_PLAYER)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK swf_render)
  endif()
endfunction()

# tavrino_fuzzer(NAME SOURCES ... LIBS ... CORPUS dir): a libFuzzer entry point.
# With TAVRINO_FUZZ (clang) it becomes a real fuzzer; otherwise a test replays the corpus
# (the kept regression inputs) through the same entry point on every build.
function(tavrino_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(TAVRINO_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name}_replay ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/platform/testing/fuzz_replay_main.cpp)
    target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS})
    add_test(NAME ${name}_replay COMMAND ${name}_replay ${ARG_CORPUS})
    set_tests_properties(${name}_replay PROPERTIES
      ENVIRONMENT "TAVRINO_HOME=${TAVRINO_TEST_HOME}/${name}" TIMEOUT 600)
  endif()
endfunction()

# tavrino_benchmark(NAME SOURCES ... LIBS ...): a Google Benchmark program (not run by the tests).
function(tavrino_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
