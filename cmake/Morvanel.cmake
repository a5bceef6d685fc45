# Shared build helpers: module folders found on disk, tests named by their folder.
include(GoogleTest)

# Adds DIR when it carries a CMakeLists.txt of its own, otherwise every direct subfolder of it
# that does, so a new module needs no edit outside its own folder.
function(morvanel_add_subdirectories dir)
  set(base ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(EXISTS ${base}/CMakeLists.txt)
    add_subdirectory(${base} ${CMAKE_CURRENT_BINARY_DIR}/${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true ${base}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${child})
      add_subdirectory(${child} ${CMAKE_CURRENT_BINARY_DIR}/${rel})
    endif()
  endforeach()
endfunction()

# morvanel_module(NAME target [SOURCES ...] [LIBS ...])
# A module library built from the listed sources (or, when none are listed, every .cpp and .h
# of the folder) carrying the project options. Modules are shared libraries: a control library
# and the program hosting it use the same platform and common modules, and a process must hold
# one copy of each (two copies of a module's state disagree, and the sanitizers refuse them).
function(morvanel_module)
  cmake_parse_arguments(M "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT M_SOURCES)
    file(GLOB M_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_library(${M_NAME} SHARED ${M_SOURCES})
  target_link_libraries(${M_NAME} PUBLIC project_options ${M_LIBS})
  set_property(GLOBAL APPEND PROPERTY MORVANEL_MODULES ${M_NAME})
  morvanel_install_library(${M_NAME})
endfunction()

# morvanel_control_library(NAME name [SOURCES ...] LIBS ...)
# lib<name>.so, a control library: everything hidden but what carries MORVANEL_CONTROL_EXPORT
# (its control classes and what hosts reach of them) and the four registration exports.
# The modules it uses stay in their own shared libraries, shared with its host.
# HOST_HEADERS: headers of the tree (from its root) a host uses beside the control's own,
# installed with them.
function(morvanel_control_library)
  cmake_parse_arguments(C "" "NAME" "SOURCES;LIBS;HOST_HEADERS" ${ARGN})
  if(NOT C_SOURCES)
    file(GLOB C_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_library(${C_NAME} SHARED ${C_SOURCES})
  set_target_properties(${C_NAME} PROPERTIES OUTPUT_NAME ${C_NAME} CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${C_NAME} PUBLIC project_options ${C_LIBS})
  morvanel_install_library(${C_NAME})
  morvanel_install_public_headers(${C_HOST_HEADERS})
endfunction()

# An installed library finds the libraries it needs beside itself, wherever the installation is.
function(morvanel_install_library target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target} LIBRARY)
endfunction()

# What a host compiles against: the headers of the calling folder that mark what they show
# hosts (MORVANEL_CONTROL_EXPORT), and every header of the tree they include in turn, installed
# under include/morvanel/ in the folders they have in the tree, so their own #include lines
# hold there. An edit of one of them configures again, so the set follows its includes. The
# arguments name further headers (from the tree's root) to install the same way.
function(morvanel_install_public_headers)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(pending)
  foreach(header ${headers})
    file(STRINGS ${header} marks REGEX "MORVANEL_CONTROL_EXPORT")
    if(marks)
      list(APPEND pending ${header})
    endif()
  endforeach()
  foreach(header ${ARGN})
    list(APPEND pending ${CMAKE_SOURCE_DIR}/${header})
  endforeach()
  set(public)
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST public)
      continue()
    endif()
    list(APPEND public ${header})
    file(STRINGS ${header} include_lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${include_lines})
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
      if(EXISTS ${CMAKE_SOURCE_DIR}/${included})
        list(APPEND pending ${CMAKE_SOURCE_DIR}/${included})
      endif()
    endforeach()
  endwhile()
  foreach(header ${public})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${header})
    cmake_path(GET relative PARENT_PATH folder)
    install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/morvanel/${folder})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  endforeach()
endfunction()

# The platform_* and common_* modules defined so far: what a program links by default.
function(morvanel_shared_modules out)
  get_property(modules GLOBAL PROPERTY MORVANEL_MODULES)
  list(FILTER modules INCLUDE REGEX "^(platform|common)_")
  set(${out} ${modules} PARENT_SCOPE)
endfunction()

# Tests that decode, scale, parse or serve what comes from outside carry the label "memory":
# CI runs them under the sanitizers too, and the target memory_tests builds just them.
add_custom_target(memory_tests)
function(morvanel_memory_test target)
  add_dependencies(memory_tests ${target})
endfunction()

# How long a test may run before CTest ends it as hung, so a hang fails in a minute rather
# than holding the run; a test that needs longer on a loaded machine asks for it (TIMEOUT).
set(MORVANEL_TEST_TIMEOUT 60)

# morvanel_tests(NAME exe PREFIX studio. LABEL unit|integration SOURCES ... LIBS ... [TIMEOUT s]
#                [ENVIRONMENT VAR=value ...] [MEMORY])
# One GoogleTest executable whose cases reach CTest as PREFIX + Suite.Case, run offscreen
# with the settings store in a folder of its own; MEMORY labels them "memory" as well.
function(morvanel_tests)
  cmake_parse_arguments(T "MEMORY" "NAME;PREFIX;LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT T_SOURCES)
    file(GLOB T_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${MORVANEL_TEST_TIMEOUT})
  endif()
  set(environment QT_QPA_PLATFORM=offscreen ${T_ENVIRONMENT})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE morvanel_test_support ${T_LIBS})
  gtest_discover_tests(${T_NAME}
    TEST_PREFIX ${T_PREFIX}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
               ENVIRONMENT "${environment}")
  if(T_MEMORY)
    # A second label cannot pass through discovery whole: it is given to the discovered cases
    # once CTest has read them.
    set(memory_labels ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_memory_labels.cmake)
    file(WRITE ${memory_labels}
         "foreach(test IN LISTS ${T_NAME}_TESTS)\n"
         "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${T_LABEL};memory\")\n"
         "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${memory_labels})
    morvanel_memory_test(${T_NAME})
  endif()
endfunction()

# morvanel_fuzzer(NAME name PREFIX prefix SOURCES ... LIBS ... [UNDER_TEST module ...] CORPUS dir)
# SOURCES define LLVMFuzzerTestOneInput. Always builds name_replay, a CTest test that feeds
# every file of CORPUS through it (so the kept corpus guards against regressions in every
# build, and under the sanitizers in CI: label "memory"); with MORVANEL_FUZZ=ON under clang
# also builds the libFuzzer binary name_fuzzer.
# UNDER_TEST names the modules the target exercises: the replay links them, the libFuzzer
# binary compiles their sources itself, so its coverage and sanitizers see that code (it links
# the modules too, for what they link; its own definitions come first).
function(morvanel_fuzzer)
  cmake_parse_arguments(F "" "NAME;PREFIX;CORPUS" "SOURCES;LIBS;UNDER_TEST" ${ARGN})
  add_executable(${F_NAME}_replay ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
  set_target_properties(${F_NAME}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${F_NAME}_replay PRIVATE project_options ${F_LIBS} ${F_UNDER_TEST})
  add_test(NAME ${F_PREFIX}fuzz_corpus COMMAND ${F_NAME}_replay ${F_CORPUS})
  set_tests_properties(${F_PREFIX}fuzz_corpus PROPERTIES LABELS "unit;memory" TIMEOUT ${MORVANEL_TEST_TIMEOUT}
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  morvanel_memory_test(${F_NAME}_replay)
  if(MORVANEL_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(module_sources)
    foreach(module ${F_UNDER_TEST})
      get_target_property(sources ${module} SOURCES)
      get_target_property(folder ${module} SOURCE_DIR)
      foreach(source ${sources})
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
        list(APPEND module_sources ${source})
      endforeach()
    endforeach()
    add_executable(${F_NAME}_fuzzer ${F_SOURCES} ${module_sources})
    set_target_properties(${F_NAME}_fuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    target_compile_options(${F_NAME}_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${F_NAME}_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${F_NAME}_fuzzer PRIVATE project_options ${F_LIBS} ${F_UNDER_TEST})
    foreach(module ${F_UNDER_TEST})
      target_compile_definitions(${F_NAME}_fuzzer PRIVATE $<TARGET_PROPERTY:${module},COMPILE_DEFINITIONS>)
    endforeach()
  endif()
endfunction()
