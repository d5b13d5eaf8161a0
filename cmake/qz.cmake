# Shared helpers for the per-folder libraries, tests and benchmarks.

# A library of one source folder. Its objects register types, modules and texts from
# static initialisers, so programs link it whole (see qz_link_libraries).
function(qz_add_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# Links our folder libraries whole-archive so that no self-registering object is dropped.
function(qz_link_libraries target)
    foreach(lib IN LISTS ARGN)
        target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    endforeach()
endfunction()

# The executable of a GoogleTest program: qz_add_test_program(name LIBS qzcore SOURCES a_test.cpp ...)
function(qz_add_test_program name)
    cmake_parse_arguments(ARG "" "" "LIBS;SOURCES;FIXTURES" ${ARGN})
    find_package(GTest REQUIRED)
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    # Fixtures and reference scripts are found from the tree's root: __FILE__ may be relative (ccache base_dir).
    target_compile_definitions(${name} PRIVATE QZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    qz_link_libraries(${name} ${ARG_LIBS})
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
endfunction()

# One GoogleTest program per source folder: qz_add_test(qzcore_tests LIBS qzcore SOURCES a_test.cpp ...)
# FIXTURES names CTest fixtures (such as qz_test_assets) that must run before its tests;
# ENVIRONMENT NAME=value adds one setting to the tests' environment.
function(qz_add_test name)
    cmake_parse_arguments(ARG "" "ENVIRONMENT" "LIBS;SOURCES;FIXTURES" ${ARGN})
    qz_add_test_program(${name} LIBS ${ARG_LIBS} SOURCES ${ARG_SOURCES})
    # Discovery flattens property values at ";", so the extra setting goes in as a modification of its own.
    set(extra "")
    if(ARG_ENVIRONMENT)
        string(REPLACE "=" "=set:" modification "${ARG_ENVIRONMENT}")
        set(extra ENVIRONMENT_MODIFICATION "${modification}")
    endif()
    if(ARG_FIXTURES)
        list(APPEND extra FIXTURES_REQUIRED "${ARG_FIXTURES}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "QZ_TEST=1" ${extra})
endfunction()

# A program whose suites open windows: one CTest test that runs all of them on a private X server with
# software OpenGL. System libraries keep some allocations to the end; only theirs are excused.
function(qz_add_display_test name)
    qz_add_test_program(${name} ${ARGN})
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/qztest_librarypin.cpp)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/qztest_display.sh $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT
        "QZ_TEST=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/qztest_lsan_system.supp:print_suppressions=0")
endfunction()

# Another run of a display test program under one more environment setting, limited to the suites of filter.
function(qz_add_display_test_variant name program filter setting)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/qztest_display.sh $<TARGET_FILE:${program}>
        --gtest_filter=${filter})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT
        "QZ_TEST=1;${setting};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/qztest_lsan_system.supp:print_suppressions=0")
endfunction()

function(qz_add_bench name)
    cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
    find_package(benchmark REQUIRED)
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    qz_link_libraries(${name} ${ARG_LIBS})
    target_link_libraries(${name} PRIVATE benchmark::benchmark benchmark::benchmark_main Threads::Threads)
endfunction()

find_package(Threads REQUIRED)
include(GoogleTest)
