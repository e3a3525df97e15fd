# The 32-bit build's DLL-backed run: the tests that call RUZIRU2 through the fixtures run a
# second time against the nt build's ruziru.dll, hosted on the board (CTest label "dll", names
# prefixed "dll."). RUZIRU_TEST_LIBRARY names the DLL to the tests; without the DLL at configure
# time the run is left out. The entry-level calls, whole display-driver sessions (the fault
# scenarios, the fuzz corpus, the smoke test) and the mode, settings, TV and probe calls.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4 OR NOT EXISTS "${RUZIRU_NT_LIBRARY}")
  return()
endif()
set(RUZIRU_DLL_TESTS
  BoardTest.* EntryTest.* ValidateEntry.* ModeCalls.* EnumerateModes.* PropertyProtocol.*
  TvControlCallTest.* TvControlTest.* FaultScenarios/* FuzzCorpus.EntryInputsKeepEveryRule
  ModeProgramming.* SettingsTest.* TuningControls.* TvProps/* Probes.* Probes/*
  RefreshPositionProps/*)
list(JOIN RUZIRU_DLL_TESTS ":" RUZIRU_DLL_FILTER)
gtest_discover_tests(ruziru_tests TEST_PREFIX "dll." TEST_FILTER "${RUZIRU_DLL_FILTER}"
  DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300 LABELS dll ENVIRONMENT "RUZIRU_TEST_LIBRARY=${RUZIRU_NT_LIBRARY}")
