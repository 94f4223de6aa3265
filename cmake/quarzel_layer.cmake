# quarzel_layer(NAME DIRS ... DEPS ... EXCLUDE ...): a static library of every .cpp
# below DIRS, minus the EXCLUDE regexes (for example a program's main.cpp).
# Globbing keeps each folder's CMakeLists short, so new files need no edits there.
function(quarzel_layer name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
  _quarzel_glob(sources "${ARG_DIRS}" "${ARG_EXCLUDE}")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC quarzel_options ${ARG_DEPS})
    quarzel_precompile(${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE quarzel_options ${ARG_DEPS})
  endif()
endfunction()

# quarzel_test(NAME DIRS ... DEPS ... EXCLUDE ... LABELS ... CASE_TIMEOUT s): one gtest
# executable of every .cpp in DIRS (minus the EXCLUDE regexes), one ctest test per suite.
function(quarzel_test name)
  cmake_parse_arguments(ARG "" "CASE_TIMEOUT" "DIRS;DEPS;LABELS;EXCLUDE" ${ARGN})
  _quarzel_glob(sources "${ARG_DIRS}" "${ARG_EXCLUDE}")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE quarzel_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  quarzel_precompile(${name})
  quarzel_gtest_suites(${name} LABELS ${ARG_LABELS} CASE_TIMEOUT ${ARG_CASE_TIMEOUT})
endfunction()

# quarzel_test_support(NAME SOURCES ... DEPS ...): a helper several test programs share,
# built once as a static library instead of once per program.
function(quarzel_test_support name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(TARGET ${name})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC quarzel_options ${ARG_DEPS})
  quarzel_precompile(${name})
endfunction()

function(_quarzel_glob out dirs excludes)
  set(sources "")
  foreach(dir IN LISTS dirs)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern IN LISTS excludes)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  set(${out} "${sources}" PARENT_SCOPE)
endfunction()
