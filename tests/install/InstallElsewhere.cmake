# Installs the build in BUILD_DIR into ROOT/first, copies that prefix to ROOT/moved and removes
# the first: what the tests then run from ROOT/moved can lean neither on the prefix it was
# installed into nor on the build tree (the real build tree stays as it is, for the tests
# that run beside these).
file(REMOVE_RECURSE ${ROOT})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${ROOT}/first
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
if(NOT IS_DIRECTORY ${ROOT}/first)
  message(FATAL_ERROR "cmake --install put nothing into ${ROOT}/first")
endif()
file(COPY ${ROOT}/first/ DESTINATION ${ROOT}/moved)
file(REMOVE_RECURSE ${ROOT}/first)
