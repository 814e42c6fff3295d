# Cross-build for 64-bit Windows with Debian's mingw-w64 (POSIX threads variant,
# which std::thread and std::mutex need). Tests run through wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-ranlib CACHE FILEPATH "")

# Libraries Debian does not ship for mingw come from scripts/windows-deps, built
# outside the checkout; it lists their prefixes in deps.cmake.
if(DEFINED ENV{CORVIND_WIN_DEPS})
  set(CORVIND_WIN_DEPS "$ENV{CORVIND_WIN_DEPS}")
else()
  set(CORVIND_WIN_DEPS "$ENV{HOME}/.cache/corvind-win-deps")
endif()
if(EXISTS "${CORVIND_WIN_DEPS}/deps.cmake")
  include("${CORVIND_WIN_DEPS}/deps.cmake")
endif()

# Only the mingw tree and those prefixes: the host's /usr/include holds glibc's
# headers, which shadow mingw's.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One executable that imports only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# ctest (and test discovery) run the .exe files through wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
