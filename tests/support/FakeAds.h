#pragma once

// An ad network that shows nothing: it records every interstitial and rewarded video asked for,
// and the test decides whether a video is ready and how each one ends.

#include "core/services/Services.h"
#include "platform/time/Time.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skid::testing {

class FakeAds final : public QNCore::IAds {
public:
    struct Interstitial {
        std::string location;
        double time;  // game seconds of the request
    };

    // Interstitials are recorded, never shown: none can be shown and none reports back.
    bool CanShowInterstitialAd(const std::string&) override { return false; }
    void ShowInterstitialAd(const std::string& location, std::function<void()>) override {
        interstitials.push_back({location, Time::time()});
    }

    bool CanShowRewardAd(const std::string&) override { return rewardReady; }
    // With `answerAtOnce` the video ends before this returns; otherwise it stays on screen until
    // Answer().
    void ShowRewardAd(const std::string& location,
                      std::function<void(QNCore::VideoResult)> callback) override {
        rewardRequests.push_back(location);
        if (answerAtOnce) {
            if (callback) callback(*answerAtOnce);
            return;
        }
        m_pending = std::move(callback);
        m_playing = true;
    }
    void SetBannerAdsEnabled(bool) override {}
    bool IsAdShowing() override { return m_playing; }

    // Ends the video on screen with `result`; nothing when none is.
    void Answer(QNCore::VideoResult result) {
        auto callback = std::move(m_pending);
        m_pending = nullptr;
        m_playing = false;
        if (callback) callback(result);
    }

    // A network with nothing to show that fails a rewarded video asked for anyway, at once.
    static FakeAds Empty() {
        FakeAds ads;
        ads.rewardReady = false;
        ads.answerAtOnce = QNCore::VideoResult::Failed;
        return ads;
    }

    bool rewardReady = true;
    std::optional<QNCore::VideoResult> answerAtOnce;  // none: each video waits for Answer()
    std::vector<Interstitial> interstitials;
    std::vector<std::string> rewardRequests;  // rewarded videos shown, by location

private:
    std::function<void(QNCore::VideoResult)> m_pending;
    bool m_playing = false;
};

}  // namespace skid::testing
