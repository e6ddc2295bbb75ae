# rvk_add_gtest: one test program, its tests registered with CTest one by one.
#
#   rvk_add_gtest(NAME SOURCES src...
#                 [EMULATOR | SCRIPTED]   runs against the emulator's / the scripted manager's
#                                         libraries (linked fixtures, library path, dependencies)
#                 [APP | OWN_MAIN]        runs inside one Application (the support main), or the
#                                         sources bring their own main; else gtest's main
#                 [FORKING]               starts child processes from a threaded process: label
#                                         "forking", whose failures scripts/test retries, and
#                                         the longer time-out
#                 [FORKING_TESTS pattern...] the same for these of the program's tests only
#                                         (gtest filter patterns: Suite.*, Suite.Name)
#                 [TSAN]                  also run in the ThreadSanitizer build (label "tsan")
#                 [TSAN_SKIP pattern...]  but not these, which misuse a mutex on purpose (an
#                                         unlock by a thread that does not hold it, a holder
#                                         that ends holding it): ThreadSanitizer reports that
#                 [OFFSCREEN]             Qt's offscreen platform
#                 [NO_DISCOVER]           build only; the caller registers the tests
#                 [LIBS lib...] [DEFINES def...] [INCLUDES dir...] [DEPENDS target...]
#                 [ENV NAME=value...] [LABELS label...] [TIMEOUT seconds])
#
# Properties go on the discovered tests through an include file of their own, since
# gtest_discover_tests cannot pass list values (two variables, two labels) to them.

set(RVK_TEST_MANAGERS_DIR ${CMAKE_BINARY_DIR}/tests/managers)
set(RVK_TEST_TIMEOUT 60 CACHE STRING "Time-out of one test case, in seconds")
set(RVK_FORKING_TEST_TIMEOUT 120 CACHE STRING "Time-out of one test case that forks, in seconds")

