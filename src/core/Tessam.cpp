/*
 * Implements the facade calls that do more than forward: adding to a saved int, filling in a
 * localised text, running a rewarded video and counting a play. Each reaches its service through
 * the Umbrella singleton at the time of the call, and nothing is kept here between calls.
 */
#include "core/Tessam.h"

#include "core/stats/UseStatsManager.h"
#include "core/utils/TextFormat.h"
#include "platform/math/SaturatingInt.h"

namespace QNCore {

int32_t Tessam::IncrementAndSetInt(std::string_view key, const SaveData::SubKey& subKey, int32_t increment) {
    // Saturates instead of wrapping: a saved INT32_MAX plus 1 stays INT32_MAX.
    const int32_t value = skid::SaturatingAdd(GetInt(key, 0, subKey), increment);
    SetInt(key, value, subKey);
    return value;
}

std::string Tessam::GetLocalisedText(const std::string& key, const std::vector<std::string>& formatting) {
    return Utils::FormatComposite(GetLocalisedText(key), formatting);
}

void Tessam::ShowRewardAd(const std::string& location, std::function<void()> success,
                          std::function<void()> fail) {
    Umbrella& umbrella = Umbrella::Instance();
    // Holds its own copy of fail, since the ad's callback may run after this method has returned;
    // the check allows an empty one.
    auto failed = [fail] {
        if (fail) fail();
    };
    bool reachable = umbrella.Core().DeviceHasInternetReachability();
    if (!reachable || !umbrella.Ads().CanShowRewardAd(location)) {
        // The popup's own text says "no connection"; with a connection there was simply no video.
        std::string body = reachable ? GetLocalisedText(NO_AD_TO_SHOW_KEY) : std::string();
        umbrella.Core().ShowPopUpInfo({}, body);
        failed();
        return;
    }
    umbrella.Ads().ShowRewardAd(location, [success, failed](VideoResult result) {
        switch (result) {
            case VideoResult::Finished:
                if (success) success();
                return;
            case VideoResult::FailedNoInternet:
                Umbrella::Instance().Core().ShowPopUpInfo({}, {});
                failed();
                return;
            case VideoResult::Failed:
            case VideoResult::Skipped:
                failed();
                return;
        }
    });
}

void Tessam::RecordNewPlay() {
    // Without a statistics service the play is simply not counted.
    if (Stats::UseStatsManager* stats = Umbrella::Instance().Core().GetUseStats()) stats->RecordANewPlay();
}

}  // namespace QNCore
