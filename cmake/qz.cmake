# Shared helpers for the per-folder libraries, tests and benchmarks.

# A library of one source folder. Its objects register types, modules and texts from
# static initialisers, so programs link it whole (see qz_link_libraries).
function(qz_add_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    # Files of one folder share most of their headers: compiled in batches, each header is parsed and each
    # template instantiated once a batch instead of once a file. So a file-local name (anonymous namespace, static,
    # macro) is unique within its library, and a test file's within its test program: batches shift as files come.
    # The sanitizer tree runs every test through the libraries: at -O1 they run two to three times as fast, for a
    # tenth more compile time (the test files stay at -O0, where -O1 would cost more than twice the time).
    if(QZ_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
        target_compile_options(${name} PRIVATE -O1)
    endif()
    if(QZ_UNITY_LIBS)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QZ_UNITY_LIBS_BATCH})
        target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
endfunction()

# States the folder libraries that lib's code calls. A plain target_link_libraries between them would put a library
# on a program's line twice once the program names it too (whole-archive twice defines every symbol twice), so the
# uses are kept as a property that qz_link_libraries follows.
function(qz_library_uses lib)
    set_property(TARGET ${lib} APPEND PROPERTY QZ_USES ${ARGN})
    add_dependencies(${lib} ${ARGN})
endfunction()

# Links our folder libraries whole-archive so that no self-registering object is dropped, with every library they
# use in turn, each once however often the target names it.
function(qz_link_libraries target)
    get_property(linked TARGET ${target} PROPERTY QZ_LINKED)
    set(pending ${ARGN})
    while(pending)
        list(POP_FRONT pending lib)
        if(lib IN_LIST linked)
            continue()
        endif()
        list(APPEND linked ${lib})
        target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
        # A library defined further on (a tool's) has stated no uses yet; the src/ libraries all come first.
        if(TARGET ${lib})
            get_property(uses TARGET ${lib} PROPERTY QZ_USES)
            list(APPEND pending ${uses})
        endif()
    endwhile()
    set_property(TARGET ${target} PROPERTY QZ_LINKED ${linked})
endfunction()

