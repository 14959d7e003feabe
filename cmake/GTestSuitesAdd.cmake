# Run by ctest: lists the program's suites and adds a test for each. A program that cannot list
# its tests becomes one failing test, so a broken build is never an empty, green run.
execute_process(COMMAND "${KESTRIN_SUITE_PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE listing_result)
get_filename_component(program_name "${KESTRIN_SUITE_PROGRAM}" NAME)
if(NOT listing_result EQUAL 0)
  add_test("${program_name}.listing" "${KESTRIN_SUITE_PROGRAM}" --gtest_list_tests)
  return()
endif()

# The suites that take longest, with the processor seconds each took in the checking build. A run
# with no times of its own yet (a fresh clone, as the CI's) starts them first, longest first, so
# that no long suite is left for the end while the other cores stand idle; ctest's own record of
# the last run's times takes over once there is one.
set(slow_suites
  ShippedBattlesPlayTest 410 ProvingGunsOnTollenTest 300 ShippedVehicleSoundsTest 220
  GunFlashInPlayTest 200 ProvingAirOverTheColumnTest 190 ShippedScenariosTest 140 FirstBattleTest 105
  BoggedVehiclesTest 100 ReplayAndSaveInvariantsTest 85 ShippedFigureAnimationTest 80 ShippedRidersTest 75
  ShippedBattleSaveTest 64 ProvingGroundsPlayTest 58 ProvingRidersInSoftCarriersTest 55
  Battles/ShippedImmobilisedTargetTest 50 HotseatBattleTest 47 ShippedWoodsAfterLoadTest 42
  NetworkPlayHost 40 EmailGameTest 40 EachState/NetworkHostilePeer 38 AxisObservers/ShippedSpotterBarrageTest 37
  BritishObservers/ShippedBritishBarrageTest 35 Device3DStressTest 32 PlayBalanceTroopsTest 32
  EachState/NetworkStarvedWindow 30 WholeBattleTest 30 UnitRankAfterBailOutTest 27
  Seeds/ShippedAircraftViewTest 27 ShippedVehicleThreatTest 26 FirefightViewTest 22 CloseAssaultHitReportTest 21
  GameSavedStreamTest 20)
# Suites of many long cases run as this many shards, each a process of its own, so that two
# cores share them. The shards split the suite's cases between them, each case in one shard.
set(sharded_suites
  EachState/NetworkStarvedWindow 2 EachState/NetworkHostilePeer 2 FirstBattleTest 2
  ShippedScenariosTest 2 ShippedBattlesPlayTest 2)

# Parameter values printed after a test name may hold list separators.
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
# Sets OUT to the number after SUITE in the name-number list LIST_NAME, or to DEFAULT.
function(suite_value list_name suite default out)
  set(value ${default})
  list(FIND ${list_name} "${suite}" at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET ${list_name} ${at} value)
  endif()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([^ #][^ ]*)\\.")
    continue()
  endif()
  set(suite "${CMAKE_MATCH_1}")
  suite_value(slow_suites "${suite}" 0 cost)
  suite_value(sharded_suites "${suite}" 1 shards)
  if(shards EQUAL 1)
    add_test("${suite}" "${KESTRIN_SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}" PROPERTIES ENVIRONMENT "${KESTRIN_SUITE_ENVIRONMENT}" COST ${cost})
    continue()
  endif()
  math(EXPR shard_cost "${cost} / ${shards}")
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    math(EXPR number "${shard} + 1")
    set(name "${suite}.part${number}of${shards}")
    add_test("${name}" "${KESTRIN_SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${name}" PROPERTIES COST ${shard_cost} ENVIRONMENT
      "${KESTRIN_SUITE_ENVIRONMENT};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endforeach()
