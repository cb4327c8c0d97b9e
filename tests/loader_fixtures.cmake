# Shared libraries and files used by the tests of the factorization library
# loader and of the library-backed basis methods.

# A library exporting only the first of the two procedures the loader test
# binds.
add_library(tolmir_loader_fixture SHARED ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/loader_fixture.c)
set_target_properties(tolmir_loader_fixture PROPERTIES
  C_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fixtures
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fixtures)

if(TARGET tests_factor)
  add_dependencies(tests_factor tolmir_loader_fixture)
  target_compile_definitions(tests_factor PRIVATE
    TOLMIR_LOADER_FIXTURE="$<TARGET_FILE:tolmir_loader_fixture>")
  if(TARGET tolmir_lusol)
    # The project's LUSOL library as built beside tolmir50, and a copy beside
    # the test program: the default library name of the BLU_LUSOL method
    # looks beside the module that holds the solver code, which for the
    # tests is the test program.
    set(tolmir_lusol_copy ${CMAKE_CURRENT_BINARY_DIR}/$<TARGET_FILE_NAME:tolmir_lusol>)
    add_custom_target(tolmir_lusol_beside_tests
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:tolmir_lusol> ${tolmir_lusol_copy}
      DEPENDS tolmir_lusol
      VERBATIM)
    add_dependencies(tests_factor tolmir_lusol_beside_tests)
    target_compile_definitions(tests_factor PRIVATE
      TOLMIR_LUSOL_LIBRARY="$<TARGET_FILE:tolmir_lusol>"
      TOLMIR_LUSOL_LIBRARY_NAME="$<TARGET_FILE_NAME:tolmir_lusol>")
  endif()
endif()
