# The library as the kernel-mode DLL a display driver loads on Windows NT for i386: the same
# sources as every other build, with the real-port back end of src/platform/nt in place of the
# virtual board. The image stands on its own: no C runtime, no entry point, one export
# (RUZIRU2) and the two graphics engine services as its only imports.
set(RUZIRU_NT_DIR ${CMAKE_SOURCE_DIR}/src/platform/nt)
set(RUZIRU_NT_SOURCES ${RUZIRU_NT_DIR}/memory_functions.cpp ${RUZIRU_NT_DIR}/port_io.cpp
  ${RUZIRU_NT_DIR}/wide_division.cpp)

# Nothing from the C runtime or the system: the link names every library it takes.
set(CMAKE_C_STANDARD_LIBRARIES "")
set(CMAKE_CXX_STANDARD_LIBRARIES "")

# The import library of win32k.sys, made from the tree's .def with the names undecorated.
set(RUZIRU_ENGINE_DEF ${RUZIRU_NT_DIR}/win32k.def)
set(RUZIRU_ENGINE_IMPORTS ${CMAKE_BINARY_DIR}/libwin32k.a)
add_custom_command(OUTPUT ${RUZIRU_ENGINE_IMPORTS}
  COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${RUZIRU_ENGINE_DEF}
          --dllname win32k.sys --output-lib ${RUZIRU_ENGINE_IMPORTS}
  DEPENDS ${RUZIRU_ENGINE_DEF}
  COMMENT "Import library of the graphics engine services")
add_custom_target(ruziru_engine_imports DEPENDS ${RUZIRU_ENGINE_IMPORTS})

# Kernel mode keeps the floating-point and vector registers for the engine: general registers
# only, so neither a computation nor a structure copy ever touches them. The board is an AGP
# card, which Super Socket 7 machines took too: their K6-2 and K6-III have no cmov, so the code
# is for the Pentium's instruction set (nt.image checks it).
set(RUZIRU_NT_FLAGS ${RUZIRU_KERNEL_FLAGS} -mgeneral-regs-only -march=i586)

add_library(ruziru_nt_objects OBJECT ${RUZIRU_LIB_SOURCES} ${RUZIRU_NT_SOURCES})
target_include_directories(ruziru_nt_objects PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include)
target_compile_options(ruziru_nt_objects PRIVATE ${RUZIRU_WARNINGS} ${RUZIRU_NT_FLAGS})

# --entry,0: no entry point (AddressOfEntryPoint 0), the engine calls nothing at load.
# --kill-at: RUZIRU2 exported without its @16. The image is stripped: the engine maps every
# section, and debug sections have no place in kernel memory.
set(RUZIRU_DLL_DEF ${RUZIRU_NT_DIR}/ruziru.def)
add_library(ruziru_dll SHARED $<TARGET_OBJECTS:ruziru_nt_objects> ${RUZIRU_DLL_DEF})
add_dependencies(ruziru_dll ruziru_engine_imports)
target_link_libraries(ruziru_dll PRIVATE ${RUZIRU_ENGINE_IMPORTS})
target_link_options(ruziru_dll PRIVATE -nostdlib -s
  LINKER:--subsystem,native LINKER:--entry,0 LINKER:--kill-at LINKER:--no-insert-timestamp)
set_target_properties(ruziru_dll PROPERTIES
  OUTPUT_NAME ruziru PREFIX "" SUFFIX ".dll"
  LINK_DEPENDS "${RUZIRU_DLL_DEF};${RUZIRU_ENGINE_IMPORTS}")

if(RUZIRU_BUILD_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/nt_tests.cmake)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/package_nt.cmake)
