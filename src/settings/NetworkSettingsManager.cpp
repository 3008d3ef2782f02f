/*
 * Decides whether a race may start without a connection and, if not, holds the game behind a
 * popup. CheckForConnectionToPlay runs the tests and opens the popup; WaitForConnection then polls
 * as a coroutine, closes it and runs the stored callbacks. Initialise has to come first, since the
 * gate lets everyone through without a popup opener.
 */
#include "settings/NetworkSettingsManager.h"

#include "core/stats/UseStatsManager.h"
#include "core/umbrella/Umbrella.h"
#include "platform/log/Log.h"
#include "settings/GameSettings.h"

namespace QNSettings {

using QNCore::Umbrella;

NetworkSettingsManager::NetworkSettingsManager(skid::CoroutineScheduler& scheduler) : m_routines(scheduler) {}

// m_routines is the last member and so is destroyed first, ahead of the popup and callbacks that
// WaitForConnection uses.
NetworkSettingsManager::~NetworkSettingsManager() = default;

void NetworkSettingsManager::Initialise(QNCore::IPopUpOpener* popUps, std::string popUpTemplate) {
    m_popUps = popUps;
    m_popUpTemplate = std::move(popUpTemplate);
}

bool NetworkSettingsManager::CheckForConnectionToPlay(std::function<void()> closed) {
    Umbrella& umbrella = Umbrella::Instance();
    if (umbrella.Core().DeviceHasInternetReachability()) return true;
    // ShowForceConnectionPopUp uses m_popUps without a null check and relies on this line.
    if (!m_popUps || !m_popUps->HasPopUpTemplate(m_popUpTemplate)) return true;
    if (!ConnectionRequired()) return true;

    // Sent before the popup is tried, so it also counts repeated calls while one is up and a popup
    // that fails to open.
    umbrella.Analytics().SendEvent(NO_INTERNET_CONNECTION_EVENT);
    // Without the popup nothing would ever let the player go on: a gate that cannot show it opens.
    return !ShowForceConnectionPopUp(std::move(closed));
}

bool NetworkSettingsManager::ConnectionRequired() const {
    const auto settings = Umbrella::Instance().GameSettings().GetGameSettings();
    if (!settings) return false;
    const ForceConnectionSettings* section = GameSettingsExtensions::GetForceConnectionSettings(*settings);
    if (!section || !section->enabled) return false;

    const QNCore::Stats::UseStatsManager* stats = Umbrella::Instance().Core().GetUseStats();
    // Without statistics the counters are zero, which reaches only thresholds of zero or less.
    const int32_t plays = stats ? stats->GetTotalNumberOfPlays() : 0;
    const int32_t boots = stats ? stats->GetNumberOfBoots() : 0;
    const int32_t sessions = stats ? stats->GetNumberOfSessions() : 0;
    return plays >= section->showAfterXGames && boots >= section->showAfterXBoots &&
           sessions >= section->showAfterXSessions;
}

bool NetworkSettingsManager::ShowForceConnectionPopUp(std::function<void()> closed) {
    // One popup holds the game however often the gate is asked meanwhile.
    if (!m_popUp) {
        m_popUp = m_popUps->OpenPopUp(m_popUpTemplate);
        if (!m_popUp) {
            skid::Log::Warn("connection gate: the force-connection popup did not open; the game is not held");
            return false;
        }
        m_routines.Start(WaitForConnection());
    }
    // Stored only once a popup is up; on failure the callback is dropped, as the caller may play
    // at once.
    if (closed) m_closedCallbacks.push_back(std::move(closed));
    return true;
}

skid::Coroutine NetworkSettingsManager::WaitForConnection() {
    do {
        co_await skid::WaitRealSeconds{REACHABILITY_CHECK_SECONDS};
    } while (!Umbrella::Instance().Core().DeviceHasInternetReachability());

    // Both members are emptied before any callback runs, so a callback that asks the gate again
    // can open a new popup and does not alter the list being walked.
    std::unique_ptr<QNCore::IOpenPopUp> popUp = std::move(m_popUp);
    std::vector<std::function<void()>> callbacks = std::move(m_closedCallbacks);
    m_closedCallbacks.clear();
    popUp->Close();
    for (auto& callback : callbacks) callback();
}

}  // namespace QNSettings
