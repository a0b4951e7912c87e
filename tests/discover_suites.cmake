# Writes the ctest entries of one test program (run after it is built):
# one entry per test suite, named "<area>/<Suite>.*", which runs the suite's
# tests in one process; a suite whose name matches ALONE gets one entry per
# test, "<area>/<Suite>.<Test>", so that its long tests run side by side.
# Starting a sanitized test program and checking it for leaks at its exit
# costs a fixed part of a second, more than most tests take. RESOURCE_LOCK names
# what all the program's entries hold while they run; a suite matching
# SUITE_LOCKED also holds SUITE_LOCK, so that ctest runs those one at a time and
# gives the other slots to other tests.
#   cmake -D EXECUTABLE=... -D CTEST_FILE=... -D AREA=... [-D ALONE=regex]
#         [-D RESOURCE_LOCK=name] [-D SUITE_LOCKED=regex -D SUITE_LOCK=name]
#         -P discover_suites.cmake
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}")
endif()

# Bracket arguments that no test name can close.
set(open "[==[")
set(close "]==]")

set(script "")
# The properties of an entry of the current suite (set per suite below).
macro(suite_properties)
  set(locks ${RESOURCE_LOCK})
  if(SUITE_LOCKED AND suite MATCHES "${SUITE_LOCKED}")
    list(APPEND locks ${SUITE_LOCK})
  endif()
  set(properties "LABELS ${AREA}")
  if(locks)
    string(APPEND properties " RESOURCE_LOCK \"${locks}\"")
  endif()
endmacro()

# Adds one entry running the tests FILTER selects. COST orders a first run
# (ctest starts the costliest first; later runs use the times it recorded):
# the long tests first, so that none is left alone at the end.
macro(add_entry name filter cost)
  string(APPEND script
         "add_test(${open}${AREA}/${name}${close} \"${EXECUTABLE}\" ${open}--gtest_filter=${filter}${close})\n"
         "set_tests_properties(${open}${AREA}/${name}${close} PROPERTIES ${properties} COST ${cost})\n")
endmacro()

macro(flush_suite)
  if(suite AND suite_tests GREATER 0)
    add_entry("${suite}.*" "${suite}.*" ${suite_tests})
  endif()
  set(suite_tests 0)
endmacro()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(suite_tests 0)
set(alone FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "gtest_main\\.cc" OR line STREQUAL "")
    continue()
  endif()
  # A parameter's or a type's description follows the name after '#'.
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(NOT line MATCHES "^  ")
    flush_suite()
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    suite_properties()
    set(alone FALSE)
    if(ALONE AND suite MATCHES "${ALONE}")
      set(alone TRUE)
    endif()
  else()
    string(STRIP "${line}" test)
    if(alone)
      add_entry("${suite}.${test}" "${suite}.${test}" 100)
    else()
      math(EXPR suite_tests "${suite_tests} + 1")
    endif()
  endif()
endforeach()
flush_suite()

file(WRITE "${CTEST_FILE}" "${script}")
