# Install check of the AMPL driver: `cmake --install` of this build into a
# temporary prefix puts tolmirampl into its bin folder, and the installed
# program runs (-v: version text, exit code 0).
#
# Included by tests/CMakeLists.txt, this file adds the test; run with
# `cmake -P` by that test, it performs the check.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET tolmirampl)
    add_test(NAME install.tolmirampl
      COMMAND ${CMAKE_COMMAND} -DTOLMIR_BUILD_DIR=${PROJECT_BINARY_DIR}
        -DTOLMIR_BINDIR=${CMAKE_INSTALL_BINDIR} -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(install.tolmirampl PROPERTIES TIMEOUT 120)
  endif()
  return()
endif()

if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(tmp "$ENV{TMPDIR}")
else()
  set(tmp /tmp)
endif()
string(RANDOM LENGTH 12 tag)
set(prefix "${tmp}/tolmirampl_install_check_${tag}")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${TOLMIR_BUILD_DIR}" --prefix "${prefix}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${out}\n${err}")
endif()
set(program "${prefix}/${TOLMIR_BINDIR}/tolmirampl")
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "not installed: ${TOLMIR_BINDIR}/tolmirampl")
endif()
execute_process(COMMAND "${program}" -v RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT out MATCHES "AMPL/Tolmir 5\\.0\\.05, driver 20210611")
  message(FATAL_ERROR "the installed tolmirampl did not run (${result}):\n${out}\n${err}")
endif()
file(REMOVE_RECURSE "${prefix}")
message(STATUS "tolmirampl install check passed")
