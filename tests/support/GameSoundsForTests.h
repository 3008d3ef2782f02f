#pragma once

#include "gameplay/CWSoundManager.h"
#include "gameplay/GameSounds.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"

#include <memory>
#include <string>
#include <vector>

namespace skid::testing {

// The game sound player and a short clip under every game sound name, so a scene test counts the
// race's sounds on the player as they are played.
inline QNGameplay::CWSoundManager& InstallGameSounds(Scene& scene, int sources = 8) {
    auto* player =
        scene.CreateGameObject("CWSoundManager")->AddComponent<QNGameplay::CWSoundManager>(sources);
    auto* sounds = scene.CreateGameObject("GameSounds")->AddComponent<QNGameplay::GameSounds>();
    for (const std::string& name : QNGameplay::GameSounds::ClipNames()) {
        auto clip = std::make_shared<AudioClip>();
        clip->name = name;
        clip->samples.assign(480, 0.25f);  // 10 ms
        sounds->SetClip(name, clip);
    }
    auto music = std::make_shared<AudioClip>();
    music->name = "MusicMain";
    music->samples.assign(4800, 0.1f);
    sounds->SetMusicMain(music);
    QNGameplay::CWSoundManager::Instance();
    QNGameplay::GameSounds::Instance();
    return *player;
}

// How often effects whose clip name starts with `prefix` were played.
inline int TimesPlayedStartingWith(const QNGameplay::CWSoundManager& player, const std::string& prefix) {
    int count = 0;
    for (const std::string& name : QNGameplay::GameSounds::ClipNames())
        if (name.rfind(prefix, 0) == 0) count += player.TimesPlayed(name);
    return count;
}

}  // namespace skid::testing
