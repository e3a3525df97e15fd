# The shared library defines exactly one dynamic symbol: the function RUZIRU2.
# -DLIBRARY=<libruziru.so> -DNM=<nm>
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} -D failed on ${LIBRARY} (${result})\n${error}")
endif()

string(REGEX REPLACE "\n$" "" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(exports "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>[@version]"
  if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^@ ]+)")
    list(APPEND exports "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
  else()
    list(APPEND exports "${line}")
  endif()
endforeach()
if(NOT exports STREQUAL "T RUZIRU2")
  list(JOIN exports "\n  " listed)
  message(FATAL_ERROR "${LIBRARY} must export the function RUZIRU2 alone; it defines:\n  ${listed}")
endif()
