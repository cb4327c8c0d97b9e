# Install check: `cmake --install` of this build into a temporary prefix,
# then the example host program, copied outside the build tree, is compiled
# against the installed headers and library with pkg-config and run (it must
# solve its problem), and built once more as a CMake project that finds the
# library with find_package(Tolmir).  A host that defines its own Error and
# Warning is built the same way with pkg-config and a run-time path: the
# installed library must still print its own warning and error and end with
# its exit status 255.  The last two programs run without LD_LIBRARY_PATH.
# The version is the same everywhere: pkg-config's, the CMake package's
# (requests such as 5.0.05 EXACT and 5.0 are accepted, later or other major
# versions refused), the shared library's file name and the version the
# installed library reports (Tolmir_Version, printed by the example).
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

# One version: pkg-config's is the one the installed library reports, and
# the library's file carries it too.
run_step("pkg-config --modversion" pkg-config --modversion tolmir)
string(STRIP "${step_output}" pc_version)
string(REPLACE "." "\\." pc_version_pattern "${pc_version}")
if(NOT out MATCHES "\nTolmir ${pc_version_pattern}: termination code")
  message(FATAL_ERROR "pkg-config says version ${pc_version}; the library reports another:\n${out}")
endif()
if(NOT EXISTS "${prefix}/${TOLMIR_LIBDIR}/libtolmir50.so.${pc_version}")
  file(GLOB installed_libraries "${prefix}/${TOLMIR_LIBDIR}/libtolmir50.so*")
  message(FATAL_ERROR "no libtolmir50.so.${pc_version} among ${installed_libraries}")
endif()
foreach(request --exact-version=5.0.05 --atleast-version=5.0.05 --atleast-version=5.0
                --atleast-version=5 --max-version=5.0.05)
  run_step("pkg-config ${request}" pkg-config ${request} tolmir)
endforeach()
foreach(request --atleast-version=5.0.06 --atleast-version=5.1 --exact-version=5.0.0
                --max-version=5.0.04)
  execute_process(COMMAND pkg-config ${request} tolmir RESULT_VARIABLE result)
  if(result EQUAL 0)
    message(FATAL_ERROR "pkg-config ${request} tolmir accepted version ${pc_version}")
  endif()
endforeach()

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
  "find_package(Tolmir 5.0.05 EXACT REQUIRED)\n"
  "if(NOT Tolmir_VERSION STREQUAL \"${pc_version}\")\n"
  "  message(FATAL_ERROR \"CMake package version \${Tolmir_VERSION}, pkg-config ${pc_version}\")\n"
  "endif()\n"
  "# Requests the package must accept, then requests it must refuse.\n"
  "foreach(request \"5.0.5 EXACT\" 5.0 5 5.0.04 5.0...6 5.0.05...5.0.05 5.0...<5.1)\n"
  "  separate_arguments(words UNIX_COMMAND \"\${request}\")\n"
  "  find_package(Tolmir \${words} QUIET)\n"
  "  if(NOT Tolmir_FOUND)\n"
  "    message(FATAL_ERROR \"find_package(Tolmir \${request}) refused version 5.0.05\")\n"
  "  endif()\n"
  "endforeach()\n"
  "foreach(request 5.0.06 5.1 6 4 4.9 \"5.0.04 EXACT\" \"5.0.0 EXACT\" 5.0.06...6 4...<5.0.05)\n"
  "  separate_arguments(words UNIX_COMMAND \"\${request}\")\n"
  "  find_package(Tolmir \${words} QUIET)\n"
  "  if(Tolmir_FOUND)\n"
  "    message(FATAL_ERROR \"find_package(Tolmir \${request}) accepted version 5.0.05\")\n"
  "  endif()\n"
  "endforeach()\n"
  "find_package(Tolmir 5.0 REQUIRED)\n"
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
