# Builds a program's project against the installed tree and runs its programs.
# -DLINK=<the project's link choice> -DLINK_VARIABLE=<its cache variable> -DSOURCE_DIR
# -DBINARY_DIR -DSETTINGS=<initial cache> -DGENERATOR -DPROGRAMS=<programs to run, ;-separated>
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result})\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${BINARY_DIR})
run("configuring ${SOURCE_DIR}" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR}
  -G "${GENERATOR}" -C ${SETTINGS} -D${LINK_VARIABLE}=${LINK})
run("building ${SOURCE_DIR}" ${CMAKE_COMMAND} --build ${BINARY_DIR})
foreach(program IN LISTS PROGRAMS)
  run("running ${program}" ${BINARY_DIR}/${program})
  message(STATUS "${output}")
  # The shared build must really load libruziru.so, not fall back to the archive.
  if(LINK STREQUAL "shared")
    run("reading the dynamic section of ${program}" readelf -d ${BINARY_DIR}/${program})
    if(NOT output MATCHES "NEEDED[^\n]*libruziru\\.so")
      message(FATAL_ERROR "${program} does not load libruziru.so:\n${output}")
    endif()
  endif()
endforeach()
