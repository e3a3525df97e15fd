# Installation: the public header, the library (static, and shared with RUZIRU2 as its only
# export), the virtual board with its headers, the tool, a CMake package and pkg-config files.
include(CMakePackageConfigHelpers)

set(RUZIRU_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ruziru)
set(RUZIRU_BOARD_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/ruziru-board)

# ---- the shared library -----------------------------------------------------------------------
# The same objects as the archive. The platform functions stay undefined: whoever loads the
# library (a display driver, or a program linked with the virtual board) defines them. The
# compiler's helpers (64-bit division on i386) are linked in and kept private.
set(RUZIRU_EXPORTS_MAP ${CMAKE_CURRENT_LIST_DIR}/ruziru_exports.map)
# Before 1.0 a minor version may change the records exchanged with the display driver.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(RUZIRU_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
else()
  set(RUZIRU_SOVERSION ${PROJECT_VERSION_MAJOR})
endif()
add_library(ruziru_shared SHARED $<TARGET_OBJECTS:ruziru_objects>)
target_include_directories(ruziru_shared PUBLIC
  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_link_options(ruziru_shared PRIVATE
  "LINKER:--version-script=${RUZIRU_EXPORTS_MAP}" "LINKER:--as-needed" -static-libgcc)
set_target_properties(ruziru_shared PROPERTIES
  OUTPUT_NAME ruziru
  VERSION ${PROJECT_VERSION}
  SOVERSION ${RUZIRU_SOVERSION}
  EXPORT_NAME shared
  LINK_DEPENDS ${RUZIRU_EXPORTS_MAP})

# ---- usage requirements of the installed board ------------------------------------------------
# Its headers include each other as "board/x.h" from their own directory.
target_include_directories(ruziru_board INTERFACE $<INSTALL_INTERFACE:${RUZIRU_BOARD_INCLUDEDIR}>)
target_compile_features(ruziru_board INTERFACE cxx_std_20)
# The library reaches the board only through the platform functions, so the binding's three
# archive members are linked whichever order a program names the library and the board in;
# a member whose functions the program defines itself is not.
target_link_options(ruziru_board_platform INTERFACE "LINKER:--undefined=PortRead8"
  "LINKER:--undefined=EngDeviceIoControl" "LINKER:--undefined=EngMultiByteToUnicodeN")
set_target_properties(ruziru_board PROPERTIES EXPORT_NAME board)
set_target_properties(ruziru_board_platform PROPERTIES EXPORT_NAME board_platform)
# The board's file layer, installed beside it: its headers are included as "files/x.h".
target_include_directories(ruziru_files INTERFACE $<INSTALL_INTERFACE:${RUZIRU_BOARD_INCLUDEDIR}>)
set_target_properties(ruziru_files PROPERTIES EXPORT_NAME files)

add_library(ruziru::ruziru ALIAS ruziru)
add_library(ruziru::shared ALIAS ruziru_shared)
add_library(ruziru::board ALIAS ruziru_board)

# ---- files --------------------------------------------------------------------------------
install(TARGETS ruziru ruziru_shared ruziru_board ruziru_board_platform ruziru_files
  EXPORT ruziruTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS ruziru_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/ruziru/ruziru.h ${CMAKE_SOURCE_DIR}/include/ruziru/platform.h
  ${CMAKE_SOURCE_DIR}/include/ruziru/board.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ruziru)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/board/ DESTINATION ${RUZIRU_BOARD_INCLUDEDIR}/board
  FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/files/ DESTINATION ${RUZIRU_BOARD_INCLUDEDIR}/files
  FILES_MATCHING PATTERN "*.h")

# ---- CMake package ----------------------------------------------------------------------------
if(XCVT_FOUND)
  set(RUZIRU_BOARD_USES_XCVT TRUE)
else()
  set(RUZIRU_BOARD_USES_XCVT FALSE)
