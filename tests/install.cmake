# Install check: `cmake --install` of this build into a temporary prefix,
# then the example host program, copied outside the build tree, is compiled
# against the installed headers and library with pkg-config and run (it must
# solve its problem), and built once more as a CMake project that finds the
# library with find_package(Tolmir).  A host that defines its own Error and
# Warning is built the same way with pkg-config and a run-time path: the
# installed library must still print its own warning and error and end with
# its exit status 255.  The last two programs run without LD_LIBRARY_PATH.
#
# Included by tests/CMakeLists.txt, this file adds the test; run with
# `cmake -P` by that test, it performs the check.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TOLMIR_SANITIZE)
    set(tolmir_install_check_flags "-fsanitize=address,undefined")
  else()
    set(tolmir_install_check_flags "")
  endif()
  add_test(NAME install.pkg_config_and_find_package
    COMMAND ${CMAKE_COMMAND}
      -DTOLMIR_BUILD_DIR=${PROJECT_BINARY_DIR}
      -DTOLMIR_EXAMPLE=${PROJECT_SOURCE_DIR}/examples/tolmir_example.c
      -DTOLMIR_HOSTS_DIR=${PROJECT_SOURCE_DIR}/tests/hosts
      -DTOLMIR_LIBDIR=${CMAKE_INSTALL_LIBDIR}
      -DTOLMIR_C_COMPILER=${CMAKE_C_COMPILER}
      -DTOLMIR_EXTRA_FLAGS=${tolmir_install_check_flags}
      -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(install.pkg_config_and_find_package PROPERTIES TIMEOUT 120)
  return()
endif()

# ---- Script mode -----------------------------------------------------------

function(run_step name)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name} failed (${result}):\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

# A fresh folder outside the build tree.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(tmp "$ENV{TMPDIR}")
else()
  set(tmp /tmp)
endif()
string(RANDOM LENGTH 12 tag)
set(work "${tmp}/tolmir_install_check_${tag}")
set(prefix "${work}/prefix")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/host")

run_step("cmake --install" ${CMAKE_COMMAND} --install "${TOLMIR_BUILD_DIR}" --prefix "${prefix}")
foreach(f include/tolmir/tolmir.h include/tolmir/tolmir_solver.h include/tolmir/tolmir_mcp.h
          ${TOLMIR_LIBDIR}/pkgconfig/tolmir.pc ${TOLMIR_LIBDIR}/cmake/Tolmir/TolmirConfig.cmake)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# The host program: the example, outside the build tree, no options file.
configure_file("${TOLMIR_EXAMPLE}" "${work}/host/host.c" COPYONLY)

set(ENV{PKG_CONFIG_PATH} "${prefix}/${TOLMIR_LIBDIR}/pkgconfig")
run_step("pkg-config" pkg-config --cflags --libs tolmir)
string(STRIP "${step_output}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(extra_flags UNIX_COMMAND "${TOLMIR_EXTRA_FLAGS}")
run_step("compile with pkg-config" ${TOLMIR_C_COMPILER} -std=c99 -Wall -Wextra -pedantic-errors ${extra_flags}
  "${work}/host/host.c" ${pc_flags} -lm -o "${work}/host/host")

set(ENV{LD_LIBRARY_PATH} "${prefix}/${TOLMIR_LIBDIR}")
execute_process(COMMAND "${work}/host/host" WORKING_DIRECTORY "${work}/host"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT out MATCHES "\n \\*\\* EXIT - solution found\\.\n")
  message(FATAL_ERROR "the pkg-config host did not solve its problem (${result}):\n${out}\n${err}")
endif()

# The host with functions of its own named Error, Warning and Options_Set.
foreach(f interposing_host.c line_problem.c line_problem.h)
  configure_file("${TOLMIR_HOSTS_DIR}/${f}" "${work}/host/${f}" COPYONLY)
endforeach()
# Built as the README says for a library outside the loader's search path:
# the run-time path from pkg-config's libdir, and run without
# LD_LIBRARY_PATH (as are the programs below).
run_step("pkg-config libdir" pkg-config --variable=libdir tolmir)
string(STRIP "${step_output}" pc_libdir)
run_step("compile the interposing host with pkg-config" ${TOLMIR_C_COMPILER} -std=c99 -Wall -Wextra
  ${extra_flags} "${work}/host/interposing_host.c" "${work}/host/line_problem.c" ${pc_flags}
  "-Wl,-rpath,${pc_libdir}" -lm -o "${work}/host/interposing")
unset(ENV{LD_LIBRARY_PATH})
execute_process(COMMAND "${work}/host/interposing" WORKING_DIRECTORY "${work}/host"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 255 OR out MATCHES "host:"
   OR NOT err MATCHES "  \\*\\* WARNING \\*\\*\nx\\[    1\\]: lb = "
   OR NOT err MATCHES "  \\*\\* SOLVER ERROR \\*\\*\nMCP\\(269\\): Create: problem size too large\n")
  message(FATAL_ERROR "the installed library called the host's Error or Warning (${result}):\n${out}\n${err}")
endif()

# The same program as a CMake project finding the package.
file(WRITE "${work}/consumer/CMakeLists.txt"
  "cmake_minimum_required(VERSION 3.16)\n"
  "project(TolmirConsumer C)\n"
  "find_package(Tolmir 5 REQUIRED)\n"
  "add_executable(host ${work}/host/host.c)\n"
  "target_link_libraries(host PRIVATE Tolmir::tolmir50 m)\n")
run_step("configure the find_package consumer" ${CMAKE_COMMAND} -S "${work}/consumer" -B "${work}/consumer/build"
  "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_C_COMPILER=${TOLMIR_C_COMPILER}"
  "-DCMAKE_C_FLAGS=${TOLMIR_EXTRA_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${TOLMIR_EXTRA_FLAGS}")
run_step("build the find_package consumer" ${CMAKE_COMMAND} --build "${work}/consumer/build")
execute_process(COMMAND "${work}/consumer/build/host" WORKING_DIRECTORY "${work}/host"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT out MATCHES "\n \\*\\* EXIT - solution found\\.\n")
  message(FATAL_ERROR "the find_package host did not solve its problem (${result}):\n${out}\n${err}")
endif()

file(REMOVE_RECURSE "${work}")
message(STATUS "install check passed")
