#pragma once

#include "boot/ServerConnection.h"
#include "platform/adnetwork/SimulatedAdSdk.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/time/Clock.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace QNGameplay {
class Autopilot;
class SaveReport;
}  // namespace QNGameplay
namespace QNCore {
class IAnalytics;
}

namespace QNScenes {

// Where calendar time comes from in a session.
enum class SessionCalendar {
    // Starts at `calendarStartMilliseconds` (none: now) and moves on by each Tick's length, so a
    // seeded run's session lengths and stamps follow its own frames.
    FOLLOWS_TICKS,
    // The system's: for a session whose frames run on the real clock (the window).
    REAL,
};

struct GameSessionOptions {
    std::filesystem::path dataDirectory{};  // empty: the user's data directory
    std::filesystem::path assetsDirectory{};
    skid::Device* device = nullptr;  // not owned; none: the desktop's, keeping its ids in the data directory
    QNCore::ServerConnection server{};        // none: no back-end, every request fails at once
    uint64_t seed = 0;                        // of the game's random source
    skid::AdSdk* adNetwork = nullptr;         // not owned; none: a simulated one seeded with `seed`
    skid::SimulatedAdSdk::Script adScript{};  // how the simulated network behaves
    // Not owned; what the analytics accessor hands out from start-up on, in place of the game's
    // handler (a recording form for tests). None: the handler.
    QNCore::IAnalytics* analytics = nullptr;
    double frameSeconds = skid::Engine::DEFAULT_FRAME_SECONDS;  // real seconds of each Tick
    bool autopilot = false;  // once started, the autopilot plays through the engine's scripted pointer
    SessionCalendar calendar = SessionCalendar::FOLLOWS_TICKS;
    std::optional<int64_t> calendarStartMilliseconds{};
    std::function<void()> afterFrame{};  // after every frame that Tick runs
};

// One launch of the game: the device, the engine, the physics world and the calendar, booted into
// the first scene. Made first, then started, so a window can attach itself to the engine between
// the two; the session itself knows nothing of windows. Headless callers tick it frame by frame;
// a window's frame loop steps its engine on the real clock instead.
//
// Ending the session quits the game, which saves what it kept (unless it is to end as a kill
// would), and leaves nothing of it behind in the process-wide hubs for the next one.
class GameSession {
public:
    enum class StartResult {
        PLAYING,
        REFUSED,     // start-up would not go on (the saved data cannot be kept): see GetStartFailure
        NOT_BOOTED,  // the first scene did not load
    };

    explicit GameSession(GameSessionOptions options);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Loads the first scene, and with the option starts the autopilot in a game that started.
    StartResult Start();
    // Start-up's reason for refusing to go on, or empty.
    std::string GetStartFailure() const;
    // Hands the game to the autopilot from now on; the pointer source goes back to the scripted one.
    QNGameplay::Autopilot& StartAutopilot();
    QNGameplay::Autopilot* GetAutopilot() const { return m_autopilot; }

    // Runs `frames` frames of the option's length, fewer once the game quits.
    void Tick(int64_t frames = 1);
    // Runs frames until `done` answers true (asked before each frame) or `maxFrames` have run, or
    // the game quits. Whether `done` came.
    bool TickUntil(const std::function<bool()>& done, int64_t maxFrames);
    int64_t FramesTicked() const { return m_framesTicked; }

    // The game quits now: the quit hooks run and save.
    void Quit();
    // When the session ends it ends as a killed process does: no quit hooks, nothing more saved.
    void EndAsKilled() { m_quitOnEnd = false; }

    skid::Engine& GetEngine() { return *m_engine; }
    const skid::Engine& GetEngine() const { return *m_engine; }
    skid::Scene& GetScene() { return m_engine->GetScene(); }
    const skid::Scene& GetScene() const { return m_engine->GetScene(); }
    const skid::WallClock& GetCalendar() const { return m_engine->GetWallClock(); }

private:
    void TickOnce();

    GameSessionOptions m_options;
    // The device outlives the engine: the scene's services still use it while they shut down.
    std::unique_ptr<skid::DesktopDevice> m_ownDevice;
    skid::Device* m_device = nullptr;
    std::unique_ptr<skid::Engine> m_engine;
    std::unique_ptr<skid::PhysicsWorld> m_physics;
    std::unique_ptr<QNGameplay::SaveReport> m_saveReport;  // made after the engine, which clears the hubs
    skid::ManualWallClock m_calendar;
    int64_t m_calendarStart = 0;
    double m_tickedSeconds = 0.0;
    int64_t m_framesTicked = 0;
    QNGameplay::Autopilot* m_autopilot = nullptr;
    bool m_quit = false;
    bool m_quitOnEnd = true;
};

}  // namespace QNScenes
