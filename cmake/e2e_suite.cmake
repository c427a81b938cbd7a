# End-to-end suites: a Python module of tests/e2e run with unittest, one CTest entry each, so
# that a failing or slow module is named.
#
#   morl_e2e_suite(NAME MODULE module TIMEOUT seconds [RUN_SERIAL] [ENVIRONMENT VAR=value...]
#                  [LABELS label...])
#
# The environment names the programs under test (MORL_PROGRAM for the native program,
# MORL_SCR for the Windows one) and their helpers. RUN_SERIAL: the suite drives a display, a
# pointer or a sound server that others use too, so it never runs beside another. Every suite
# has the label e2e (ctest -L e2e runs them all), and the LABELS given (wine: under Wine).
#
# The tests' labels, for running one kind: unit (no display), backend (a backend against its
# contract, on a display of the harness's own), e2e, web (the page and its renderer), wine.

# The desktop backends of this build in the order the program prefers them (Wayland where a
# compositor runs, else X11), as the suites that check what the program says of them read them.
set(MORL_DESKTOP_BACKENDS)
foreach(backend IN ITEMS wayland x11)
  if(backend IN_LIST MORL_BACKENDS)
    list(APPEND MORL_DESKTOP_BACKENDS ${backend})
  endif()
endforeach()
list(JOIN MORL_DESKTOP_BACKENDS "," MORL_DESKTOP_BACKENDS)

function(morl_e2e_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 suite "RUN_SERIAL" "MODULE;TIMEOUT" "ENVIRONMENT;LABELS")
  if(NOT suite_MODULE OR NOT suite_TIMEOUT OR suite_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "morl_e2e_suite(${name} MODULE module TIMEOUT seconds [RUN_SERIAL] [ENVIRONMENT ...] [LABELS ...])")
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME ${name}
           COMMAND ${Python3_EXECUTABLE} -m unittest -v ${suite_MODULE}
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/e2e)
  # A suite that passed with checks skipped (unittest's "OK (skipped=N)", each with its reason in
  # the log) is counted as skipped, so that the run's summary names it.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${suite_ENVIRONMENT}" TIMEOUT ${suite_TIMEOUT}
                                          SKIP_REGULAR_EXPRESSION "OK \\(skipped=[0-9]+\\)"
                                          LABELS "e2e;${suite_LABELS}")
  if(suite_RUN_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

# The test cases of an end-to-end module that hold checks (tests/e2e/list_cases.py), for a suite
# each: read from the module when the build is configured, and again when the module changes.
#
#   morl_e2e_cases(VARIABLE MODULE)
function(morl_e2e_cases variable module)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(e2e ${PROJECT_SOURCE_DIR}/tests/e2e)
  execute_process(COMMAND ${Python3_EXECUTABLE} -B ${e2e}/list_cases.py ${module} WORKING_DIRECTORY ${e2e}
                  OUTPUT_VARIABLE cases ERROR_VARIABLE why RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "the test cases of ${module} could not be listed: ${why}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${e2e}/${module}.py)
  string(REPLACE "\n" ";" cases "${cases}")
  set(${variable} ${cases} PARENT_SCOPE)
endfunction()
