# Run by CTest (through TEST_INCLUDE_FILES) for each GoogleTest program: one CTest test for each few suites,
# "program:first..last", labelled with the names of its suites. A sanitized program's start costs about a CPU-second,
# more than most suites, so a test a suite would spend much of the run starting programs; a few suites a test still
# let CTest share them out over the cores. The suite list is cached next to the program and remade when the program
# or the settings change.
# In: qz_name, qz_program, qz_list_file, qz_environment, qz_modification, qz_fixtures, qz_suites_a_test, and
# qz_settings_file, the file that set them.

if(NOT EXISTS "${qz_program}")
    add_test("${qz_name}_NOT_BUILT" "${qz_name}_NOT_BUILT")
    return()
endif()

if(NOT EXISTS "${qz_list_file}" OR "${qz_program}" IS_NEWER_THAN "${qz_list_file}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${qz_list_file}"
   OR "${qz_settings_file}" IS_NEWER_THAN "${qz_list_file}")
    set(ENV{QZ_TEST} 1)
    execute_process(COMMAND "${qz_program}" --gtest_list_tests
        OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${qz_name}: listing its tests failed (${result}):\n${listing}\n${errors}")
    endif()
    # A value parameter's comment may hold a ";": only whole suite lines are read, so a split comment is ignored.
    string(REPLACE ";" "," listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
            set(suite "${CMAKE_MATCH_1}")
            list(FIND suites "${suite}" known)
            if(suite MATCHES "(^|/)DISABLED_" OR NOT known EQUAL -1)
                continue()
            endif()
            list(APPEND suites "${suite}")
        endif()
    endforeach()
    set(script "")
    set(chunk "")
    set(suites_left ${suites})
    while(suites_left)
        list(POP_FRONT suites_left suite)
        list(APPEND chunk "${suite}")
        list(LENGTH chunk in_chunk)
        if(in_chunk LESS qz_suites_a_test AND suites_left)
            continue()
        endif()
        # Named with the program too: two programs may test one class (a string type in core and physics). Each
        # suite is a label: `ctest -L qzstring` runs the tests that hold it.
        list(GET chunk 0 first)
        set(test "${qz_name}:${first}")
        if(in_chunk GREATER 1)
            list(GET chunk -1 last)
            set(test "${test}..${last}")
        endif()
        list(JOIN chunk ".*:" filter)
        string(APPEND script "add_test([==[${test}]==] [==[${qz_program}]==] [==[--gtest_filter=${filter}.*]==])\n")
        string(APPEND script "set_tests_properties([==[${test}]==] PROPERTIES LABELS [==[${chunk}]==]")
        string(APPEND script " ENVIRONMENT [==[${qz_environment}]==]")
        if(qz_suites_a_test EQUAL 1)
            string(APPEND script " COST 500")
        endif()
        if(qz_modification)
            string(APPEND script " ENVIRONMENT_MODIFICATION [==[${qz_modification}]==]")
        endif()
        if(qz_fixtures)
            string(APPEND script " FIXTURES_REQUIRED [==[${qz_fixtures}]==]")
        endif()
        string(APPEND script ")\n")
        set(chunk "")
    endwhile()
    if(suites STREQUAL "")
        message(FATAL_ERROR "${qz_name}: the program lists no test suite:\n${listing}")
    endif()
    file(WRITE "${qz_list_file}.tmp" "${script}")
    file(RENAME "${qz_list_file}.tmp" "${qz_list_file}")
endif()
include("${qz_list_file}")
