# Window scenarios: a scenario file of user steps run by our UI driver under Wine, in the
# project's prefix for the DPI asked for (tests/ui/README.md).
#
# vk_ui_scenario(<name> <file.scn> [PROGRAM <target>] [DPI 96|144 ...]
#                [PATHS NAME=host-path ...] [VARS NAME=value ...] [TIMEOUT seconds])
#
# One CTest test per DPI, named <name>.dpi<N>. The scenario sees ${PROGRAM} and ${BIN}
# (the target's file and folder), ${DATA} (the calling CMakeLists.txt's source folder),
# ${OUT} (a fresh folder of the test's own in the build tree), ${SHOTS} (where
# screenshots go) and ${DPI}; PATHS are turned into Windows paths, VARS are passed as
# they stand. Windows tree only: elsewhere the call does nothing.
set(VK_UI_RUN ${CMAKE_CURRENT_LIST_DIR}/../tests/ui/run-scenario)

function(vk_ui_scenario name script)
    if(NOT WIN32)
        return()
    endif()
    cmake_parse_arguments(S "" "PROGRAM;TIMEOUT" "DPI;PATHS;VARS" ${ARGN})
    if(NOT S_DPI)
        set(S_DPI 96)
    endif()
    if(NOT S_TIMEOUT)
        set(S_TIMEOUT 120)
    endif()
    get_filename_component(script_path ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set(args --path DATA=${CMAKE_CURRENT_SOURCE_DIR})
    if(S_PROGRAM)
        list(APPEND args --path PROGRAM=$<TARGET_FILE:${S_PROGRAM}>
                         --path BIN=$<TARGET_FILE_DIR:${S_PROGRAM}>)
    endif()
    foreach(p IN LISTS S_PATHS)
        list(APPEND args --path ${p})
    endforeach()
    foreach(v IN LISTS S_VARS)
        list(APPEND args --var ${v})
    endforeach()
    foreach(dpi IN LISTS S_DPI)
        if(NOT dpi MATCHES "^(96|144)$")
            message(FATAL_ERROR "vk_ui_scenario ${name}: the test prefixes are at 96 and 144 DPI")
        endif()
        set(test ${name}.dpi${dpi})
        add_test(NAME ${test}
                 COMMAND ${VK_UI_RUN} ${VK_WINE} ${dpi} ${CMAKE_CURRENT_BINARY_DIR}/${test}.out
                         ${CMAKE_BINARY_DIR}/screens $<TARGET_FILE:vk-ui-driver>
                         ${args} --var DPI=${dpi} ${script_path})
        # One scenario at a time on each prefix's X display (scripts/test gives each DPI
        # its own): windows of two scenarios would overlap on it and spoil each other's
        # screenshots and message boxes. run-scenario also locks the display itself, for
        # runs where both DPIs share one.
        set_tests_properties(${test} PROPERTIES RESOURCE_LOCK vk_ui_display_${dpi}
                                                SKIP_RETURN_CODE 77 TIMEOUT ${S_TIMEOUT} LABELS ui)
    endforeach()
endfunction()
