# quarzel_gtest_suites(TARGET [LABELS ...] [CASE_TIMEOUT seconds]): one ctest test per
# GoogleTest suite of TARGET, each running the whole suite in one process, so a suite's
# per-process set-up (the app's first scene, the generated art) is paid once per suite, not
# once per case. The suites are listed from the built program after every build, as
# gtest_discover_tests does for cases; a suite's time-out is CASE_TIMEOUT (default 60 s)
# per case, at least 300 s and at most 1800 s.
set(_quarzel_suites_script ${CMAKE_CURRENT_LIST_FILE})

if(CMAKE_SCRIPT_MODE_FILE)
  # Run after a build: TEST_EXECUTABLE, CTEST_FILE, LABELS, CASE_TIMEOUT.
  execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
    OUTPUT_VARIABLE output RESULT_VARIABLE result TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${output}")
  endif()
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(cases_${suite} 0)
    elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
    endif()
  endforeach()
  set(script "")
  foreach(suite IN LISTS suites)
    math(EXPR timeout "${CASE_TIMEOUT} * ${cases_${suite}}")
    if(timeout LESS 300)
      set(timeout 300)
    elseif(timeout GREATER 1800)
      set(timeout 1800)
    endif()
    string(APPEND script
      "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES LABELS [==[${LABELS}]==] TIMEOUT ${timeout})\n")
  endforeach()
  file(WRITE "${CTEST_FILE}" "${script}")
  return()
endif()

function(quarzel_gtest_suites target)
  cmake_parse_arguments(ARG "" "CASE_TIMEOUT" "LABELS" ${ARGN})
  if(NOT ARG_CASE_TIMEOUT)
    set(ARG_CASE_TIMEOUT 60)
  endif()
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DTEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            "-DCTEST_FILE=${ctest_file}" "-DLABELS=${ARG_LABELS}"
            "-DCASE_TIMEOUT=${ARG_CASE_TIMEOUT}" -P "${_quarzel_suites_script}"
    BYPRODUCTS "${ctest_file}"
    VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS [==[${ctest_file}]==])\n"
    "  include([==[${ctest_file}]==])\n"
    "else()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
