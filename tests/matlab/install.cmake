# The installed plug-ins: `cmake --install` of the octave component into a
# fresh prefix, then tests/matlab/installed_plugins.m run by octave-cli with
# only the installed folder added to Octave's path (by the script itself,
# as a user would).  Run with cmake -P and
#   TOLMIR_BUILD_DIR    the build tree to install from
#   TOLMIR_PREFIX       the prefix to install into (emptied first)
#   TOLMIR_OCTAVE_DIR   the plug-ins' folder relative to the prefix
#   TOLMIR_OCTAVE_CLI   octave-cli
#   TOLMIR_SCRIPT       the Octave script
file(REMOVE_RECURSE ${TOLMIR_PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${TOLMIR_BUILD_DIR} --prefix ${TOLMIR_PREFIX} --component octave
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${out}\n${err}")
endif()
set(folder ${TOLMIR_PREFIX}/${TOLMIR_OCTAVE_DIR})
file(GLOB installed RELATIVE ${folder} ${folder}/*)
list(SORT installed)
if(NOT installed STREQUAL "lcptolmir.m;lcptolmir.mex;mcptolmir.m;mcptolmir.mex")
  message(FATAL_ERROR "${folder} holds \"${installed}\", not the two plug-ins with their help files")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env TOLMIR_OCTAVE_DIR=${folder}
    ${TOLMIR_OCTAVE_CLI} --no-gui --no-init-file --no-history --quiet ${TOLMIR_SCRIPT}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TOLMIR_SCRIPT} failed (${result}):\n${err}")
endif()
