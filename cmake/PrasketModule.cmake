# prasket_module(<name> [LINKS ...]): one static library per subsystem folder, made of every
# .cpp in that folder, so that adding a file needs no edit here.
function(prasket_module name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}/src")
  endif()
  if(ARG_LINKS)
    if(sources)
      target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    else()
      target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    endif()
  endif()
endfunction()

# Seconds a test may run; the sanitizer trees give their slower programs more.
set(PRASKET_TEST_TIMEOUT 300 CACHE STRING "Time limit of each test, in seconds")

# prasket_test(<name> LINKS ... [LABELS ...] [RESOURCE_LOCK ...]): one GoogleTest program per
# test folder, every .cpp in it; tests that share a RESOURCE_LOCK never run at the same time.
function(prasket_test name)
  # EXCLUDE: suites (GoogleTest patterns, e.g. "Suite.*") that the program holds but that CTest runs
  # as tests of their own (add_test), so that they are not listed twice.
  cmake_parse_arguments(ARG "" "" "LINKS;LABELS;RESOURCE_LOCK;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} prasket_testsupport GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    PRASKET_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
    PRASKET_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set(properties TIMEOUT ${PRASKET_TEST_TIMEOUT})
  if(ARG_LABELS)
    # The properties reach the tests as one flat list of names and values: a second label would
    # be read as a property name and swallow the ones after it (the resource lock among them).
    list(LENGTH ARG_LABELS labelCount)
    if(labelCount GREATER 1)
      message(FATAL_ERROR "prasket_test(${name}): give one label")
    endif()
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
  set(filter "")
  if(ARG_EXCLUDE)
    list(JOIN ARG_EXCLUDE ":" excluded)
    set(filter TEST_FILTER "-${excluded}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 ${filter} PROPERTIES ${properties})
endfunction()