endif()
install(EXPORT ruziruTargets NAMESPACE ruziru:: DESTINATION ${RUZIRU_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ruziruConfig.cmake.in
  ${CMAKE_BINARY_DIR}/packaging/ruziruConfig.cmake INSTALL_DESTINATION ${RUZIRU_PACKAGE_DIR})
# Compatible as the shared library's soname is.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/ruziruConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/ruziruConfig.cmake
  ${CMAKE_BINARY_DIR}/packaging/ruziruConfigVersion.cmake DESTINATION ${RUZIRU_PACKAGE_DIR})

# ---- pkg-config -------------------------------------------------------------------------------
# Paths relative to the .pc file's own directory, so that an installed tree can be moved (and
# `cmake --install --prefix` gets it right); absolute directories are taken as given.
set(RUZIRU_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(RUZIRU_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH RUZIRU_PC_UP /root/${RUZIRU_PC_DIR} /root)
  string(REGEX REPLACE "/$" "" RUZIRU_PC_UP "${RUZIRU_PC_UP}")
  set(RUZIRU_PC_PREFIX "\${pcfiledir}/${RUZIRU_PC_UP}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(RUZIRU_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(RUZIRU_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
if(RUZIRU_BOARD_USES_XCVT)
  set(RUZIRU_PC_BOARD_REQUIRES libxcvt)
else()
  set(RUZIRU_PC_BOARD_REQUIRES "")
endif()
foreach(pc ruziru ruziru-board)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${CMAKE_BINARY_DIR}/packaging/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${pc}.pc DESTINATION ${RUZIRU_PC_DIR})
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/package_deb.cmake)

