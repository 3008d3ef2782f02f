/*
 * Decides whether an interstitial may be shown now, from the current settings document and the
 * times of earlier ads. Ad events stamp static clocks, and the queries compare those stamps with
 * the present time, fetching the settings again on each call. The location check first needs the
 * general check to pass, which in turn uses the global cool-down, scaled after a refused consent.
 * Delays are compared strictly, so an elapsed time equal to the delay still blocks, and without ad
 * settings nothing may be shown.
 */
#include "ads/AdsCheckCanShow.h"

#include "ads/AdEvents.h"
#include "core/Tessam.h"
#include "core/stats/UseStatsManager.h"
#include "core/utils/TimeUtils.h"
#include "platform/time/Time.h"
#include "settings/GameSettings.h"

#include <cmath>
#include <limits>

namespace QNAds {

namespace {
int64_t Now() {
    return QNCore::Utils::TimeUtils::GetEpochTimeMills();
}

// Whole milliseconds since the application started, on the unscaled clock.
int64_t ElapsedSinceStart() {
    return static_cast<int64_t>(skid::Time::unscaledTime() * 1000.0);
}

// Gives 0 without a stats manager, which CanShowAnyInterstitial treats like a first boot, so both
// start delays apply.
int NumberOfBoots() {
    const QNCore::Stats::UseStatsManager* stats = QNCore::Umbrella::Instance().Core().GetUseStats();
    return stats ? stats->GetNumberOfBoots() : 0;
}

// The product in double precision, truncated toward zero and held inside the 64-bit range.
int64_t SaturatingProduct(int64_t value, double multiplier) {
    const double product = static_cast<double>(value) * multiplier;
    // NaN would fail both range checks below and reach the cast, so the value is returned
    // unscaled.
    if (std::isnan(product)) return value;
    // 2^63 is the first double past the largest int64.
    constexpr double LIMIT = 9223372036854775808.0;
    // The limits are tested before the cast because converting an out-of-range double to int64_t
    // is undefined behaviour.
    if (product >= LIMIT) return std::numeric_limits<int64_t>::max();
    if (product <= -LIMIT) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(product);
}
}  // namespace

// The handlers capture this, so the connections are kept as members. A cross promotion restarts
// the same clocks as an interstitial, while a skipped rewarded video has no handler here.
AdsCheckCanShow::AdsCheckCanShow() {
    m_onRewardAdShown = AdEvents::RewardAdShown.Subscribe(
        [this](const std::string& location) { UpdateLastRewardAdTime(location); });
    m_onInterstitialAdShown = AdEvents::InterstitialAdShown.Subscribe(
        [this](const std::string& location) { UpdateLastInterstialAdTime(location); });
    m_onCrossPromotionAdShown = AdEvents::CrossPromotionAdShown.Subscribe(
        [this](const std::string& location) { UpdateLastInterstialAdTime(location); });
}

// Zero reads as the start of the epoch, so after a reset the spacing checks see an enormous gap
// and ordinary cool-downs count as over.
void AdsCheckCanShow::ResetClocks() {
    m_timeSinceLastRewardAd = 0;
    m_timeSinceLastInterstitial = 0;
    m_timeSinceLastInterstitialAtLocation.clear();
}

bool AdsCheckCanShow::CanShowAnyInterstitial() const {
    const auto settings = QNCore::Tessam::GetGameSettings();
    const QNSettings::AdSettings* ads =
        settings ? QNSettings::GameSettingsExtensions::GetAdSettings(*settings) : nullptr;
    if (!ads) return false;
    const int64_t now = Now();
    const int64_t elapsed = ElapsedSinceStart();
    bool startDelayPassed = ads->interstitialStartDelay < elapsed;
    // An early boot must outlast both delays: with 30 s and 180 s, 100 s after the start passes
    // the first and fails the second.
    if (startDelayPassed && NumberOfBoots() <= 1)
        startDelayPassed = ads->firstTimeInterstitialStartDelay < elapsed;
    const bool rewardSpacing = now - m_timeSinceLastRewardAd > ads->rewardAdInterstitialCooldown;
    const bool globalSpacing = now - m_timeSinceLastInterstitial > GetInterstitialGlobalCoolDown();
    return startDelayPassed && rewardSpacing && globalSpacing;
}

int64_t AdsCheckCanShow::GetInterstitialGlobalCoolDown() const {
    const auto settings = QNCore::Tessam::GetGameSettings();
    const QNSettings::AdSettings* ads =
        settings ? QNSettings::GameSettingsExtensions::GetAdSettings(*settings) : nullptr;
    if (!ads) return 0;
    const int64_t coolDown = ads->interstitialGlobalCoolDown;
    const QNSettings::GDPR* gdpr = settings->gdpr.get();
    // Only a recorded refusal stretches the cool-down, for example 60000 ms times 1.5 gives 90000.
    // With no manager set or no answer yet, the plain value holds.
    if (gdpr && gdpr->enabled && m_gdprManager && m_gdprManager->HasAnsweredGDPR() &&
        !m_gdprManager->HasGivenConsent())
        return SaturatingProduct(coolDown,
                                 static_cast<double>(gdpr->interstitialGlobalCoolDownNoConsentMultiplier));
    return coolDown;
}

bool AdsCheckCanShow::CanShowInterstitialAtLocation(const std::string& location) const {
    const auto settings = QNCore::Tessam::GetGameSettings();
    const QNSettings::AdSettings* ads =
        settings ? QNSettings::GameSettingsExtensions::GetAdSettings(*settings) : nullptr;
    if (!ads) return false;
    if (!CanShowAnyInterstitial()) return false;
    if (!ads->interstitialLocationSettings || ads->interstitialLocationSettings->empty()) return false;
    // The first entry whose name matches exactly decides, so a later duplicate is not consulted. A
    // location that is not listed is refused.
    for (const auto& entry : *ads->interstitialLocationSettings) {
        if (!entry || entry->location != location) continue;
        if (!entry->canShow) return false;
        const auto last = m_timeSinceLastInterstitialAtLocation.find(location);
        if (last == m_timeSinceLastInterstitialAtLocation.end()) return true;
        return Now() - last->second > entry->cooldown;
    }
    return false;
}

void AdsCheckCanShow::UpdateLastInterstialAdTime(const std::string& location) {
    // One reading serves both stamps, so the global and the location's cool-down start at the same
    // millisecond.
    const int64_t now = Now();
    m_timeSinceLastInterstitial = now;
    m_timeSinceLastInterstitialAtLocation[location] = now;
}

void AdsCheckCanShow::UpdateLastRewardAdTime(const std::string& /*location*/) {
    m_timeSinceLastRewardAd = Now();
}

}  // namespace QNAds
