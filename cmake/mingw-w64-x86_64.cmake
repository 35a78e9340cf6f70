# Cross-builds the Windows x64 program with Debian's mingw-w64 compiler (posix thread model):
#   cmake -S . -B build-windows -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TRACKWATCH_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TRACKWATCH_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRACKWATCH_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TRACKWATCH_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${TRACKWATCH_MINGW_PREFIX}-dlltool)

# Look for libraries and headers in the cross sysroot only; the build host's own are for Linux.
set(CMAKE_FIND_ROOT_PATH /usr/${TRACKWATCH_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static, so the program (and the stand-in runtime) need no libstdc++, libgcc or winpthread DLL
# beside them: a user gets trackwatch.exe and openvr_api.dll and nothing else.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
