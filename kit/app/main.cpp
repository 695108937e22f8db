// The game executable's entry: everything happens in the runtime (game/game.h).
#include "game/game.h"

int main(int argc, char** argv) {
    return vk::game_main(argc, argv);
}
