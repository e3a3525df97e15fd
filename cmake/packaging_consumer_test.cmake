# Builds tests/consumer against the installed tree and runs it.
# -DLINK=static|shared|pkgconfig -DSOURCE_DIR -DBINARY_DIR -DSETTINGS=<initial cache> -DGENERATOR
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result})\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${BINARY_DIR})
run("configuring the consumer" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR}
  -G "${GENERATOR}" -C ${SETTINGS} -DRUZIRU_CONSUMER_LINK=${LINK})
run("building the consumer" ${CMAKE_COMMAND} --build ${BINARY_DIR})
run("running the consumer" ${BINARY_DIR}/ruziru_consumer)
message(STATUS "${output}")

# The shared build must really load libruziru.so, not fall back to the archive.
if(LINK STREQUAL "shared")
  run("reading the consumer's dynamic section" readelf -d ${BINARY_DIR}/ruziru_consumer)
  if(NOT output MATCHES "NEEDED[^\n]*libruziru\\.so")
    message(FATAL_ERROR "the shared consumer does not load libruziru.so:\n${output}")
  endif()
endif()
