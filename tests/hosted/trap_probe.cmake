# The probe DLL of the loader's tests, made with the cross compiler of the nt build when it is
# installed; only the i386 build runs it. Also where the i386 tests find the nt build's DLL.
find_program(RUZIRU_MINGW_GCC i686-w64-mingw32-gcc)
find_program(RUZIRU_MINGW_DLLTOOL i686-w64-mingw32-dlltool)
set(RUZIRU_NT_LIBRARY "${CMAKE_SOURCE_DIR}/build/nt/ruziru.dll" CACHE FILEPATH
    "The nt build's DLL that the i386 tests run through --library")
set(probe "")
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND RUZIRU_MINGW_GCC AND RUZIRU_MINGW_DLLTOOL)
  set(here ${CMAKE_CURRENT_LIST_DIR})
  set(probe ${CMAKE_BINARY_DIR}/trap_probe.dll)
  set(engine ${CMAKE_BINARY_DIR}/trap_probe_win32k.a)
  add_custom_command(OUTPUT ${engine}
    COMMAND ${RUZIRU_MINGW_DLLTOOL} -k -d ${CMAKE_SOURCE_DIR}/src/platform/nt/win32k.def -l ${engine}
    DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/nt/win32k.def VERBATIM)
  add_custom_command(OUTPUT ${probe}
    COMMAND ${RUZIRU_MINGW_GCC} -O2 -Wall -Wextra -Werror -ffreestanding -fno-stack-protector
      -fno-asynchronous-unwind-tables -shared -nostdlib -Wl,--subsystem,native -Wl,-e,0
      -Wl,--dynamicbase -o ${probe} ${here}/trap_probe.c ${here}/trap_probe.def ${engine}
    DEPENDS ${here}/trap_probe.c ${here}/trap_probe.def ${engine} VERBATIM)
  add_custom_target(trap_probe ALL DEPENDS ${probe})
  add_dependencies(ruziru_tests trap_probe)
endif()
target_compile_definitions(ruziru_test_objects PRIVATE RUZIRU_TRAP_PROBE="${probe}"
  RUZIRU_NT_LIBRARY="${RUZIRU_NT_LIBRARY}")
