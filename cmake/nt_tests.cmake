# Checks of the kernel-mode DLL: its headers as a loader reads them, and Wine loading it and
# calling what needs no hardware.
enable_testing()

# ---- the image as a loader sees it ----------------------------------------------------------
add_test(NAME nt.image
  COMMAND ${CMAKE_COMMAND} -DIMAGE=$<TARGET_FILE:ruziru_dll> -DOBJDUMP=${CMAKE_OBJDUMP}
          "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:ruziru_nt_objects>,|>"
          -P ${CMAKE_CURRENT_LIST_DIR}/nt_image_test.cmake)

# ---- the instruction check on an image of each kind it must refuse --------------------------
# Each a DLL of one instruction (its bytes, so that no assembler option stands between), and one
# of the Pentium's own instructions that the check must let pass.
set(RUZIRU_PENTIUM_CASES
  "pentium=0x0f,0xa2,0x0f,0x31,0x0f,0xc7,0x08,0x0f,0xc8,0xd9,0xfe,0x90,0x66,0x90"
  "long-nop=0x0f,0x1f,0x44,0x00,0x00" "long-nop-word=0x66,0x0f,0x1f,0x44,0x00,0x00"
  "rdtscp=0x0f,0x01,0xf9" "popcnt=0xf3,0x0f,0xb8,0xc1" "cmov=0x0f,0x44,0xc1"
  "fcmov=0xda,0xc1" "fcomi=0xdb,0xf1" "fucomip=0xdf,0xe9" "mmx=0x0f,0xfc,0xc1" "emms=0x0f,0x77"
  "3dnow-femms=0x0f,0x0e" "3dnow-prefetch=0x0f,0x0d,0x00" "sse=0x0f,0x28,0xc1"
  "sse2=0x66,0x0f,0xd4,0xc1" "sfence=0x0f,0xae,0xf8" "clflush=0x0f,0xae,0x38"
  "fxsave=0x0f,0xae,0x00" "ldmxcsr=0x0f,0xae,0x10" "prefetchnta=0x0f,0x18,0x00"
  "sysenter=0x0f,0x34" "syscall=0x0f,0x05" "rdpmc=0x0f,0x33" "tzcnt=0xf3,0x0f,0xbc,0xc1"
  "lzcnt=0xf3,0x0f,0xbd,0xc1" "movbe=0x0f,0x38,0xf0,0x00" "crc32=0xf2,0x0f,0x38,0xf1,0xc1"
  "endbr32=0xf3,0x0f,0x1e,0xfb" "pause=0xf3,0x90" "fisttp=0xdb,0x08")
set(pentium_images "")
foreach(case IN LISTS RUZIRU_PENTIUM_CASES)
  string(REPLACE "=" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 bytes)
  set(source ${CMAKE_BINARY_DIR}/pentium/${name}.c)
  file(CONFIGURE OUTPUT ${source} CONTENT "__asm__(\".text\\n.byte ${bytes}\\nret\\n\");\n")
  add_library(pentium_${name} SHARED ${source})
  target_link_options(pentium_${name} PRIVATE -nostdlib LINKER:--entry,0)
  set_target_properties(pentium_${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pentium
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pentium)
  list(APPEND pentium_images "${name}=$<TARGET_FILE:pentium_${name}>")
endforeach()
add_test(NAME nt.image.instructions
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} "-DIMAGES=$<JOIN:${pentium_images},|>"
          -P ${CMAKE_CURRENT_LIST_DIR}/nt_instructions_test.cmake)

# ---- Wine loads the DLL next to a stand-in win32k.sys ---------------------------------------
# The stand-in defines the two services from the boundary's declarations and exports them
# under the names the library's .def imports.
add_library(win32k_standin SHARED ${CMAKE_SOURCE_DIR}/tests/nt/win32k_standin.cpp
  ${RUZIRU_ENGINE_DEF})
target_include_directories(win32k_standin PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include)
target_compile_options(win32k_standin PRIVATE ${RUZIRU_WARNINGS} ${RUZIRU_KERNEL_FLAGS})
target_link_options(win32k_standin PRIVATE -nostdlib -s LINKER:--entry,0 LINKER:--kill-at)
set_target_properties(win32k_standin PROPERTIES OUTPUT_NAME win32k PREFIX "" SUFFIX ".sys")

# The caller is a plain C99 Windows program: it also proves that the public header is one.
add_executable(wine_calls ${CMAKE_SOURCE_DIR}/tests/nt/wine_calls.c)
set_target_properties(wine_calls PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_include_directories(wine_calls PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_compile_options(wine_calls PRIVATE ${RUZIRU_WARNINGS} -pedantic)
add_dependencies(wine_calls ruziru_dll win32k_standin)

# The DLL's own memory functions and 64-bit division, in a program that links nothing else of
# the kind (kernel32 alone, for the console and the exit).
add_executable(runtime_calls ${CMAKE_SOURCE_DIR}/tests/nt/runtime_calls.c
  ${RUZIRU_NT_DIR}/memory_functions.cpp ${RUZIRU_NT_DIR}/wide_division.cpp)
set_target_properties(runtime_calls PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON
  C_EXTENSIONS OFF LINKER_LANGUAGE C)
target_include_directories(runtime_calls PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(runtime_calls PRIVATE ${RUZIRU_WARNINGS} -pedantic
  "$<$<COMPILE_LANGUAGE:CXX>:${RUZIRU_NT_FLAGS}>")
target_link_options(runtime_calls PRIVATE -nostdlib LINKER:--entry,_Start@0)
target_link_libraries(runtime_calls PRIVATE kernel32)

# Debian's wine32 puts its loader here; a wine on PATH serves as well.
find_program(RUZIRU_WINE NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(RUZIRU_WINE NAMES wine)
find_program(RUZIRU_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(RUZIRU_WINESERVER NAMES wineserver)
if(NOT RUZIRU_WINE)
  message(WARNING "Wine not found (Debian package wine32:i386): the nt.wine test will fail")
endif()
# Both programs share one prefix, so they run one after the other: the first start of a prefix
# takes Wine several seconds, a later run about one.
foreach(program wine_calls runtime_calls)
  add_test(NAME nt.${program}
    COMMAND ${CMAKE_COMMAND} -DWINE=${RUZIRU_WINE} -DWINESERVER=${RUZIRU_WINESERVER}
            -DPROGRAM=$<TARGET_FILE:${program}> -DWORK=${CMAKE_BINARY_DIR}/wine
            -P ${CMAKE_CURRENT_LIST_DIR}/nt_wine_test.cmake)
  set_tests_properties(nt.${program} PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_prefix)
endforeach()