# ---- tests ------------------------------------------------------------------------------------
# They install the build into a scratch prefix and build tests/consumer against it, the way a
# driver project would; they need the build done (`cmake --build`) before ctest runs.
if(RUZIRU_BUILD_TESTS)
  set(RUZIRU_PACKAGING_WORK ${CMAKE_BINARY_DIR}/packaging/test)
  # Building the tests builds everything that gets installed.
  add_dependencies(ruziru_tests ruziru_shared)
  if(TARGET ruziru_man)
    add_dependencies(ruziru_tests ruziru_man)
  endif()
  set(RUZIRU_PACKAGING_PREFIX ${RUZIRU_PACKAGING_WORK}/prefix)

  # The consumer is compiled and linked like this build (architecture, sanitizers).
  get_directory_property(RUZIRU_DIR_COMPILE_OPTIONS DIRECTORY ${CMAKE_SOURCE_DIR} COMPILE_OPTIONS)
  get_directory_property(RUZIRU_DIR_LINK_OPTIONS DIRECTORY ${CMAKE_SOURCE_DIR} LINK_OPTIONS)
  list(JOIN RUZIRU_DIR_COMPILE_OPTIONS " " RUZIRU_CONSUMER_COMPILE_OPTIONS)
  list(JOIN RUZIRU_DIR_LINK_OPTIONS " " RUZIRU_CONSUMER_LINK_OPTIONS)
  set(RUZIRU_CONSUMER_SETTINGS ${RUZIRU_PACKAGING_WORK}/consumer_settings.cmake)
  file(CONFIGURE OUTPUT ${RUZIRU_CONSUMER_SETTINGS} @ONLY CONTENT [[
set(CMAKE_BUILD_TYPE "@CMAKE_BUILD_TYPE@" CACHE STRING "")
set(CMAKE_C_COMPILER "@CMAKE_C_COMPILER@" CACHE FILEPATH "")
set(CMAKE_CXX_COMPILER "@CMAKE_CXX_COMPILER@" CACHE FILEPATH "")
set(CMAKE_MAKE_PROGRAM "@CMAKE_MAKE_PROGRAM@" CACHE FILEPATH "")
set(CMAKE_C_FLAGS "@CMAKE_C_FLAGS@ @RUZIRU_CONSUMER_COMPILE_OPTIONS@" CACHE STRING "")
set(CMAKE_CXX_FLAGS "@CMAKE_CXX_FLAGS@ @RUZIRU_CONSUMER_COMPILE_OPTIONS@" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "@CMAKE_EXE_LINKER_FLAGS@ @RUZIRU_CONSUMER_LINK_OPTIONS@" CACHE STRING "")
set(CMAKE_LIBRARY_ARCHITECTURE "@CMAKE_LIBRARY_ARCHITECTURE@" CACHE STRING "")
set(CMAKE_IGNORE_PREFIX_PATH "@CMAKE_IGNORE_PREFIX_PATH@" CACHE STRING "")
set(CMAKE_PREFIX_PATH "@RUZIRU_PACKAGING_PREFIX@" CACHE PATH "")
]])
  set(RUZIRU_PACKAGING_ENV "")
  if(DEFINED ENV{PKG_CONFIG_LIBDIR})
    set(RUZIRU_PACKAGING_ENV "PKG_CONFIG_LIBDIR=$ENV{PKG_CONFIG_LIBDIR}")
  endif()

  add_test(NAME packaging.install COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPREFIX=${RUZIRU_PACKAGING_PREFIX}
    -DMAN_PAGE=${RUZIRU_INSTALLED_MAN_PAGE}
    -P ${CMAKE_CURRENT_LIST_DIR}/packaging_install_test.cmake)
  set_tests_properties(packaging.install PROPERTIES FIXTURES_SETUP ruziru_installed)

  # A project built against the installed tree: its name, its source, how it links, its programs.
  function(ruziru_consumer_test name source variable link programs)
    add_test(NAME packaging.${name} COMMAND ${CMAKE_COMMAND}
      -DLINK=${link} -DLINK_VARIABLE=${variable} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/${source}
      -DBINARY_DIR=${RUZIRU_PACKAGING_WORK}/${name} "-DPROGRAMS=${programs}"
      -DSETTINGS=${RUZIRU_CONSUMER_SETTINGS} -DGENERATOR=${CMAKE_GENERATOR}
      -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/packaging_consumer_test.cmake)
    set_tests_properties(packaging.${name} PROPERTIES
      FIXTURES_REQUIRED ruziru_installed ENVIRONMENT "${RUZIRU_PACKAGING_ENV}" TIMEOUT 300)
  endfunction()
  foreach(link static shared pkgconfig)
    ruziru_consumer_test(consumer.${link} tests/consumer RUZIRU_CONSUMER_LINK ${link}
      "ruziru_consumer;ruziru_own_platform;ruziru_own_miniport")
  endforeach()
  foreach(link cmake pkgconfig)
    ruziru_consumer_test(example.${link} examples RUZIRU_EXAMPLE_LINK ${link} ruziru-driver)
  endforeach()

  # Every installed header compiles alone, with the compilers and flags of this build.
  add_test(NAME packaging.headers COMMAND ${CMAKE_COMMAND}
    -DPREFIX=${RUZIRU_PACKAGING_PREFIX} -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
    -DCC=${CMAKE_C_COMPILER} -DCXX=${CMAKE_CXX_COMPILER}
    "-DFLAGS=${CMAKE_CXX_FLAGS} ${RUZIRU_CONSUMER_COMPILE_OPTIONS}"
    -DWORK=${RUZIRU_PACKAGING_WORK}/headers
    -P ${CMAKE_CURRENT_LIST_DIR}/packaging_headers_test.cmake)
  set_tests_properties(packaging.headers PROPERTIES FIXTURES_REQUIRED ruziru_installed)

  add_test(NAME packaging.exports COMMAND ${CMAKE_COMMAND}
    -DLIBRARY=$<TARGET_FILE:ruziru_shared> -DNM=${CMAKE_NM}
    -P ${CMAKE_CURRENT_LIST_DIR}/packaging_exports_test.cmake)
endif()
