#pragma once

#include "core/services/Services.h"
#include "platform/coroutine/CoroutineScheduler.h"
#include "platform/events/Event.h"
#include "platform/math/Random.h"
#include "settings/GameSettings.h"
#include "settings/GameSettingsServer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QNServer {
class Player;
}

namespace QNSettings {

// Holds the current game settings document and keeps it fresh: it starts on the local copy (or a
// default document), fetches the server's document on the first read and then at most once every
// ten minutes, and at once when a new player has been created. A new document is shared with every
// reader; GameSettingsUpdated tells them to read again. Times are milliseconds since 1970-01-01
// UTC from the engine's wall clock. Main thread only.
class GameSettingsManager final : public QNCore::IGameSettingsService, public GameSettingsServer::IDelegate {
public:
    static constexpr int64_t GAME_SETTINGS_REQUEST_DELAY = 600000;  // between successful fetches
    static constexpr int64_t GAME_SETTINGS_REQUEST_CACHE_TIME =
        540000;  // a cached answer this young is fresh
    // After a failed fetch the next one waits FIRST_RETRY_DELAY, doubling with each further
    // failure up to GAME_SETTINGS_REQUEST_DELAY; each wait is jittered into its upper half.
    static constexpr int64_t FIRST_RETRY_DELAY = 10000;

    // The provider of the local copy.
    class IDelegate {
    public:
        virtual ~IDelegate() = default;
        // The local document, or none when there is none.
        virtual std::shared_ptr<GameSettings> GetGameSettings() = 0;
        // Where it came from, for the log.
        virtual std::string GetSourceName() const { return "the local copy"; }
    };

    // scheduler: runs the manager's routines (they stop with it). retrySeed: seeds the jitter
    // of the retry waits, so a seeded run retries at the same times.
    GameSettingsManager(skid::CoroutineScheduler& scheduler, uint64_t retrySeed);
    ~GameSettingsManager() override;

    // The shipped document as built into the program, parsed: what the game plays on without a
    // local copy.
    static std::shared_ptr<GameSettings> BuiltInGameSettings();

    // Takes the local copy (the built-in document when there is none), listens for new players and
    // creates the fetcher. Called once, after the server client exists.
    void Initialise(IDelegate* del);

    // The current document; first starts a fetch when one is due.
    std::shared_ptr<const GameSettings> GetGameSettings() override;
    std::shared_ptr<const GameSettings> GetGameSettingsShared() const { return m_gameSettings; }

    void RequestGameSettings();
    void HandleNewPlayer(const std::shared_ptr<QNServer::Player>& player);
    // Forgets the fetch schedule: the next read fetches again.
    void InvalidateSettings();
    // A server document (fresh or cached) has been taken.
    bool HasSettings() const { return m_hasSettings; }
    // Waits a frame at a time while a fetch is outstanding, then reads once (which fetches when due).
    void RepeatGameSettings();

    void GetGameSettingsSuccess(const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) override;
    void GetGameSettingsCache(const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) override;
    void GetGameSettingsFail() override;

private:
    bool IsFetchDue(int64_t now) const;
    void ResetRetries();
    skid::Coroutine WaitForOutstandingFetch();
    skid::Coroutine RaiseUpdatedNextFrame();

    std::shared_ptr<GameSettings> m_gameSettings;
    int64_t m_lastGameSettingsRequestTime = 0;
    bool m_requestSent = false;
    bool m_hasSettings = false;
    IDelegate* m_delegate = nullptr;
    std::unique_ptr<GameSettingsServer> m_server;

    int m_failedFetches = 0;       // since the last success or new player
    int64_t m_retryNotBefore = 0;  // no fetch before this time after a failure
    skid::Random m_retryJitter;
    bool m_updateRaisePending = false;

    skid::Connection m_onNewPlayer;
    skid::RoutineHost m_routines;
};

}  // namespace QNSettings
