#include "scenes/GameSession.h"

#include "autopilot/Autopilot.h"
#include "boot/Bootstrap.h"
#include "core/umbrella/Umbrella.h"
#include "platform/engine/StaticResets.h"
#include "platform/storage/Files.h"
#include "progression/SaveReport.h"
#include "scenes/BootScene.h"

#include <cmath>
#include <utility>

namespace QNScenes {

GameSession::GameSession(GameSessionOptions options) : m_options(std::move(options)) {
    if (m_options.dataDirectory.empty()) m_options.dataDirectory = skid::Files::DefaultDataDirectory();
    m_device = m_options.device;
    if (!m_device) {
        m_ownDevice = std::make_unique<skid::DesktopDevice>(m_options.dataDirectory.string());
        m_device = m_ownDevice.get();
    }
    m_engine = std::make_unique<skid::Engine>(m_options.seed);
    m_physics = std::make_unique<skid::PhysicsWorld>(*m_engine);
    m_saveReport = std::make_unique<QNGameplay::SaveReport>();
    if (m_options.calendar == SessionCalendar::FOLLOWS_TICKS) {
        m_calendarStart =
            m_options.calendarStartMilliseconds.value_or(skid::SystemWallClock().NowMilliseconds());
        m_calendar.Set(m_calendarStart);
        m_engine->SetWallClock(&m_calendar);
    }
}

GameSession::~GameSession() {
    if (m_quitOnEnd) Quit();
    m_saveReport.reset();
    m_physics.reset();
    m_engine.reset();
    // Nothing of this session reaches the next one through the process-wide hubs: a subscriber
    // left in one would be called on an object that is gone. (An engine still running outside this
    // one shares them, and keeps them.)
    if (!skid::Engine::Current()) {
        skid::StaticResets::ClearAll();
        QNCore::Umbrella::Instance().Clear();
    }
}

GameSession::StartResult GameSession::Start() {
    RegisterBootScene(m_engine->GetResources(),
                      {m_options.dataDirectory,
                       m_options.assetsDirectory,
                       m_device,
                       m_options.server,
                       {m_options.adNetwork, m_options.seed, m_options.adScript, {}},
                       m_options.analytics});
    if (!m_engine->LoadScene(BOOT_SCENE)) return StartResult::NOT_BOOTED;
    if (!GetStartFailure().empty()) return StartResult::REFUSED;
    if (m_options.autopilot) StartAutopilot();
    return StartResult::PLAYING;
}

std::string GameSession::GetStartFailure() const {
    const QNCore::Bootstrap* bootstrap = QNCore::Bootstrap::Instance();
    return bootstrap ? bootstrap->GetStartFailure() : std::string();
}

QNGameplay::Autopilot& GameSession::StartAutopilot() {
    if (!m_autopilot) {
        // The autopilot plays through the engine's scripted pointer; a window's mouse is not read.
        m_engine->SetPointerSource(nullptr);
        m_autopilot = GetScene().CreateGameObject("Autopilot")->AddComponent<QNGameplay::Autopilot>();
    }
    return *m_autopilot;
}

void GameSession::Tick(int64_t frames) {
    for (int64_t i = 0; i < frames && !m_engine->IsQuitting(); ++i) TickOnce();
}

bool GameSession::TickUntil(const std::function<bool()>& done, int64_t maxFrames) {
    for (int64_t i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        if (m_engine->IsQuitting()) return false;
        TickOnce();
    }
    return done();
}

void GameSession::TickOnce() {
    m_engine->Tick(m_options.frameSeconds);
    ++m_framesTicked;
    m_tickedSeconds += m_options.frameSeconds;
    // From the seconds ticked so far, not frame by frame, so no rounding piles up.
    m_calendar.Set(m_calendarStart + static_cast<int64_t>(std::llround(m_tickedSeconds * 1000.0)));
    if (m_options.afterFrame) m_options.afterFrame();
}

void GameSession::Quit() {
    if (m_quit) return;
    m_quit = true;
    m_quitOnEnd = false;
    m_engine->Quit();
}

}  // namespace QNScenes
