# Shared part of the MinGW-w64 toolchain files; the including file sets
# TALLYRA_MINGW_TRIPLE (x86_64-w64-mingw32 or i686-w64-mingw32) first.
#
# The -posix variant of gcc/g++ is the one whose C++ library has std::thread
# and std::mutex. Executables are linked with a static runtime, so they need
# no MinGW DLLs beside them, under Wine or on a POS computer.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1) # Windows 7 and later

set(CMAKE_C_COMPILER ${TALLYRA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALLYRA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TALLYRA_MINGW_TRIPLE}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TALLYRA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The whole console (TALLYRA_WINDOWS_SDK: the folder scripts/windows-sdk.sh
# built, with Qt, libsodium and libmspack for Windows) links against Qt's DLLs
# and shares their C++ runtime DLLs, which its package carries; the programs
# of the Qt-free layer link the runtime in.
if(TALLYRA_WINDOWS_SDK)
  list(APPEND CMAKE_FIND_ROOT_PATH "${TALLYRA_WINDOWS_SDK}")
  set(ENV{PKG_CONFIG_LIBDIR} "${TALLYRA_WINDOWS_SDK}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  # The SDK's libsodium is a static library: no DLL import declarations.
  set(CMAKE_C_FLAGS_INIT "-DSODIUM_STATIC")
  set(CMAKE_CXX_FLAGS_INIT "-DSODIUM_STATIC")
else()
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endif()

# Test programs run under Wine through this wrapper (see the script).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh")
