#pragma once

#include "core/savedata/SubKey.h"
#include "core/services/Services.h"
#include "core/umbrella/Umbrella.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QNCore {

// The one-line forwards that the game's own code calls. Save operations take (key, default or
// value, sub-key); the sub-key has its own type so it cannot be swapped with a default string.
class Tessam {
public:
    static constexpr const char* NO_AD_TO_SHOW_KEY = "PopupNoConnection.NoAdToShow";

    static int32_t GetInt(std::string_view key, int32_t defaultValue, const SaveData::SubKey& subKey = {}) {
        return Umbrella::Instance().Core().GetInt(key, defaultValue, subKey);
    }
    static float GetFloat(std::string_view key, float defaultValue, const SaveData::SubKey& subKey = {}) {
        return Umbrella::Instance().Core().GetFloat(key, defaultValue, subKey);
    }
    static bool GetBool(std::string_view key, bool defaultValue, const SaveData::SubKey& subKey = {}) {
        return Umbrella::Instance().Core().GetBool(key, defaultValue, subKey);
    }
    static int64_t GetLong(std::string_view key, int64_t defaultValue, const SaveData::SubKey& subKey = {}) {
        return Umbrella::Instance().Core().GetLong(key, defaultValue, subKey);
    }
    static std::string GetString(std::string_view key, std::string_view defaultValue,
                                 const SaveData::SubKey& subKey = {}) {
        return Umbrella::Instance().Core().GetString(key, defaultValue, subKey);
    }
    static void SetInt(std::string_view key, int32_t value, const SaveData::SubKey& subKey = {}) {
        Umbrella::Instance().Core().SetInt(key, value, subKey);
    }
    static void SetFloat(std::string_view key, float value, const SaveData::SubKey& subKey = {}) {
        Umbrella::Instance().Core().SetFloat(key, value, subKey);
    }
    static void SetBool(std::string_view key, bool value, const SaveData::SubKey& subKey = {}) {
        Umbrella::Instance().Core().SetBool(key, value, subKey);
    }
    static void SetLong(std::string_view key, int64_t value, const SaveData::SubKey& subKey = {}) {
        Umbrella::Instance().Core().SetLong(key, value, subKey);
    }
    static void SetString(std::string_view key, std::string_view value, const SaveData::SubKey& subKey = {}) {
        Umbrella::Instance().Core().SetString(key, value, subKey);
    }
    template <typename T>
    static std::vector<T> GetList(std::string_view key, const SaveData::SubKey& subKey = {}) {
        return Umbrella::Instance().Core().GetList<T>(key, subKey);
    }
    template <typename T>
    static void SetList(std::string_view key, const std::vector<T>& value,
                        const SaveData::SubKey& subKey = {}) {
        Umbrella::Instance().Core().SetList<T>(key, value, subKey);
    }
    template <typename K, typename V>
    static std::map<K, V> GetDictionary(std::string_view key, const SaveData::SubKey& subKey = {}) {
        return Umbrella::Instance().Core().GetDictionary<K, V>(key, subKey);
    }
    template <typename K, typename V>
    static void SetDictionary(std::string_view key, const std::map<K, V>& value,
                              const SaveData::SubKey& subKey = {}) {
        Umbrella::Instance().Core().SetDictionary<K, V>(key, value, subKey);
    }
    // Reads the int (default 0), adds `increment`, writes it back and returns the new value.
    static int32_t IncrementAndSetInt(std::string_view key, const SaveData::SubKey& subKey,
                                      int32_t increment);
    // Everything to the preference store and the disk. True only when it all got there.
    static bool Save() { return Umbrella::Instance().Core().SaveBucketData(); }

    static std::shared_ptr<const QNSettings::GameSettings> GetGameSettings() {
        return Umbrella::Instance().GameSettings().GetGameSettings();
    }
    static std::string GetLocalisedText(const std::string& key) {
        return Umbrella::Instance().Localisation().GetLocalisedString(key);
    }
    // The localised text used as a composite format string: {0}, {1}, ... take the values in order.
    static std::string GetLocalisedText(const std::string& key, const std::vector<std::string>& formatting);

    static void SendEvent(const std::string& eventName, const AnalyticsParams& params = {}) {
        Umbrella::Instance().Analytics().SendEvent(eventName, params);
    }
    static void SendProgressionEvent(int level, int stage, ProgressPhase phase, ProgressState progressState,
                                     int score) {
        Umbrella::Instance().Analytics().SendProgressionEvent(level, stage, phase, progressState, score);
    }

    static void PlaySFX(const std::string& clip, float delay = 0.0f, bool force = false, bool looping = false,
                        std::function<void()> callback = {}, int channel = 0, float pitch = 1.0f) {
        Umbrella::Instance().Audio().PlaySFX(clip, delay, force, looping, std::move(callback), channel,
                                             pitch);
    }
    static void PlayMusic(const std::string& clip, float delay = 0.0f, bool force = false,
                          bool looping = true, std::function<void()> callback = {}, int channel = 0,
                          float pitch = 1.0f) {
        Umbrella::Instance().Audio().PlayMusic(clip, delay, force, looping, std::move(callback), channel,
                                               pitch);
    }
    static void PlayOneShotSFX(const std::string& clip, float volume = 1.0f, int channel = 0,
                               float pitch = 1.0f) {
        Umbrella::Instance().Audio().PlayOneShotSFX(clip, volume, channel, pitch);
    }
    static void StopSFX(int channel) { Umbrella::Instance().Audio().Stop(channel); }

    static void TriggerHaptics(HapticType type) { Umbrella::Instance().Haptics().Trigger(type); }

    static void ShowInterstitialAd(const std::string& location, std::function<void()> finished = {}) {
        Umbrella::Instance().Ads().ShowInterstitialAd(location, std::move(finished));
    }
    // A rewarded video for a reward. `success` runs when it was watched to the end; every other
    // outcome (no network, nothing to show, a failure, a skip) runs `fail`, so the caller always
    // hears back. Where nothing can be shown the information popup says why.
    static void ShowRewardAd(const std::string& location, std::function<void()> success,
                             std::function<void()> fail);
    // Whether a rewarded video for `location` could be shown now (a connection and a video ready).
    static bool CanShowRewardAd(const std::string& location) {
        Umbrella& umbrella = Umbrella::Instance();
        return umbrella.Core().DeviceHasInternetReachability() && umbrella.Ads().CanShowRewardAd(location);
    }
    static void EnableBannerAds(bool enabled) { Umbrella::Instance().Ads().SetBannerAdsEnabled(enabled); }

    // An https or mailto link opened by the device's handler (no shell); false when refused.
    static bool OpenLink(const std::string& url) { return Umbrella::Instance().Core().OpenLink(url); }

    static void RecordNewPlay();
    static void ShowRateUs() { Umbrella::Instance().Rating().TryShowRatingPopUp(); }
    static void ShowPopUpInfo(std::function<void()> closedCallback,
                              const std::string& overrideBodyText = {}) {
        Umbrella::Instance().Core().ShowPopUpInfo(std::move(closedCallback), overrideBodyText);
    }
    // True when the player may play now; otherwise the connection popup is up and closeCallback
    // runs when it closes.
    static bool CheckCanPlay(std::function<void()> closeCallback) {
        return Umbrella::Instance().Core().CheckForConnectionToPlay(std::move(closeCallback));
    }
    static bool IsInAirplaneMode() { return Umbrella::Instance().Core().IsAirplaneMode(); }
};

}  // namespace QNCore
