# The Windows cross-build's libraries (cmake/mingw-w64-x86_64.cmake is the
# toolchain). Compiled ones come from scripts/windows-deps' prefixes; header-only
# ones are Debian's, reached through a folder of links in the build tree, since
# /usr/include itself must never be on mingw's include path (glibc's headers
# would shadow mingw's).
if(NOT EXISTS "${CORVIND_WIN_DEPS}/deps.cmake")
  message(FATAL_ERROR "No Windows libraries in ${CORVIND_WIN_DEPS}: run scripts/windows-deps")
endif()

set(CORVIND_HOST_HEADERS ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${CORVIND_HOST_HEADERS})
foreach(dir nlohmann stb toml++)
  if(EXISTS /usr/include/${dir} AND NOT EXISTS ${CORVIND_HOST_HEADERS}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${CORVIND_HOST_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()
include_directories(SYSTEM ${CORVIND_HOST_HEADERS})

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${CORVIND_HOST_HEADERS})

find_package(ZLIB REQUIRED)
find_package(CURL CONFIG REQUIRED)

# Test lists are read when ctest runs, inside the prepared wine prefix, rather
# than by starting every test program under wine at build time.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# corvind_windows_app(TARGET [ICON file.ico]): a windowed program (GUI
# subsystem: no console window opens with it) carrying the project's version in
# its version resource and, when given, the icon as its first icon resource,
# the one the shell shows.
enable_language(RC)
function(corvind_windows_app target)
  cmake_parse_arguments(ARG "" "ICON" "" ${ARGN})
  set(CORVIND_ICON_LINE "")
  if(ARG_ICON)
    set(CORVIND_ICON_LINE "1 ICON \"${ARG_ICON}\"")
  endif()
  get_target_property(CORVIND_APP_NAME ${target} OUTPUT_NAME)
  if(NOT CORVIND_APP_NAME)
    set(CORVIND_APP_NAME ${target})
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  target_link_options(${target} PRIVATE -mwindows)
endfunction()
