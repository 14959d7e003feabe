# Run by ctest: lists the program's suites and adds a test for each. A program that cannot list
# its tests becomes one failing test, so a broken build is never an empty, green run.
execute_process(COMMAND "${KESTRIN_SUITE_PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE listing_result)
get_filename_component(program_name "${KESTRIN_SUITE_PROGRAM}" NAME)
if(NOT listing_result EQUAL 0)
  add_test("${program_name}.listing" "${KESTRIN_SUITE_PROGRAM}" --gtest_list_tests)
  return()
endif()
# Parameter values printed after a test name may hold list separators.
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${suite}" "${KESTRIN_SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}" PROPERTIES ENVIRONMENT "${KESTRIN_SUITE_ENVIRONMENT}")
  endif()
endforeach()
