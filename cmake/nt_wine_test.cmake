# Runs the Windows caller of the DLL under Wine, in a prefix kept in the build folder (its
# first start takes Wine several seconds) and with HOME in the build too, since Wine writes
# under HOME at its first start. Nothing outside the build is touched.
#   -DWINE=<wine> -DWINESERVER=<wineserver> -DPROGRAM=<wine_calls.exe> -DWORK=<directory>
cmake_minimum_required(VERSION 3.25)
if(NOT WINE)
  message(FATAL_ERROR "Wine not found: install Debian's wine32 (the i386 architecture enabled)")
endif()
file(MAKE_DIRECTORY ${WORK}/home)
set(ENV{HOME} ${WORK}/home)
set(ENV{WINEPREFIX} ${WORK}/prefix)
set(ENV{WINEARCH} win32)
set(ENV{WINEDEBUG} -all)
# Offline, Wine would ask for downloads of Mono and Gecko, and add menu entries.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=;winemenubuilder.exe=d")
# No window of any kind: the caller is a console program.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

get_filename_component(directory ${PROGRAM} DIRECTORY)
execute_process(COMMAND ${WINE} ${PROGRAM}
  WORKING_DIRECTORY ${directory}
  TIMEOUT 240
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
# Let this prefix's server finish before the test ends, so that no process outlives it.
if(WINESERVER)
  execute_process(COMMAND ${WINESERVER} -w TIMEOUT 30)
endif()
message("${output}")
if(NOT result EQUAL 0 OR NOT output MATCHES "passed: 0 failed")
  message(FATAL_ERROR "${PROGRAM} under Wine: exit ${result}\n${error}")
endif()
