# The 32-bit build's DLL-backed run: every test that calls RUZIRU2 through the tests' library
# (test_library.h) runs a second time against the nt build's ruziru.dll, hosted on the board
# (CTest label "dll", names prefixed "dll."). RUZIRU_TEST_LIBRARY names the DLL to the tests;
# without the DLL at configure time the run is left out. Each test runs in a process of its own,
# as CTest runs every test: the DLL is loaded once per process, and its own state (the tuning
# item's copy of the memory timing table) would otherwise carry from one test to the next, as
# the TuningProperty tests show when run together in one process.
#
# The list is every test that fails when RUZIRU_TEST_LIBRARY names no loadable file, so none
# that calls through the tests' library is left out. Not in it, since they never call through
# that library: the HostedLibrary, HostedPatching and HostedComparison tests, which load the
# DLL (or a probe) themselves, and the tests of the tool, whose --library runs are tests of
# their own (PeLoaderTool and the hosted runs).
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4 OR NOT EXISTS "${RUZIRU_NT_LIBRARY}")
  return()
endif()
set(RUZIRU_DLL_TESTS
  BoardTest.* EntryTest.* ValidateEntry.* ModeCalls.* EnumerateModes.* PropertyProtocol.*
  TvControlCallTest.* TvControlTest.* FaultScenarios/* FuzzCorpus.EntryInputsKeepEveryRule
  ModeProgramming.* SettingsTest.* TuningControls.* TuningControls/* TvProps/* Probes.* Probes/*
  RefreshPositionProps/* RefreshPositionTest.* TvPropertyTest.* TuningProperty.* TuningProps/*
  AccessCounts.* LineOffset.* PllProgramming.* PositionAdjust.* TraceFile.*
  RegFileTest.FailedRewriteStoresNothing
  RegFileTest.StoreReadsTheFileAtStartAndRewritesItAfterEveryWrite)
list(JOIN RUZIRU_DLL_TESTS ":" RUZIRU_DLL_FILTER)
gtest_discover_tests(ruziru_tests TEST_PREFIX "dll." TEST_FILTER "${RUZIRU_DLL_FILTER}"
  DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300 LABELS dll ENVIRONMENT "RUZIRU_TEST_LIBRARY=${RUZIRU_NT_LIBRARY}")
