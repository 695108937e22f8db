# The window helpers in a real window, read back by the UI driver at 96 and 144 DPI under
# each program's settings (tests/ui/README.md). Windows tree only.
if(WIN32)
    add_executable(vk_window_helpers_probe WIN32 window_helpers_probe.cpp)
    target_link_libraries(vk_window_helpers_probe PRIVATE vkgui shell32)
    target_link_options(vk_window_helpers_probe PRIVATE -municode)
    vk_warnings(vk_window_helpers_probe)

    # The message font of Wine's prefix: Tahoma, 8 points.
    vk_ui_scenario(gui.window_helpers.developer window_helpers_developer.scn
                   PROGRAM vk_window_helpers_probe DPI 96 VARS FONT_HEIGHT=-11)
    vk_ui_scenario(gui.window_helpers.developer window_helpers_developer.scn
                   PROGRAM vk_window_helpers_probe DPI 144 VARS FONT_HEIGHT=-17)
    vk_ui_scenario(gui.window_helpers.recompiler window_helpers_recompiler.scn
                   PROGRAM vk_window_helpers_probe DPI 96 VARS FONT_HEIGHT=-11)
    vk_ui_scenario(gui.window_helpers.recompiler window_helpers_recompiler.scn
                   PROGRAM vk_window_helpers_probe DPI 144 VARS FONT_HEIGHT=-17)
    vk_ui_scenario(gui.window_helpers.language window_helpers_language.scn
                   PROGRAM vk_window_helpers_probe DPI 96 144)
endif()
