# A library of imported functions for the AMPL driver's tests: it marks
# that it was loaded and registers nothing.
if(TARGET tests_ampl)
  add_library(tolmir_import_fixture SHARED ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/import_fixture.c)
  set_target_properties(tolmir_import_fixture PROPERTIES
    C_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fixtures)
  add_dependencies(tests_ampl tolmir_import_fixture)
  target_compile_definitions(tests_ampl PRIVATE
    TOLMIR_IMPORT_FIXTURE="$<TARGET_FILE:tolmir_import_fixture>")
endif()

# The AMPL driver program, run by the tests as AMPL runs it.
if(TARGET tests_ampl AND TARGET tolmirampl)
  add_dependencies(tests_ampl tolmirampl)
  target_compile_definitions(tests_ampl PRIVATE TOLMIRAMPL_PROGRAM="$<TARGET_FILE:tolmirampl>")
endif()
