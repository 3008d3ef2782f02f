#pragma once

#include "ads/AdsProviderBase.h"
#include "platform/adnetwork/AdSdk.h"

#include <string>
#include <vector>

namespace QNAds {

// The provider over the ad-mediation SDK: one instance serves every kind configured with its name.
// It translates the SDK's callbacks into the process-wide callback lists.
class AdsProviderIronSource final : public AdsProviderBase {
public:
    // The game's key with the ad network (eight lower-case hexadecimal digits).
    static constexpr const char* APP_KEY = "1c5e8a3f";

    // `userId`: the device's vendor identifier, which the SDK reports users by.
    AdsProviderIronSource(skid::AdSdk& sdk, std::string userId) : m_sdk(sdk), m_userId(std::move(userId)) {}

    void Init(skid::GameObject& parentObject) override;
    void OnDisable() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() override { return m_sdk.IsInterstitialReady(); }
    void ShowInterstitial(const std::string& location) override;
    bool IsInterstitialPlacementCapped(const std::string& location) override {
        return m_sdk.IsInterstitialPlacementCapped(location);
    }
    bool IsRewardedVideoAvailable(const std::string& location) override;
    void ShowRewardedVideo(const std::string& location) override { m_sdk.ShowRewardedVideo(location); }
    void OnApplicationPause(bool isPaused) override { m_sdk.OnApplicationPause(isPaused); }
    void LoadBanner() override { m_sdk.LoadBanner(m_bannerSize, m_bannerPosition); }
    void SetBannerPosition(BannerPosition pos) override {
        m_bannerPosition = static_cast<skid::AdSdk::BannerPosition>(static_cast<int>(pos));
    }
    void DestroyBanner() override { m_sdk.DestroyBanner(); }
    void SetConsent(bool consented) override { m_sdk.SetConsent(consented); }
    bool AnswersShows() const override { return true; }

private:
    skid::AdSdk& m_sdk;
    std::string m_userId;
    skid::AdSdk::BannerSize m_bannerSize = skid::AdSdk::BannerSize::STANDARD;
    skid::AdSdk::BannerPosition m_bannerPosition = skid::AdSdk::BannerPosition::BOTTOM;
    std::vector<skid::Connection> m_subscriptions;
};

}  // namespace QNAds
