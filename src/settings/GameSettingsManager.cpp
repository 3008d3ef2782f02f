/*
 * Serves the settings document from memory and lets a read start the fetch of a newer one. A due
 * read hands a request to the fetcher, whose answer comes back through the success, cache or fail
 * callback and replaces the shared document or plans a retry. The request flag, the time of the
 * last answered fetch and the earliest retry time hold reads back. Initialise must come first,
 * because without its fetcher a request returns having done nothing.
 */
#include "settings/GameSettingsManager.h"

#include "core/json/JsonSerializer.h"
#include "core/umbrella/Umbrella.h"
#include "core/utils/TimeUtils.h"
#include "platform/log/Log.h"
#include "server/ResponseObjectHandler.h"
#include "server/ServerEvents.h"
#include "settings/BuiltInGameSettings.h"
#include "settings/GameSettingsEvents.h"

#include <algorithm>

namespace QNSettings {

using QNCore::Utils::TimeUtils;

namespace {
// Doublings of the retry wait before it reaches its cap; keeps the shift far from overflow.
constexpr int MAX_RETRY_DOUBLINGS = 20;
}  // namespace

GameSettingsManager::GameSettingsManager(skid::CoroutineScheduler& scheduler, uint64_t retrySeed)
    : m_gameSettings(std::make_shared<GameSettings>()), m_retryJitter(retrySeed), m_routines(scheduler) {}

GameSettingsManager::~GameSettingsManager() = default;

void GameSettingsManager::Initialise(IDelegate* del) {
    m_delegate = del;
    m_onNewPlayer = QNServer::ServerEvents::NewPlayer.Subscribe(
        [this](const std::shared_ptr<QNServer::Player>& player) { HandleNewPlayer(player); });
    m_server = std::make_unique<GameSettingsServer>(*this);

    std::shared_ptr<GameSettings> local = m_delegate ? m_delegate->GetGameSettings() : nullptr;
    if (local) {
        m_gameSettings = std::move(local);
        skid::Log::Info("game settings: using {} (updated_on {})", m_delegate->GetSourceName(),
                        m_gameSettings->updatedOn);
    } else {
        m_gameSettings = BuiltInGameSettings();
        skid::Log::Info("game settings: no local copy; using the built-in document (the shipped values)");
    }
}

std::shared_ptr<GameSettings> GameSettingsManager::BuiltInGameSettings() {
    auto settings = std::make_shared<GameSettings>();
    auto document = QNCore::JsonSerializer::JsonDecode(BuiltInGameSettingsText());
    // The build embeds the shipped document, which the tests read: it is always an object.
    if (document && document->IsTable()) settings->ParseResponse(std::move(*document), true);
    return settings;
}

// The comparison is strict: after an answer at time T, a read at T + 600000 does not fetch and one
// at T + 600001 does. A last time of 0 makes the schedule due at once.
bool GameSettingsManager::IsFetchDue(int64_t now) const {
    return !m_requestSent && now - m_lastGameSettingsRequestTime > GAME_SETTINGS_REQUEST_DELAY &&
           now >= m_retryNotBefore;
}

std::shared_ptr<const GameSettings> GameSettingsManager::GetGameSettings() {
    if (IsFetchDue(TimeUtils::GetEpochTimeMills())) RequestGameSettings();
    return m_gameSettings;
}

void GameSettingsManager::RequestGameSettings() {
    if (!m_server) return;
    // Set first: the server client may answer from its cache before the call returns.
    m_requestSent = true;
    // The nine minutes of cache time are shorter than the ten between fetches, so a regular
    // refetch finds the last answer already stale.
    m_server->GetGameSettings(m_hasSettings ? GAME_SETTINGS_REQUEST_CACHE_TIME : 0);
}

// Skips IsFetchDue, so a request still outstanding does not hold this one back.
void GameSettingsManager::HandleNewPlayer(const std::shared_ptr<QNServer::Player>& /*player*/) {
    m_lastGameSettingsRequestTime = 0;
    m_hasSettings = false;
    // The new player's first document must not wait out the old installation's failures.
    ResetRetries();
    RequestGameSettings();
}

// An outstanding request and a retry wait stay in force, and the current document goes on being
// served.
void GameSettingsManager::InvalidateSettings() {
    m_lastGameSettingsRequestTime = 0;
    m_hasSettings = false;
}

void GameSettingsManager::RepeatGameSettings() {
    m_routines.Start(WaitForOutstandingFetch());
}

skid::Coroutine GameSettingsManager::WaitForOutstandingFetch() {
    while (m_requestSent) co_await skid::NextFrame{};
    // A read, not a request, so nothing is sent if the answer just received has restarted the ten
    // minutes.
    GetGameSettings();
}

void GameSettingsManager::GetGameSettingsSuccess(
    const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) {
    m_requestSent = false;
    m_hasSettings = true;
    // Stamped before the document is looked for, so an answer without one also waits ten minutes
    // instead of being fetched again by the next read.
    m_lastGameSettingsRequestTime = TimeUtils::GetEpochTimeMills();
    ResetRetries();

    std::shared_ptr<GameSettings> document;
    if (answer) {
        document = answer->GetHelperObject<GameSettings>();
        if (!document) document = answer->GetHit<GameSettings>(GameSettings::SETTINGS_OBJECT_ID);
    }
    if (!document) {
        skid::Log::Warn("game settings: the answer held no settings document; keeping the current one");
        return;
    }
    m_gameSettings = std::move(document);
    skid::Log::Info("game settings: using the server's document (updated_on {})", m_gameSettings->updatedOn);
    QNCore::Umbrella::Instance().Server().WriteOutCache();
    // Listeners may read at once: the document is swapped and the schedule stamped, so such a read
    // starts no fetch.
    GameSettingsEvents::SendGameSettingsUpdatedEvent();
}

// Leaves m_requestSent set, because the network request has yet to end in success or failure.
void GameSettingsManager::GetGameSettingsCache(
    const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) {
    m_hasSettings = true;
    std::shared_ptr<GameSettings> document =
        answer ? answer->GetHit<GameSettings>(GameSettings::SETTINGS_OBJECT_ID) : nullptr;
    if (!document || document == m_gameSettings) return;
    m_gameSettings = std::move(document);
    skid::Log::Info("game settings: using the cached document (updated_on {}) until the server answers",
                    m_gameSettings->updatedOn);
    // The readers must hear of the new document, but not from inside the read that fetched it.
    if (!m_updateRaisePending) {
        m_updateRaisePending = true;
        m_routines.Start(RaiseUpdatedNextFrame());
    }
}

skid::Coroutine GameSettingsManager::RaiseUpdatedNextFrame() {
    co_await skid::NextFrame{};
    // Cleared before the event, so a document taken by a listener can schedule its own
    // announcement.
    m_updateRaisePending = false;
    GameSettingsEvents::SendGameSettingsUpdatedEvent();
}

void GameSettingsManager::GetGameSettingsFail() {
    m_requestSent = false;
    // Without a wait every read would fetch again while the server cannot answer.
    ++m_failedFetches;
    // Failure 1 gives a window of 10 s, failure 2 gives 20 s, and failure 7 would give 640 s but
    // is cut to 600 s.
    const int doublings = std::min(m_failedFetches - 1, MAX_RETRY_DOUBLINGS);
    const int64_t window = std::min(GAME_SETTINGS_REQUEST_DELAY, FIRST_RETRY_DELAY << doublings);
    // A window of 40000 ms waits 20000 ms plus a jittered share of the other 20000, so a jitter of
    // 0.5 gives 30000.
    const int64_t wait =
        window / 2 + static_cast<int64_t>(m_retryJitter.Value() * static_cast<float>(window / 2));
    m_retryNotBefore = TimeUtils::GetEpochTimeMills() + wait;
    skid::Log::Info("game settings: the fetch failed; keeping the current document, next try in {} ms", wait);
}

void GameSettingsManager::ResetRetries() {
    m_failedFetches = 0;
    m_retryNotBefore = 0;
}

}  // namespace QNSettings
