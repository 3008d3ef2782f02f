#pragma once

#include "scenes/RaceScene.h"

#include <cstdint>
#include <filesystem>

namespace skid::ui {
class Canvas;
}

namespace QNScenes {

struct GameSceneSetup {
    std::filesystem::path assetsDirectory;  // the track catalogue; empty: no tracks
};

// What BuildGameObjects made.
struct GameObjects {
    RaceObjects race;
    skid::ui::Canvas* rootCanvas = nullptr;
};

inline constexpr const char* ROOT_CANVAS_OBJECT = "RootCanvas";

// The game's objects, in the order they start: the input and screen stack on the root canvas with
// every screen's template, the economy (bank, upgrades, car unlocks), the race (its fixed objects,
// the track manager with the catalogue), the themes with the race's recolour targets, and last the
// game manager, whose start opens the first screen. Build it once every service exists.
GameObjects BuildGameObjects(skid::Scene& scene, const GameSceneSetup& setup);

// A digest of where the game stands: the clocks, the player's car (pose and velocity, bit for bit),
// the standings, the coins and the level. Two runs that played the same are equal in it.
uint64_t GameStateHash(skid::Scene& scene);

}  // namespace QNScenes
