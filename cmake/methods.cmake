# Tests of the greedy and minimal selections, and the quality benchmark.
add_executable(tagsnp_quality_bench ${CMAKE_CURRENT_LIST_DIR}/../bench/quality/quality_bench.cpp)
target_link_libraries(tagsnp_quality_bench PRIVATE tagsnp_core)

if(BUILD_TESTING)
  include(GoogleTest)
  find_package(GTest REQUIRED)
  add_executable(tagsnp_methods_test ${CMAKE_CURRENT_LIST_DIR}/../src/methods_test.cpp)
  target_link_libraries(tagsnp_methods_test PRIVATE tagsnp_core GTest::gtest_main)
  gtest_discover_tests(tagsnp_methods_test DISCOVERY_TIMEOUT 30)
endif()
