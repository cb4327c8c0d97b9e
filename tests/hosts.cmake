# Host programs of the library's own tests: C programs that use only the
# exported API and link the shared library tolmir50, run as child processes
# by tests/engine/test_host_programs.cpp (which finds them in
# <build>/tests/hosts/, and the example programs in <build>/examples/).
foreach(host misuse_host interposing_host recovery_host)
  add_executable(${host} ${CMAKE_CURRENT_LIST_DIR}/hosts/${host}.c ${CMAKE_CURRENT_LIST_DIR}/hosts/line_problem.c)
  target_link_libraries(${host} PRIVATE tolmir50 m)
  set_target_properties(${host} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/hosts)
  if(TARGET tests_engine)
    add_dependencies(tests_engine ${host})
  endif()
endforeach()
if(TARGET tests_engine)
  add_dependencies(tests_engine examples)
endif()

# The options reference test runs the generator program of doc/.
if(TARGET tests_core AND TARGET tolmir_options_reference)
  add_dependencies(tests_core tolmir_options_reference)
endif()
