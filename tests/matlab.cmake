# The MEX plug-ins' tests.
# - Every tests/matlab/test_*.m is an Octave script run by octave-cli with
#   the built plug-ins and tests/matlab/support on the path; a failed check
#   raises an error, which ends octave-cli with a nonzero status.  Each
#   script works in a folder of its own.
# - matlab.install: the plug-ins and their help files installed into a
#   fresh prefix and used from there (tests/matlab/install.cmake).
# - matlab.exports: the dynamic symbols each plug-in defines are exactly the
#   MEX entry points (this file run with `cmake -P` performs the check).
# Registered only when the plug-ins are built (not in the sanitizer build,
# not without mkoctfile); the scripts also need octave-cli.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET lcptolmir)
    set(tolmir_plugins ${TOLMIR_MEX_DIR}/lcptolmir.mex)
    if(TARGET mcptolmir)
      list(APPEND tolmir_plugins ${TOLMIR_MEX_DIR}/mcptolmir.mex)
    endif()
    string(REPLACE ";" "|" tolmir_plugins "${tolmir_plugins}")
    add_test(NAME matlab.exports
      COMMAND ${CMAKE_COMMAND} -DTOLMIR_NM=${CMAKE_NM} "-DTOLMIR_PLUGINS=${tolmir_plugins}"
        -P ${CMAKE_CURRENT_LIST_FILE})
  endif()
  if(TARGET lcptolmir AND TOLMIR_OCTAVE_CLI)
    file(GLOB tolmir_octave_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/matlab/test_*.m)
    foreach(script ${tolmir_octave_tests})
      get_filename_component(name ${script} NAME_WE)
      add_test(NAME matlab.${name}
        COMMAND ${TOLMIR_OCTAVE_CLI} --no-gui --no-init-file --no-history --quiet
          --path ${TOLMIR_MEX_DIR} --path ${CMAKE_CURRENT_SOURCE_DIR}/matlab/support ${script})
      set_tests_properties(matlab.${name} PROPERTIES TIMEOUT 120)
    endforeach()
    add_test(NAME matlab.install
      COMMAND ${CMAKE_COMMAND} -DTOLMIR_BUILD_DIR=${PROJECT_BINARY_DIR}
        -DTOLMIR_PREFIX=${CMAKE_CURRENT_BINARY_DIR}/matlab_install
        -DTOLMIR_OCTAVE_DIR=${TOLMIR_INSTALL_OCTAVEDIR} -DTOLMIR_OCTAVE_CLI=${TOLMIR_OCTAVE_CLI}
        -DTOLMIR_SCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/matlab/installed_plugins.m
        -P ${CMAKE_CURRENT_SOURCE_DIR}/matlab/install.cmake)
    set_tests_properties(matlab.install PROPERTIES TIMEOUT 120)
  endif()
  return()
endif()

# ---- Script mode: the exports check -----------------------------------------
string(REPLACE "|" ";" plugins "${TOLMIR_PLUGINS}")
foreach(plugin ${plugins})
  execute_process(COMMAND ${TOLMIR_NM} -D --defined-only ${plugin}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${plugin} (${result}): ${err}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  set(names "")
  foreach(line ${lines})
    string(REGEX REPLACE "^.* " "" name "${line}")
    list(APPEND names ${name})
  endforeach()
  list(SORT names)
  if(NOT names STREQUAL "mexFunction;mexfilerequiredapiversion")
    message(FATAL_ERROR "${plugin} defines other dynamic symbols than the MEX entry points:\n${out}")
  endif()
endforeach()
message(STATUS "exports check passed")
