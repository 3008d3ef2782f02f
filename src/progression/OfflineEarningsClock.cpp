#include "progression/OfflineEarningsClock.h"

#include "core/Tessam.h"
#include "core/events/CoreEvents.h"
#include "core/utils/TimeUtils.h"
#include "platform/math/Saturating.h"
#include "progression/UpgradeManager.h"

namespace QNGameplay {

void OfflineEarningsClock::Init() {
    // The high-priority notifications come before start-up's own save on a pause or quit, so the
    // stamp reaches the disk with it.
    m_onPause = QNCore::Events::CoreEvents::highPriorityOnApplicationPause.Subscribe(
        [this](bool paused) { OnApplicationAway(paused); });
    // A window closed on the desktop never goes to the background first.
    m_onQuit = QNCore::Events::CoreEvents::highPriorityOnApplicationQuit.Subscribe(
        [this] { OnApplicationAway(true); });
}

void OfflineEarningsClock::Configure(
    const std::string& upgradeName, const QNSettings::UpgradeSettings* upgradeData,
    std::shared_ptr<const QNSettings::VideoRewardButtonSettings> videoRewardButtonSettings) {
    // The settings hold milliseconds; whole seconds here.
    const int64_t minTimeAway = upgradeData ? upgradeData->minTimeAway : 0;
    const int64_t maxTimeAway = upgradeData ? upgradeData->maxTimeAway : 0;
    m_minTimeAway = static_cast<float>(minTimeAway / 1000);
    m_maxTimeAway = static_cast<float>(maxTimeAway / 1000);
    m_hasOfflineEarnings = true;
    m_offlineEarningsKey = upgradeName;
    m_offlineEarningsButtonSettings = std::move(videoRewardButtonSettings);
}

void OfflineEarningsClock::Start() {
    m_running = true;
    if (m_hasOfflineEarnings) CheckOfflineEarnings();
}

void OfflineEarningsClock::ResetOfflineTime() {
    const int64_t now = QNCore::Utils::TimeUtils::GetEpochTimeSeconds();
    QNCore::Tessam::SetInt(WHILE_AWAY_TIME_STAMP_KEY, skid::Saturating::ToInt32(now));
}

void OfflineEarningsClock::CheckOfflineEarnings() {
    const int64_t now = QNCore::Utils::TimeUtils::GetEpochTimeSeconds();
    const int64_t stamp = QNCore::Tessam::GetInt(WHILE_AWAY_TIME_STAMP_KEY, skid::Saturating::ToInt32(now));
    const int64_t away = now - stamp;
    // A clock that went backwards gives a negative time, below any minimum.
    if (static_cast<float>(away) <= m_minTimeAway) return;
    const int64_t seconds =
        static_cast<float>(away) > m_maxTimeAway ? skid::Saturating::Truncate(m_maxTimeAway) : away;
    const UpgradeManager* upgrades = UpgradeManager::Find();
    OfflinePaymentDue.Raise({skid::Saturating::ToInt32(seconds),
                             upgrades ? upgrades->GetValue(m_offlineEarningsKey) : 0.0f,
                             m_offlineEarningsButtonSettings});
}

void OfflineEarningsClock::OnApplicationAway(bool away) {
    if (!m_hasOfflineEarnings || !m_running) return;
    if (away)
        ResetOfflineTime();
    else
        CheckOfflineEarnings();
}

}  // namespace QNGameplay
