# The archive of the nt build: `cmake --build --preset nt --target package` makes
# ruziru-VERSION-nt-i386.zip holding ruziru.dll, the public header, the reference and a
# SHA256SUMS of the three that `sha256sum -c SHA256SUMS` checks in the unpacked directory.
set(RUZIRU_NT_PACKAGED_HEADER include/ruziru/ruziru.h)
set(RUZIRU_NT_PACKAGED_REFERENCE doc/api.md)
set(RUZIRU_NT_SUMS ${CMAKE_BINARY_DIR}/SHA256SUMS)
add_custom_command(OUTPUT ${RUZIRU_NT_SUMS}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${RUZIRU_NT_SUMS}
    "-DFILES=ruziru.dll=$<TARGET_FILE:ruziru_dll>;${RUZIRU_NT_PACKAGED_HEADER}=${CMAKE_SOURCE_DIR}/include/ruziru/ruziru.h;${RUZIRU_NT_PACKAGED_REFERENCE}=${CMAKE_SOURCE_DIR}/docs/api.md"
    -P ${CMAKE_CURRENT_LIST_DIR}/sha256sums.cmake
  DEPENDS ruziru_dll ${CMAKE_CURRENT_LIST_DIR}/sha256sums.cmake
    ${CMAKE_SOURCE_DIR}/include/ruziru/ruziru.h ${CMAKE_SOURCE_DIR}/docs/api.md
  COMMENT "Checksums of the DLL archive's files"
  VERBATIM)
add_custom_target(ruziru_nt_sums ALL DEPENDS ${RUZIRU_NT_SUMS})

install(FILES $<TARGET_FILE:ruziru_dll> ${RUZIRU_NT_SUMS} DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/include/ruziru/ruziru.h DESTINATION include/ruziru)
install(FILES ${CMAKE_SOURCE_DIR}/docs/api.md DESTINATION doc)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ruziru)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ruziru-${PROJECT_VERSION}-nt-i386)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