# The executable of a GoogleTest program: qz_add_test_program(name LIBS qzcore SOURCES a_test.cpp ...)
# The test files compile as the object library name_files (per-program definitions go there). The program links
# them after the libraries, from an archive of their own: where both define an inline function, the library's
# copy is the one linked, compiled as the library is.
function(qz_add_test_program name)
    cmake_parse_arguments(ARG "" "" "LIBS;SOURCES;FIXTURES" ${ARGN})
    find_package(GTest REQUIRED)
    set(files ${name}_files)
    add_library(${files} OBJECT ${ARG_SOURCES})
    # Test files share most of their headers and all of GoogleTest's templates: compiled in batches, each is
    # parsed and instantiated once a batch instead of once a file.
    if(QZ_UNITY_TESTS)
        set_target_properties(${files} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QZ_UNITY_TESTS_BATCH})
        # A fixture in an anonymous namespace is fine in its own file; gcc warns once the file is included.
        target_compile_options(${files} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
    # Without batches every test file compiles on its own; GoogleTest, which each includes first and which is most
    # of what each parses, then comes precompiled.
    if(QZ_PCH_TESTS AND NOT QZ_UNITY_TESTS)
        target_precompile_headers(${files} PRIVATE <gtest/gtest.h>)
        # ccache caches a file built against a precompiled header only when told the header's macros and time
        # stamps may differ, and when the header reaches it through the preprocessor.
        if(QZ_CCACHE)
            set_target_properties(${files} PROPERTIES CXX_COMPILER_LAUNCHER
                "env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${QZ_CCACHE}")
            target_compile_options(${files} PRIVATE -fpch-preprocess)
        endif()
    endif()
    # A sanitizer's report names a test's own functions by their symbols; the lines that matter are the libraries'.
    # Without line tables the test files build a tenth faster.
    if(QZ_LINE_TABLES)
        target_compile_options(${files} PRIVATE -g0)
    endif()
    # The sanitizers check the libraries, which every test runs through; instrumenting the test files' own code
    # too doubles their compile time. The program still runs under the sanitizers' runtime (leaks, bad frees).
    if(QZ_SANITIZE AND NOT QZ_SANITIZE_TEST_FILES)
        target_compile_options(${files} PRIVATE -fno-sanitize=all)
        target_compile_definitions(${files} PRIVATE QZ_SANITIZER_RUNTIME=1)
    endif()
    target_include_directories(${files} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    # Fixtures and reference scripts are found from the tree's root: __FILE__ may be relative (ccache base_dir).
    target_compile_definitions(${files} PRIVATE QZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

    # The archive has no link dependencies of its own, so the link line keeps it where it is named: last.
    add_library(${name}_archive STATIC $<TARGET_OBJECTS:${files}>)
    set_target_properties(${name}_archive PROPERTIES LINKER_LANGUAGE CXX)
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_program.cpp
         CONTENT "// The test files come from ${name}_archive, after the libraries (cmake/qz.cmake).\n")
    add_executable(${name} ${CMAKE_CURRENT_BINARY_DIR}/${name}_program.cpp)
    qz_link_libraries(${name} ${ARG_LIBS})
    target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_archive>" GTest::gtest GTest::gmock
                          GTest::gtest_main Threads::Threads)
    # The files see what the program links: every library's headers and settings, GoogleTest's too. An object
    # library that nothing links adds nothing to a link line.
    get_property(linked TARGET ${name} PROPERTY QZ_LINKED)
    target_link_libraries(${files} PRIVATE ${linked} GTest::gtest GTest::gmock Threads::Threads)
endfunction()

# One GoogleTest program per source folder: qz_add_test(qzcore_tests LIBS qzcore SOURCES a_test.cpp ...)
# CTest runs it once a suite (cmake/qz_suites.cmake lists them when CTest starts).
# FIXTURES names CTest fixtures (such as qz_test_assets) that must run before its tests;
# ENVIRONMENT NAME=value adds one setting to the tests' environment;
# SUITES_A_TEST n (8 unless given) for programs whose suites each take long: 1 lets CTest run them side by side,
# and starts them first.
function(qz_add_test name)
    cmake_parse_arguments(ARG "" "ENVIRONMENT;SUITES_A_TEST" "LIBS;SOURCES;FIXTURES" ${ARGN})
    if(NOT ARG_SUITES_A_TEST)
        set(ARG_SUITES_A_TEST 8)
    endif()
    qz_add_test_program(${name} LIBS ${ARG_LIBS} SOURCES ${ARG_SOURCES})
    set(modification "")
    if(ARG_ENVIRONMENT)
        string(REPLACE "=" "=set:" modification "${ARG_ENVIRONMENT}")
    endif()
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(qz_name [==[${name}]==])
set(qz_program [==[$<TARGET_FILE:${name}>]==])
set(qz_list_file [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(qz_environment [==[QZ_TEST=1]==])
set(qz_modification [==[${modification}]==])
set(qz_fixtures [==[${ARG_FIXTURES}]==])
set(qz_suites_a_test [==[${ARG_SUITES_A_TEST}]==])
set(qz_settings_file [==[${include_file}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/qz_suites.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# A program whose suites open windows: one CTest test that runs all of them on a private X server with
# software OpenGL. System libraries keep some allocations to the end; only theirs are excused. These are the
# longest tests, so CTest starts them first (COST) even without timings from an earlier run.
# FILTER (optional) limits this run to some suites, so that a long one can run beside it as a variant.
function(qz_add_display_test name)
    cmake_parse_arguments(ARG "" "FILTER" "" ${ARGN})
    qz_add_test_program(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/qztest_librarypin.cpp)
    set(filter "")
    if(ARG_FILTER)
        set(filter "--gtest_filter=${ARG_FILTER}")
    endif()
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/qztest_display.sh $<TARGET_FILE:${name}> ${filter})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 COST 1000 ENVIRONMENT
        "QZ_TEST=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/qztest_lsan_system.supp:print_suppressions=0")
endfunction()

# Another run of a display test program under one more environment setting, limited to the suites of filter.
function(qz_add_display_test_variant name program filter setting)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/qztest_display.sh $<TARGET_FILE:${program}>
        --gtest_filter=${filter})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 COST 1000 ENVIRONMENT
        "QZ_TEST=1;${setting};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/qztest_lsan_system.supp:print_suppressions=0")
endfunction()

function(qz_add_bench name)
    cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
    find_package(benchmark REQUIRED)
    add_executable(${name} ${ARG_SOURCES})
    # Batched with the libraries: a benchmark file parses the same headers as the library it measures.
    if(QZ_UNITY_LIBS)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QZ_UNITY_LIBS_BATCH})
        target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    qz_link_libraries(${name} ${ARG_LIBS})
    target_link_libraries(${name} PRIVATE benchmark::benchmark benchmark::benchmark_main Threads::Threads)
    # `make bench-check` runs them all once, briefly; `make bench` for their figures.
    set_property(GLOBAL APPEND PROPERTY QZ_BENCHES ${name})
endfunction()

find_package(Threads REQUIRED)
