# Cross build for 32-bit Windows NT with Debian's mingw-w64 i686 toolchain
# (gcc-mingw-w64-i686, g++-mingw-w64-i686, binutils-mingw-w64-i686).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(RUZIRU_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${RUZIRU_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${RUZIRU_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${RUZIRU_MINGW_TRIPLET}-windres)
set(CMAKE_DLLTOOL ${RUZIRU_MINGW_TRIPLET}-dlltool)
set(CMAKE_OBJDUMP ${RUZIRU_MINGW_TRIPLET}-objdump)

# Headers and libraries come from the cross tree only; programs (Wine among them) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${RUZIRU_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
