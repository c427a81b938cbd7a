# End-to-end suites: a Python module of tests/e2e run with unittest, one CTest entry each, so
# that a failing or slow module is named.
#
#   morl_e2e_suite(NAME MODULE module TIMEOUT seconds [RUN_SERIAL] [ENVIRONMENT VAR=value...])
#
# The environment names the programs under test (MORL_PROGRAM for the native program,
# MORL_SCR for the Windows one) and their helpers. RUN_SERIAL: the suite drives a display, a
# pointer or a sound server that others use too, so it never runs beside another.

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
  cmake_parse_arguments(PARSE_ARGV 1 suite "RUN_SERIAL" "MODULE;TIMEOUT" "ENVIRONMENT")
  if(NOT suite_MODULE OR NOT suite_TIMEOUT OR suite_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "morl_e2e_suite(${name} MODULE module TIMEOUT seconds [RUN_SERIAL] [ENVIRONMENT ...])")
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME ${name}
           COMMAND ${Python3_EXECUTABLE} -m unittest -v ${suite_MODULE}
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/e2e)
  # A suite that passed with checks skipped (unittest's "OK (skipped=N)", each with its reason in
  # the log) is counted as skipped, so that the run's summary names it.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${suite_ENVIRONMENT}" TIMEOUT ${suite_TIMEOUT}
                                          SKIP_REGULAR_EXPRESSION "OK \\(skipped=[0-9]+\\)")
  if(suite_RUN_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
