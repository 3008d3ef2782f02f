#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/scene/Object.h"
#include "platform/ui/Text.h"
#include "settings/UpgradeSettings.h"
#include "ui/popups/PopUpBase.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QNGameplay {

// "Welcome back": the coins earned while the app was away, paid when the player continues.
class OfflineEarningsPopUp final : public QNCore::UI::PopUpBase {
public:
    static constexpr const char* RESOURCE_NAME = "Prefabs/Popups/OfflineEarningsPopUp";

    // Editor values.
    void SetAmountText(skid::ui::Text* amountUI) { m_amountUI = amountUI; }
    void SetEarnedAmountFormat(std::string format) { m_earnedAmountFormat = std::move(format); }
    void SetSymbol(std::string symbol) { m_symbol = std::move(symbol); }

    // `time`: seconds away (whole minutes are paid); `earningsPerMinute` is rounded half to even.
    // The video buttons take part only with button settings, which this game never gives.
    void Configure(int32_t time, float earningsPerMinute,
                   std::shared_ptr<const QNSettings::VideoRewardButtonSettings> videoRewardButtonSettings);
    int32_t GetAmount() const { return m_amount; }
    std::string GetAmountText() const { return m_amountUI ? m_amountUI->GetText() : std::string(); }

    static bool IsShowing() { return s_isShowing; }
    // Bound to the continue button: starts the clock again and pays, once.
    void OnContinueButtonPressed();

    void OnCreate() override;
    void OnDestroy() override;
    ~OfflineEarningsPopUp() override;

protected:
    // Back is the player leaving the popup: the coins are theirs, so it collects as Continue does
    // (closing without paying would throw the time away for good once the stamp moves on).
    void OnHardBackButtonPressed() override { OnContinueButtonPressed(); }

private:
    static inline bool s_isShowing = false;
    static void ResetStatics() { s_isShowing = false; }
    static inline const bool s_resetRegistered =
        skid::StaticResets::Register("OfflineEarningsPopUp", &ResetStatics);

    skid::ObjectRef<skid::ui::Text> m_amountUI;
    std::string m_earnedAmountFormat = "#,##0";
    std::string m_symbol = "$";
    int32_t m_amount = 0;
    bool m_paid = false;
};

}  // namespace QNGameplay
