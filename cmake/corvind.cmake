# Shared helpers: one static library per src/ folder, one test binary per folder.
# Sources are globbed so that a new file needs no edit here; *_test.cpp files are
# the folder's tests and never part of its library.

set(CORVIND_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# corvind_library(NAME [DEPS targets...] [EXCLUDE regex])
function(corvind_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")
  if(ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(NOT srcs AND NOT ARG_SOURCES)
    return()  # a folder still being started
  endif()
  add_library(corvind_${name} STATIC ${srcs} ${ARG_SOURCES})
  target_include_directories(corvind_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(corvind_${name} PRIVATE ${CORVIND_WARNINGS})
  target_link_libraries(corvind_${name} PUBLIC ${ARG_DEPS})
endfunction()

# One gtest binary per folder: corvind_<name>_tests, run through CTest.
function(corvind_add_tests_of name)
  file(GLOB tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*_test.cpp)
  # Tests of one system's own services: *_posix_test.cpp and *_win32_test.cpp.
  if(WIN32)
    list(FILTER tests EXCLUDE REGEX "_posix_test\\.cpp$")
  else()
    list(FILTER tests EXCLUDE REGEX "_win32_test\\.cpp$")
  endif()
  if(NOT tests)
    return()
  endif()
  add_executable(corvind_${name}_tests ${tests})
  target_compile_options(corvind_${name}_tests PRIVATE ${CORVIND_WARNINGS})
  target_link_libraries(corvind_${name}_tests PRIVATE corvind_${name} corvind_world corvind_testing
                        GTest::gmock GTest::gtest_main)
  target_compile_definitions(corvind_${name}_tests PRIVATE
    CORVIND_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(corvind_${name}_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ${name} TIMEOUT 300)
endfunction()

# The real documents the tests read (version documents, packs) travel with the
# project, so a clone alone builds and passes its tests.
set(CORVIND_FIXTURES_DIR ${PROJECT_SOURCE_DIR}/tests/fixtures
    CACHE PATH "Real-world fixtures (version documents, packs)")
if(CORVIND_TESTS AND NOT EXISTS ${CORVIND_FIXTURES_DIR}/README.md)
  message(FATAL_ERROR "Test fixtures not found: ${CORVIND_FIXTURES_DIR}/README.md")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/embed.cmake)

# corvind_binary_streams(TARGET): on Windows, TARGET's standard output and error
# carry bytes as written ("\n" stays "\n"), for programs whose output tests read.
function(corvind_binary_streams target)
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/win32/binary_streams.cpp)
  endif()
endfunction()
