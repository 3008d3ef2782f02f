/*
 * Normalises language codes and answers queued requests for the advertising id and the country
 * code. A request only stores the current frame number, and OnUpdate answers those stored in an
 * earlier frame, so a caller is never answered from inside its own request. The device is read
 * when the answer is due, not when it was asked for.
 */
#include "core/device/DeviceSettingsManager.h"

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

#include <utility>

namespace QNCore {

std::string DeviceSettingsManager::CleanLanguageCode(const std::string& code) {
    if (code.find("zh") != std::string::npos)
        return code.find("Hant") != std::string::npos ? "zh_Hant" : "zh_Hans";
    // For "sr-Latn-RS" the dashes are at 2 and 7, so the second part is 7 - 2 - 1 = 4 characters
    // long and the result is "sr_Latn".
    size_t dash = code.find('-');
    if (dash == std::string::npos) return code;
    size_t second = code.find('-', dash + 1);
    return code.substr(0, dash) + "_" +
           code.substr(dash + 1, second == std::string::npos ? second : second - dash - 1);
}

bool DeviceSettingsManager::IsCountryCode(const std::string& region) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return region.size() == 2 && letter(region[0]) && letter(region[1]);
}

int64_t DeviceSettingsManager::FrameNow() const {
    return GetEngine().GetTimeState().frameCount;
}

void DeviceSettingsManager::RequestAdvertisingIdentifier(AdvertisingIdCallback callback) {
    // An empty callback is dropped here, so OnUpdate can call each stored one unchecked.
    if (callback) m_advertisingIdRequests.emplace_back(FrameNow(), std::move(callback));
}

void DeviceSettingsManager::RequestCountryCode() {
    m_countryCodeRequests.push_back(FrameNow());
}

void DeviceSettingsManager::OnUpdate() {
    const int64_t now = FrameNow();
    // Due callbacks leave the queue before any of them runs, so one that asks again can add to the
    // queue without upsetting this loop.
    std::vector<AdvertisingIdCallback> due;
    for (auto it = m_advertisingIdRequests.begin(); it != m_advertisingIdRequests.end();) {
        if (it->first < now) {
            due.push_back(std::move(it->second));
            it = m_advertisingIdRequests.erase(it);
        } else {
            ++it;
        }
    }
    if (!due.empty()) {
        // One reading of the device serves all callbacks due in this frame.
        const skid::Device::AdvertisingIdentifier answer = m_device.GetAdvertisingIdentifier();
        for (auto& callback : due) callback(answer.id, answer.trackingEnabled, answer.error);
    }

    size_t countryAnswers = 0;
    for (auto it = m_countryCodeRequests.begin(); it != m_countryCodeRequests.end();) {
        if (*it < now) {
            ++countryAnswers;
            it = m_countryCodeRequests.erase(it);
        } else {
            ++it;
        }
    }
    if (countryAnswers == 0) return;
    const std::string region = m_device.Region();
    if (!IsCountryCode(region)) {
        if (!region.empty())
            skid::Log::Info("device: the region \"{}\" is no country code; none sent", region);
        return;
    }
    // Only ASCII letters get this far, so "gb" becomes "GB" without help from the locale.
    std::string code = region;
    for (char& c : code)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Raised once per request, so two requests due together give listeners the code twice.
    for (size_t i = 0; i < countryAnswers; ++i) CountryCodeReceived.Raise(code);
}

}  // namespace QNCore
