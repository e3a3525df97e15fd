# Installs the build into a fresh prefix and checks that the installed tool runs.
# -DBUILD_DIR=<build tree> -DPREFIX=<scratch prefix> [-DMAN_PAGE=<the man page under the prefix>]
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}); is the build complete?\n${output}")
endif()

execute_process(COMMAND ${PREFIX}/bin/ruziru --help
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installed ruziru --help exited with ${result}\n${output}")
endif()

# The man page, when the build makes one: installed, and holding the commands of the help.
if(MAN_PAGE)
  if(NOT EXISTS ${PREFIX}/${MAN_PAGE})
    message(FATAL_ERROR "the man page ${MAN_PAGE} was not installed")
  endif()
  file(READ ${PREFIX}/${MAN_PAGE} page)
  foreach(word ".TH RUZIRU" "modeline MODE" "\\-\\-registry" ".SS prop" "TvBrightness")
    string(FIND "${page}" "${word}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the man page ${MAN_PAGE} lacks '${word}'")
    endif()
  endforeach()
endif()
