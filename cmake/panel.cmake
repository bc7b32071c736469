# tagsnp-panel: VCF/BCF to people and names files.

find_package(PkgConfig REQUIRED)
pkg_check_modules(HTSLIB REQUIRED IMPORTED_TARGET htslib)
find_package(CLI11 CONFIG REQUIRED)

add_library(tagsnp_panel_lib STATIC
  src/panel/allele_code.cpp
  src/panel/labels.cpp
  src/panel/options.cpp
  src/panel/output_files.cpp
  src/panel/panel_builder.cpp
  src/panel/region.cpp
  src/panel/types_table.cpp
  src/panel/vcf_source.cpp)
target_include_directories(tagsnp_panel_lib PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(tagsnp_panel_lib PRIVATE TAGSNP_VERSION="${PROJECT_VERSION}")
target_link_libraries(tagsnp_panel_lib PUBLIC PkgConfig::HTSLIB CLI11::CLI11)

add_executable(tagsnp-panel src/panel/main.cpp)
target_link_libraries(tagsnp-panel PRIVATE tagsnp_panel_lib)

if(BUILD_TESTING)
  include(GoogleTest)
  find_package(GTest REQUIRED)
  find_program(TAGSNP_BGZIP bgzip)
  find_program(TAGSNP_TABIX tabix)

  add_executable(compressed_test tests/panel/compressed_test.cpp)
  target_link_libraries(compressed_test PRIVATE tagsnp_core ZLIB::ZLIB GTest::gtest_main)
  target_compile_definitions(compressed_test PRIVATE
    BGZIP_PROGRAM="${TAGSNP_BGZIP}")
  gtest_discover_tests(compressed_test)

  add_executable(panel_unit_test
    tests/panel/allele_code_test.cpp
    tests/panel/labels_test.cpp
    tests/panel/region_test.cpp
    tests/panel/types_table_test.cpp)
  target_link_libraries(panel_unit_test PRIVATE tagsnp_panel_lib GTest::gtest_main)
  gtest_discover_tests(panel_unit_test)

  add_executable(panel_cli_test
    tests/panel/panel_cli_test.cpp
    tests/panel/round_trip_test.cpp)
  target_link_libraries(panel_cli_test PRIVATE PkgConfig::HTSLIB GTest::gtest_main)
  target_compile_definitions(panel_cli_test PRIVATE
    PANEL_PROGRAM="$<TARGET_FILE:tagsnp-panel>"
    TAGSNP_PROGRAM="$<TARGET_FILE:tagsnp>"
    PANEL_FIXTURES="${CMAKE_SOURCE_DIR}/tests/panel/data"
    BGZIP_PROGRAM="${TAGSNP_BGZIP}"
    TABIX_PROGRAM="${TAGSNP_TABIX}")
  add_dependencies(panel_cli_test tagsnp-panel tagsnp)
  gtest_discover_tests(panel_cli_test)
endif()
