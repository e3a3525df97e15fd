# The Debian package of a native build: `cmake --build --preset default --target package` makes
# ruziru_VERSION_ARCH.deb of everything the build installs (the tool, the libraries static and
# shared, the headers, the pkg-config and CMake files, the man page) with the docs and the
# example driver under share/doc/ruziru/. Its dependencies are what the tool and libruziru.so
# link (found by dpkg-shlibdeps) and what the installed pkg-config and CMake files need to find
# the board's libxcvt, so that apt installs them with it.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/api.md
  ${CMAKE_SOURCE_DIR}/docs/performance.md ${CMAKE_SOURCE_DIR}/docs/qemu.md
  ${CMAKE_SOURCE_DIR}/docs/robustness.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/examples/driver.c ${CMAKE_SOURCE_DIR}/examples/CMakeLists.txt
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ruziru)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ruziru maintainers <maintainers@users.noreply.c-seed-7b603045.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "display-timing library of one graphics board, its virtual board and the ruziru tool")
set(CPACK_PACKAGE_DESCRIPTION
  "The ruziru library (static, and shared with the one entry RUZIRU2), the virtual board that
stands in for the hardware with its C interface, the headers, pkg-config and CMake files for
building a display driver against them, and the ruziru command, which plays the display driver
on the virtual board and reports what the hardware and the monitor end up with.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The tool and the shared library without their debug information (the archives keep theirs).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the board's pkg-config module and CMake package look up; the shared libraries come from
# dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxcvt-dev, pkg-config")
# libruziru.so's shlibs file and the ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
