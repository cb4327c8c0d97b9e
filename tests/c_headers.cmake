# A C program that includes every public header and links the shared
# library: the exported API must stay valid C, each header must compile on
# its own, and the functions it calls must be exported.
file(GLOB tolmir_c_header_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/api/*.c)
file(GLOB tolmir_public_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/*.h)
set(tolmir_header_units "")
foreach(header ${tolmir_public_headers})
  get_filename_component(header_name ${header} NAME_WE)
  set(unit ${CMAKE_CURRENT_BINARY_DIR}/c_headers/${header_name}.c)
  # Written through configure_file so that an unchanged unit is not rebuilt.
  file(WRITE ${unit}.in
    "/* generated: ${header_name}.h compiles as C on its own */\n#include \"${header_name}.h\"\nint tolmir_c_header_${header_name}(void) { return 0; }\n")
  configure_file(${unit}.in ${unit} COPYONLY)
  list(APPEND tolmir_header_units ${unit})
endforeach()
add_executable(tests_api_headers ${tolmir_c_header_sources} ${tolmir_header_units})
set_target_properties(tests_api_headers PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(tests_api_headers PRIVATE -Wall -Wextra -pedantic-errors)
target_link_libraries(tests_api_headers PRIVATE tolmir50)
add_test(NAME api.c_headers COMMAND tests_api_headers)
set_tests_properties(api.c_headers PROPERTIES PASS_REGULAR_EXPRESSION "C headers ok")
