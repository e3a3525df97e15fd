# Writes the COMMANDS section of the man page: each command's own --help, as the tool prints it.
# The commands are those the tool's --help lists (before its board options; script-only lines
# have no --help of their own).
# -DTOOL=<ruziru> -DOUTPUT=<help2man include file>
execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TOOL} --help exited with ${result}")
endif()
string(REPLACE "\n" ";" lines "${help}")
set(commands "")
set(listing FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^Board options" OR line MATCHES "^Options" OR line MATCHES "script only:$")
    set(listing FALSE)
  elseif(line MATCHES ":$")
    set(listing TRUE)
  elseif(listing AND line MATCHES "^  ([a-z]+)")
    list(APPEND commands ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES commands)

# Each command's help ends by pointing at ruziru --help for the board options; the page says it
# once, here, instead.
set(board_note "Numbers take decimal or 0x hex. Board options, before or after the command: see ruziru --help.\n")
set(page "[COMMANDS]\nEach command's own\n.B \\-\\-help\nas it prints it. Every command but\nthe calculators takes the board options above; numbers take decimal or 0x hex.\n")
foreach(command IN LISTS commands)
  execute_process(COMMAND ${TOOL} ${command} --help OUTPUT_VARIABLE text RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${command} --help exited with ${result}")
  endif()
  string(REPLACE "\n${board_note}" "" text "${text}")
  string(REPLACE "\nNumbers take decimal or 0x hex.\n" "" text "${text}")
  # As printed: no filling, backslashes kept, a line starting with a dot or quote kept as text.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(APPEND page ".SS ${command}\n.nf\n${text}.fi\n")
endforeach()
file(WRITE ${OUTPUT} "${page}")
