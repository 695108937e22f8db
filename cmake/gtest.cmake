# GoogleTest: Debian's libgtest-dev for the host build; for the cross build, the
# sources Debian ships in /usr/src/googletest compiled with the cross compiler.
include(GoogleTest)
if(CMAKE_CROSSCOMPILING)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
else()
    find_package(GTest REQUIRED)
endif()

# Where each run of a test program leaves GoogleTest's XML report (one file per CTest
# test), from which scripts/test counts the cases; Wine sees the folder as drive Z:.
set(VK_GTEST_RESULTS ${CMAKE_BINARY_DIR}/gtest-results)
file(MAKE_DIRECTORY ${VK_GTEST_RESULTS})
set(_vk_case_watchdog ${CMAKE_CURRENT_LIST_DIR}/../tests/support/case_watchdog.cpp)

# Test files are mostly assertion macros: unoptimised they compile several times
# faster (under the sanitizers and with MinGW alike), and the code they test keeps the
# build's optimisation.
function(vk_test_code_options target)
    target_compile_options(${target} PRIVATE -O0 -Winvalid-pch)
endfunction()

# What every GoogleTest program shares: the case bound, compiled once, and one
# precompiled header (GoogleTest and the heavier standard headers the tests use) that
# each program reuses, so no test file parses them again. A program reuses it only
# with the same options, which vk_test_code_options gives both.
add_library(vk_test_common OBJECT ${_vk_case_watchdog})
target_link_libraries(vk_test_common PUBLIC GTest::gtest)
target_precompile_headers(vk_test_common PRIVATE <gtest/gtest.h> <chrono> <filesystem> <fstream>
                          <thread>)
vk_warnings(vk_test_common)
vk_test_code_options(vk_test_common)

# vk_gtest_register(TARGET [SHARDS n] [TIMEOUT seconds] [CASE_TIMEOUT seconds]
#                   [RESOURCE_LOCK names...] [PROPERTIES name value...]): the cases of a
# GoogleTest program run in n CTest tests <target>.shard1..n (GoogleTest's own sharding
# splits them), so the program starts n times, not once per case plus a listing run.
# Each case is bounded by CASE_TIMEOUT (120 s, tests/support/case_watchdog.cpp), which
# names a hung case; TIMEOUT (600 s) bounds a whole shard. Every shard holds the
# RESOURCE_LOCKs and gets the PROPERTIES (one value each).
function(vk_gtest_register target)
    cmake_parse_arguments(G "" "SHARDS;TIMEOUT;CASE_TIMEOUT" "RESOURCE_LOCK;PROPERTIES" ${ARGN})
    if(NOT G_SHARDS)
        set(G_SHARDS 2)
    endif()
    if(NOT G_TIMEOUT)
        set(G_TIMEOUT 600)
    endif()
    if(NOT G_CASE_TIMEOUT)
        set(G_CASE_TIMEOUT 120)
    endif()
    target_link_libraries(${target} PRIVATE vk_test_common)
    target_precompile_headers(${target} REUSE_FROM vk_test_common)
    vk_test_code_options(${target})
    # Test files compile in batches of eight, one translation unit each: the headers
    # they share are parsed once per batch, which takes about half of the tests' compile
    # time away. Helpers in different files of one program need different names.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    set(results ${VK_GTEST_RESULTS})
    if(CMAKE_CROSSCOMPILING)
        set(results "Z:${VK_GTEST_RESULTS}")
    endif()
    foreach(shard RANGE 1 ${G_SHARDS})
        math(EXPR index "${shard} - 1")
        set(test ${target}.shard${shard})
        add_test(NAME ${test} COMMAND ${target} --gtest_output=xml:${results}/${test}.xml)
        # No SKIP_REGULAR_EXPRESSION: one skipped case would mark the whole shard
        # skipped, a failing case in it too. The cases' own verdicts are in the XML.
        set_tests_properties(${test} PROPERTIES
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${G_SHARDS};GTEST_SHARD_INDEX=${index};VKTEST_CASE_SECONDS=${G_CASE_TIMEOUT}"
            TIMEOUT ${G_TIMEOUT} LABELS gtest ${G_PROPERTIES})
        if(G_RESOURCE_LOCK)
            set_property(TEST ${test} PROPERTY RESOURCE_LOCK ${G_RESOURCE_LOCK})
        endif()
    endforeach()
endfunction()

# vk_test(NAME sources... LIBS libs... [SHARDS n] [TIMEOUT s] [CASE_TIMEOUT s]): one test
# program, registered by vk_gtest_register.
function(vk_test name)
    cmake_parse_arguments(T "" "SHARDS;TIMEOUT;CASE_TIMEOUT" "LIBS" ${ARGN})
    add_executable(${name} ${T_UNPARSED_ARGUMENTS})
    vk_warnings(${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} vk_test_support GTest::gtest_main)
    set(options)
    foreach(option SHARDS TIMEOUT CASE_TIMEOUT)
        if(T_${option})
            list(APPEND options ${option} ${T_${option}})
        endif()
    endforeach()
    vk_gtest_register(${name} ${options})
endfunction()
