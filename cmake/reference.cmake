# Benchmark panel generator (always built), and the literal reference with
# its unit and differential tests (built with testing).

add_executable(tagsnp-genpanel ${PROJECT_SOURCE_DIR}/bench/gen_panel.cpp)

if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)

  set(TAGSNP_REFERENCE_DIR ${PROJECT_SOURCE_DIR}/tests/reference)

  add_library(tagsnp_literal STATIC ${TAGSNP_REFERENCE_DIR}/literal.cpp)
  target_include_directories(tagsnp_literal PUBLIC ${TAGSNP_REFERENCE_DIR})

  add_executable(tagsnp-literal ${TAGSNP_REFERENCE_DIR}/literal_main.cpp)
  target_link_libraries(tagsnp-literal PRIVATE tagsnp_literal)

  add_executable(literal_test ${TAGSNP_REFERENCE_DIR}/literal_test.cpp)
  target_link_libraries(literal_test PRIVATE tagsnp_literal GTest::gtest_main)
  gtest_discover_tests(literal_test)

  add_executable(differential_test
    ${TAGSNP_REFERENCE_DIR}/differential_test.cpp
    ${TAGSNP_REFERENCE_DIR}/panel_maker.cpp)
  target_link_libraries(differential_test PRIVATE tagsnp_literal GTest::gtest_main)
  target_compile_definitions(differential_test PRIVATE TAGSNP_BINARY="$<TARGET_FILE:tagsnp>")
  add_dependencies(differential_test tagsnp)
  gtest_discover_tests(differential_test)

  add_executable(literal_marks_test
    ${TAGSNP_REFERENCE_DIR}/marks_test.cpp
    ${TAGSNP_REFERENCE_DIR}/panel_maker.cpp)
  target_link_libraries(literal_marks_test PRIVATE tagsnp_literal tagsnp_core GTest::gtest_main)
  gtest_discover_tests(literal_marks_test)
endif()