function(rvk_add_gtest name)
  # ARGN, not PARSE_ARGV: an ENV of "A=1;B=2" is two variables.
  cmake_parse_arguments(arg
    "EMULATOR;SCRIPTED;APP;OWN_MAIN;FORKING;TSAN;OFFSCREEN;NO_DISCOVER"
    "TIMEOUT"
    "SOURCES;LIBS;DEFINES;INCLUDES;DEPENDS;ENV;LABELS;FORKING_TESTS;TSAN_SKIP" ${ARGN})
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "rvk_add_gtest(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(arg_EMULATOR AND arg_SCRIPTED)
    message(FATAL_ERROR "rvk_add_gtest(${name}): EMULATOR and SCRIPTED exclude each other")
  endif()
  if(arg_APP AND arg_OWN_MAIN)
    message(FATAL_ERROR "rvk_add_gtest(${name}): APP and OWN_MAIN exclude each other")
  endif()

  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE rvk_test_support ${arg_LIBS})
  if(arg_APP)
    target_link_libraries(${name} PRIVATE rvk_test_app)
  elseif(arg_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(arg_DEFINES)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINES})
  endif()
  if(arg_INCLUDES)
    target_include_directories(${name} PRIVATE ${arg_INCLUDES})
  endif()

  set(env ${arg_ENV})
  if(arg_EMULATOR)
    target_link_libraries(${name} PRIVATE rvk_emulator_testkit)
    add_dependencies(${name} rvk-emulator emulator_wnaspi32 emulator_siusbxp)
    list(APPEND env "LD_LIBRARY_PATH=${RVK_EMULATOR_LIB_DIR}")
  elseif(arg_SCRIPTED)
    target_link_libraries(${name} PRIVATE rvk_test_scripted)
    add_dependencies(${name} scripted_wnaspi32)
    list(APPEND env "LD_LIBRARY_PATH=${RVK_TEST_MANAGERS_DIR}/scripted")
  endif()
  if(arg_APP OR arg_OFFSCREEN)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()
  if(arg_TSAN)
    add_dependencies(rvk_tsan_tests ${name})
  endif()

  _rvk_test_labels(labels timeout "${arg_LABELS}" "${arg_TSAN}" "${arg_FORKING}" "${arg_TIMEOUT}")
  _rvk_test_labels(ignored forking_timeout "" OFF ON "${arg_TIMEOUT}")
  # For callers that register further tests of the program by hand.
  set(${name}_ENVIRONMENT "${env}" PARENT_SCOPE)
  set(${name}_LABELS "${labels}" PARENT_SCOPE)
  if(arg_NO_DISCOVER)
    return()
  endif()

  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
  # The properties file runs in CTest after the discovered tests are added. Strings, not
  # lists, are written into it: the lists' semicolons go into its bracket arguments as they are.
  _rvk_test_labels(base_labels ignored "${arg_LABELS}" OFF OFF "")
  set(forking_patterns "")
  if(arg_FORKING)
    set(forking_patterns ".*")
  elseif(arg_FORKING_TESTS)
    _rvk_test_patterns(forking_patterns ${arg_FORKING_TESTS})
  endif()
  set(skip_patterns "")
  if(arg_TSAN_SKIP)
    _rvk_test_patterns(skip_patterns ${arg_TSAN_SKIP})
  endif()
  string(CONCAT content
    "foreach(test IN LISTS ${name}_TESTS)\n"
    "  set(labels [==[${base_labels}]==])\n"
    "  set(timeout ${timeout})\n")
  if(forking_patterns)
    string(APPEND content
      "  if(test MATCHES [==[^(${forking_patterns})$]==])\n"
      "    list(APPEND labels forking)\n"
      "    set(timeout ${forking_timeout})\n"
      "  endif()\n")
  endif()
  if(arg_TSAN AND skip_patterns)
    string(APPEND content
      "  if(NOT test MATCHES [==[^(${skip_patterns})$]==])\n"
      "    list(APPEND labels tsan)\n"
      "  endif()\n")
  elseif(arg_TSAN)
    string(APPEND content "  list(APPEND labels tsan)\n")
  endif()
  string(APPEND content
    "  set_tests_properties(\${test} PROPERTIES TIMEOUT \${timeout})\n"
    "  if(labels)\n"
    "    set_tests_properties(\${test} PROPERTIES LABELS \"\${labels}\")\n"
    "  endif()\n")
  if(env)
    string(APPEND content "  set_tests_properties(\${test} PROPERTIES ENVIRONMENT [==[${env}]==])\n")
  endif()
  string(APPEND content "endforeach()\n")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# Properties for tests registered with add_test, in the helper's terms.
function(rvk_test_properties test)
  cmake_parse_arguments(arg "FORKING;TSAN" "TIMEOUT" "ENV;LABELS" ${ARGN})
  _rvk_test_labels(labels timeout "${arg_LABELS}" "${arg_TSAN}" "${arg_FORKING}" "${arg_TIMEOUT}")
  set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
  if(arg_ENV)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${arg_ENV}")
  endif()
  if(labels)
    set_tests_properties(${test} PROPERTIES LABELS "${labels}")
  endif()
endfunction()

# The labels and time-out of a test: the given labels, "tsan", "forking" with the longer
# time-out; a given time-out wins.
function(_rvk_test_labels out_labels out_timeout labels tsan forking timeout)
  if(tsan)
    list(APPEND labels tsan)
  endif()
  if(forking)
    list(APPEND labels forking)
    set(chosen ${RVK_FORKING_TEST_TIMEOUT})
  else()
    set(chosen ${RVK_TEST_TIMEOUT})
  endif()
  if(timeout)
    set(chosen ${timeout})
  endif()
  set(${out_labels} "${labels}" PARENT_SCOPE)
  set(${out_timeout} ${chosen} PARENT_SCOPE)
endfunction()

# Every program marked TSAN, for the ThreadSanitizer build to build alone.
add_custom_target(rvk_tsan_tests)

# One regular expression for gtest filter patterns (Suite.*, Suite.Name).
function(_rvk_test_patterns out)
  list(JOIN ARGN "|" patterns)
  string(REPLACE "." "\\." patterns "${patterns}")
  string(REPLACE "*" ".*" patterns "${patterns}")
  set(${out} "${patterns}" PARENT_SCOPE)
endfunction()
