# The man page of the tool, made from its --help and --version by help2man at build time, with
# a section holding each command's own --help and the sections of man_page.h2m (synopsis, exit
# status, files, see also), and installed with the tool. A build that cannot run the tool (a
# cross build) makes none.
find_program(RUZIRU_HELP2MAN help2man)
if(RUZIRU_HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
  set(RUZIRU_MAN_PAGE ${CMAKE_BINARY_DIR}/ruziru.1)
  set(RUZIRU_MAN_COMMANDS ${CMAKE_BINARY_DIR}/ruziru-commands.h2m)
  add_custom_command(OUTPUT ${RUZIRU_MAN_PAGE}
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:ruziru_tool> -DOUTPUT=${RUZIRU_MAN_COMMANDS}
      -P ${CMAKE_CURRENT_LIST_DIR}/man_page_commands.cmake
    COMMAND ${RUZIRU_HELP2MAN} --no-info --section=1
      "--name=plays the display driver of the ruziru library on a virtual board"
      --include=${CMAKE_CURRENT_LIST_DIR}/man_page.h2m --include=${RUZIRU_MAN_COMMANDS}
      --output=${RUZIRU_MAN_PAGE} $<TARGET_FILE:ruziru_tool>
    DEPENDS ruziru_tool ${CMAKE_CURRENT_LIST_DIR}/man_page_commands.cmake
      ${CMAKE_CURRENT_LIST_DIR}/man_page.h2m
    COMMENT "Making the man page ruziru.1 from ruziru --help"
    VERBATIM)
  add_custom_target(ruziru_man ALL DEPENDS ${RUZIRU_MAN_PAGE})
  install(FILES ${RUZIRU_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(RUZIRU_INSTALLED_MAN_PAGE ${CMAKE_INSTALL_MANDIR}/man1/ruziru.1)
elseif(NOT CMAKE_CROSSCOMPILING)
  message(STATUS "help2man not found: no man page for ruziru (Debian package help2man)")
endif()
