#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"
#include "platform/scene/MonoSingleton.h"
#include "settings/UpgradeSettings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QNGameplay {

// The garage's earnings while the app is away: a stamp written whenever the app goes away, and the
// check, when it comes back, that announces a payment for the time away. The rate is the current
// value of an upgrade of the upgrade manager; a screen shows the payment and pays it.
class OfflineEarningsClock final : public skid::MonoSingleton<OfflineEarningsClock> {
public:
    // Saved entry, bucket "BUCKET_GAMEPLAYSUBMODULE", no sub-key: Unix seconds.
    static constexpr const char* WHILE_AWAY_TIME_STAMP_KEY = "while_away_time_stamp";

    // What the time away earned, for the screen that offers it.
    struct Payment {
        int32_t secondsAway = 0;  // held at the maximum time away
        float earningsPerMinute = 0.0f;
        // The popup's video buttons; this game gives none.
        std::shared_ptr<const QNSettings::VideoRewardButtonSettings> videoRewardButtonSettings;
    };

    // Raised by a check that finds more than the minimum time away. Nothing is paid until the
    // screen that offers it calls ResetOfflineTime; a payment no one takes stays for the next check.
    static inline skid::Event<const Payment&> OfflinePaymentDue;
    static void ResetStatics() { OfflinePaymentDue.Clear(); }
    static inline const bool s_resetRegistered =
        skid::StaticResets::Register("OfflineEarningsClock", &ResetStatics);

    void Init() override;

    // The upgrade whose value is the coins a minute away, and the time away that pays from its
    // settings entry (none: every return pays, from nothing).
    void Configure(
        const std::string& upgradeName, const QNSettings::UpgradeSettings* upgradeData,
        std::shared_ptr<const QNSettings::VideoRewardButtonSettings> videoRewardButtonSettings = {});
    // Runs the clock from here on, once the upgrades are registered: checks the time away now and
    // on every return, and stamps every going away. Nothing is checked or stamped before.
    void Start();
    bool IsRunning() const { return m_running; }

    // The time away counts from now.
    static void ResetOfflineTime();
    // Announces a payment when the time away since the stamp passes the minimum.
    void CheckOfflineEarnings();
    float GetMinTimeAway() const { return m_minTimeAway; }
    float GetMaxTimeAway() const { return m_maxTimeAway; }

private:
    void OnApplicationAway(bool away);

    std::string m_offlineEarningsKey;
    float m_minTimeAway = 0.0f;  // seconds
    float m_maxTimeAway = 0.0f;  // seconds
    bool m_hasOfflineEarnings = false;
    bool m_running = false;
    std::shared_ptr<const QNSettings::VideoRewardButtonSettings> m_offlineEarningsButtonSettings;

    skid::Connection m_onPause;
    skid::Connection m_onQuit;
};

}  // namespace QNGameplay
