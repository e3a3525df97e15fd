# Checks of the kernel-mode DLL: its headers as a loader reads them, and Wine loading it and
# calling what needs no hardware.
enable_testing()

# ---- the image as a loader sees it ----------------------------------------------------------
add_test(NAME nt.image
  COMMAND ${CMAKE_COMMAND} -DIMAGE=$<TARGET_FILE:ruziru_dll> -DOBJDUMP=${CMAKE_OBJDUMP}
          "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:ruziru_nt_objects>,|>"
          -P ${CMAKE_CURRENT_LIST_DIR}/nt_image_test.cmake)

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
