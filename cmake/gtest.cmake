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

# vk_test(NAME sources... LIBS libs...): one test program, each GoogleTest case
# one CTest test (discovered when CTest runs, so Wine starts only for ctest).
function(vk_test name)
    cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
    add_executable(${name} ${T_UNPARSED_ARGUMENTS})
    vk_warnings(${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} vk_test_support GTest::gtest_main)
    if(VK_SANITIZE AND NOT WIN32)
        # Test files are mostly assertion macros: unoptimised they compile several
        # times faster under the sanitizers, and the code they test stays optimised.
        target_compile_options(${name} PRIVATE -O0)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
