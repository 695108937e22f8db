# Makes the test discs that disc_image_test reads, with the host's mkdisc (so the Windows
# build's tests read discs that genisoimage mastered, too).
#   cmake -DMKDISC=<mkdisc> -DOUT=<folder> -P make_disc_fixtures.cmake
if(NOT EXISTS "${MKDISC}")
    message(FATAL_ERROR "mkdisc not found at '${MKDISC}'")
endif()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/files/MOVIES/DEEP ${OUT}/files/EMPTYDIR)
string(REPEAT "VARNOK TEST BOOT EXECUTABLE 0123456789 " 2500 boot)
file(WRITE ${OUT}/boot.bin "${boot}")
string(REPEAT "4XM FILM " 1000 film)
file(WRITE ${OUT}/files/MOVIES/INTRO.4XM "${film}")
string(REPEAT "X" 4097 odd)
file(WRITE ${OUT}/files/MOVIES/DEEP/ODD.BIN "${odd}")
file(WRITE ${OUT}/files/EMPTY.DAT "")
file(WRITE ${OUT}/files/README.TXT "varnok test disc\n")
# Files of the first session of the data/data discs; the second session's file system
# names them beside its own (MOVIES holds files of both sessions).
file(MAKE_DIRECTORY ${OUT}/first/MOVIES)
string(REPEAT "4XM OPENING " 900 opening)
file(WRITE ${OUT}/first/MOVIES/OPENING.4XM "${opening}")
string(REPEAT "DATA OF THE FIRST SESSION " 2000 big)
file(WRITE ${OUT}/first/BIG.DAT "${big}")
file(WRITE ${OUT}/first/EMPTY1.DAT "")

# name|CDI version|sector size|mode|extra options, separated by blanks
set(discs
    "d2_2048_plain|2|2048|1|--audio-sectors 30"
    "d3_2336_scrambled|3|2336|2|--scramble --variant extra --audio-sectors 30"
    "d35_2352_scrambled|3.5|2352|2|--scramble --variant shifted,long --audio-sectors 30"
    "d35_2352_mode1|3.5|2352|1|--audio-sectors 0 --postgap 3"
    "dd_2048_mode1|3.5|2048|1|--first-files ${OUT}/first"
    "dd_2048_mode2|2|2048|2|--first-files ${OUT}/first --scramble"
    "dd_2336_mode2|3|2336|2|--first-files ${OUT}/first --variant extra"
    "dd_2352_mode1|2|2352|1|--first-files ${OUT}/first --postgap 2"
    "dd_2352_mode2|3.5|2352|2|--first-files ${OUT}/first --scramble --variant shifted,long")
foreach(d IN LISTS discs)
    string(REPLACE "|" ";" f "${d}")
    list(GET f 0 name)
    list(GET f 1 cdi)
    list(GET f 2 sector)
    list(GET f 3 mode)
    set(extra "")
    list(LENGTH f n)
    if(n GREATER 4)
        list(GET f 4 extra)
        separate_arguments(extra UNIX_COMMAND "${extra}")
    endif()
    execute_process(
        COMMAND ${MKDISC} --out ${OUT}/${name}.cdi --boot ${OUT}/boot.bin --files ${OUT}/files
                --cdi ${cdi} --sector ${sector} --mode ${mode} --volume VARNOK_TEST ${extra}
        RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "mkdisc failed for ${name}")
    endif()
endforeach()
