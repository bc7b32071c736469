# Fuzzing: the libFuzzer harness tagsnp_fuzz (TAGSNP_FUZZ=ON, clang only;
# scripts/fuzz.sh builds and runs it), and a plain test that replays the
# seed corpus and the saved findings through the same checks.

set(TAGSNP_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR}/../fuzz)
option(TAGSNP_FUZZ "Build the libFuzzer harness tagsnp_fuzz (needs clang)" OFF)

if(TAGSNP_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TAGSNP_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # The core gets coverage instrumentation and the sanitizers; only the
  # harness links the libFuzzer main. Anything else linking the core in
  # this build gets the sanitizer runtimes through the interface.
  set(TAGSNP_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined
      -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  target_compile_options(tagsnp_core PRIVATE ${TAGSNP_FUZZ_FLAGS})
  target_link_options(tagsnp_core INTERFACE -fsanitize=address,undefined)
  add_executable(tagsnp_fuzz ${TAGSNP_FUZZ_DIR}/fuzz_pipeline.cpp ${TAGSNP_FUZZ_DIR}/harness.cpp)
  target_compile_options(tagsnp_fuzz PRIVATE ${TAGSNP_FUZZ_FLAGS})
  target_link_options(tagsnp_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(tagsnp_fuzz PRIVATE tagsnp_core)
endif()

if(BUILD_TESTING)
  include(GoogleTest)
  find_package(GTest REQUIRED)
  add_executable(tagsnp_fuzz_regressions_test
    ${TAGSNP_FUZZ_DIR}/regressions_test.cpp ${TAGSNP_FUZZ_DIR}/harness.cpp)
  target_include_directories(tagsnp_fuzz_regressions_test PRIVATE ${TAGSNP_FUZZ_DIR})
  target_link_libraries(tagsnp_fuzz_regressions_test PRIVATE tagsnp_core GTest::gtest_main)
  target_compile_definitions(tagsnp_fuzz_regressions_test PRIVATE
    FUZZ_CORPUS_DIR="${TAGSNP_FUZZ_DIR}/corpus"
    FUZZ_REGRESSIONS_DIR="${TAGSNP_FUZZ_DIR}/regressions")
  gtest_discover_tests(tagsnp_fuzz_regressions_test DISCOVERY_TIMEOUT 30)
endif()
