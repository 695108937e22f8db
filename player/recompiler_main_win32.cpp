// VarnokRecompiler.exe: the player's program with the real build job.
#include "player/recompiler_app_win32.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    return vk::player::runRecompiler(instance, showCommand, {});
}
