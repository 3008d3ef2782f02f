#pragma once

// The race scene headless, as a game start loads it: an engine (its own, or a wider fixture's that
// holds save data and the popup canvas) with its physics world, the race scene registered and
// loaded without a game started, and the services a caller hands it in the umbrella for as long as
// the fixture lives. Plain, not a gtest fixture, so the benchmarks build on it too. The hubs need
// no clearing here: the engine's start clears every one.

#include "core/services/Services.h"
#include "core/umbrella/Umbrella.h"
#include "gameplay/GameplayEvents.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "race/GameController.h"
#include "scenes/RaceScene.h"
#include "scenes/TrackObjects.h"
#include "track/TrackManager.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace QNScenes::testing {

struct RaceSceneOptions {
    double frameSeconds = 1.0 / 60.0;                             // real seconds of each of Frames' frames
    std::filesystem::path assetsDirectory = SKIDLINE_ASSETS_DIR;  // the track catalogue; empty: none
    QNCore::IGameSettingsService* settings = nullptr;             // none: the umbrella's as it is
    QNCore::IHaptics* haptics = nullptr;                          // none: the umbrella's as it is
};

class RaceSceneFixture {
public:
    // On an engine of its own.
    explicit RaceSceneFixture(RaceSceneOptions options = {})
        : RaceSceneFixture(std::make_unique<skid::Engine>(), nullptr, std::move(options)) {}
    // On `wider`, a wider fixture's engine, which outlives this one.
    RaceSceneFixture(skid::Engine& wider, RaceSceneOptions options)
        : RaceSceneFixture(nullptr, &wider, std::move(options)) {}
    ~RaceSceneFixture() {
        // The scene's colliders leave the world before it goes.
        engine.GetScene().DestroyEverything();
        QNCore::Umbrella& umbrella = QNCore::Umbrella::Instance();
        if (m_options.settings) umbrella.InitialiseGameSettingsUmbrella(nullptr);
        if (m_options.haptics) umbrella.InitialiseHapticsUmbrella(nullptr);
    }
    RaceSceneFixture(const RaceSceneFixture&) = delete;
    RaceSceneFixture& operator=(const RaceSceneFixture&) = delete;

    // Registers the race scene and loads it, at the player's `level` if one is given: the race's
    // objects are there and no frame has run, so the track manager loads the level's track on the
    // first. Whether the scene loaded.
    bool Load(std::optional<int32_t> level = std::nullopt) {
        if (level) QNGameplay::TrackManager::SetIndex(*level);
        RegisterRaceScene(engine.GetResources(), {m_options.assetsDirectory});
        if (!engine.LoadScene(RACE_SCENE)) return false;
        controller = QNGameplay::GameController::Instance();
        return true;
    }
    // Only the track part of a race scene, as the race scene builds it, with nothing loaded on it.
    TrackObjects BuildTrack() { return BuildTrackObjects(engine.GetScene()); }

    // The loaded scene settles on its track, then a game starts on it: the walls go up, no race yet.
    void StartGame() {
        Frames(3);
        QNGameplay::GameplayEvents::SendGameStartedEvent();
    }
    void Frames(int count) { engine.RunFrames(count, m_options.frameSeconds); }

private:
    RaceSceneFixture(std::unique_ptr<skid::Engine> own, skid::Engine* borrowed, RaceSceneOptions options)
        : m_ownEngine(std::move(own)),
          m_options(std::move(options)),
          engine(borrowed ? *borrowed : *m_ownEngine) {
        QNCore::Umbrella& umbrella = QNCore::Umbrella::Instance();
        if (m_options.settings) umbrella.InitialiseGameSettingsUmbrella(m_options.settings);
        if (m_options.haptics) umbrella.InitialiseHapticsUmbrella(m_options.haptics);
    }

    std::unique_ptr<skid::Engine> m_ownEngine;
    RaceSceneOptions m_options;

public:
    skid::Engine& engine;
    skid::PhysicsWorld world{engine};
    QNGameplay::GameController* controller = nullptr;  // once loaded
};

}  // namespace QNScenes::testing
