# The command lines of the project's scripts (scripts/*.sh and the peer
# benchmark's scripts): each one answers --help with its usage and refuses an
# unknown argument with the usage, and in both cases starts nothing
# (tests/scripts/check_usage.sh).
file(GLOB tolmir_scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scripts/*.sh)
list(APPEND tolmir_scripts ${PROJECT_SOURCE_DIR}/bench/peers/run.sh ${PROJECT_SOURCE_DIR}/bench/peers/plot.sh
  ${PROJECT_SOURCE_DIR}/bench/peers/install_peers.sh)
foreach(script ${tolmir_scripts})
  file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${script})
  add_test(NAME scripts.usage.${name}
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_usage.sh ${script})
  set_tests_properties(scripts.usage.${name} PROPERTIES TIMEOUT 60)
endforeach()
