# Runs sh4cfg on a fixture program and compares its configuration with the one kept
# beside the program. -DSH4CFG=<tool> -DDATA=<data folder> -DNAME=<program> -DOUT=<folder>
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${SH4CFG} -o ${OUT}/${NAME}.toml ${DATA}/${NAME}.elf ${DATA}/${NAME}.bin
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "sh4cfg failed with ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${NAME}.toml ${DATA}/${NAME}.toml
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${OUT}/${NAME}.toml differs from ${DATA}/${NAME}.toml")
endif()
