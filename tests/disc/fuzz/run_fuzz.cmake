# Builds one libFuzzer target with clang and runs it for a bounded time; a finding fails
# the test and leaves its input in the output folder.
#   cmake -DCLANGXX=<clang++> -DSRC=<repo> -DOUT=<folder> -DTARGET=<name> -DSOURCES=<a,b>
#         -DSECONDS=<n> -P run_fuzz.cmake      (SOURCES separated by commas)
file(MAKE_DIRECTORY ${OUT}/corpus-${TARGET})
set(sources ${SRC}/tests/disc/fuzz/${TARGET}_fuzz.cpp)
string(REPLACE "," ";" SOURCES "${SOURCES}")
foreach(s IN LISTS SOURCES)
    list(APPEND sources ${SRC}/${s})
endforeach()
execute_process(
    COMMAND ${CLANGXX} -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=undefined -I${SRC} ${sources} -o ${OUT}/${TARGET}_fuzz
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not build the ${TARGET} fuzzer")
endif()
execute_process(
    COMMAND ${OUT}/${TARGET}_fuzz -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=1024
            -malloc_limit_mb=256 -print_final_stats=1 -artifact_prefix=${OUT}/${TARGET}-
            ${OUT}/corpus-${TARGET}
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${TARGET} fuzzer found a problem; its input is in ${OUT}")
endif()
