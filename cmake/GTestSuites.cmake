# Registers one CTest test per GoogleTest suite of a test program, found when ctest runs.
# A process per suite rather than per test: most of a sanitized test's cost is starting the
# program, and the suites still run side by side under ctest -j.
set(KESTRIN_GTEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/GTestSuitesAdd.cmake")

function(kestrin_add_gtest_suites target environment)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
    "set(KESTRIN_SUITE_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(KESTRIN_SUITE_ENVIRONMENT [==[${environment}]==])
include([==[${KESTRIN_GTEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
