/*
 * Passes each call on to the matching service pointer in m_services after testing it for null, so
 * callers need no checks of their own. The save-data calls also reorder their arguments, because
 * the store takes the sub-key before the default or value. A missing service mostly answers with
 * the default, nullopt, null or false, but the connection gate answers true.
 */
#include "core/umbrella/CoreAccessor.h"

#include "platform/log/Log.h"

namespace QNCore {

using SaveData::SubKey;

int32_t CoreAccessor::GetInt(std::string_view key, int32_t defaultValue, const SubKey& subKey) const {
    return m_services.saveData ? m_services.saveData->GetInt(key, subKey, defaultValue) : defaultValue;
}
bool CoreAccessor::GetBool(std::string_view key, bool defaultValue, const SubKey& subKey) const {
    return m_services.saveData ? m_services.saveData->GetBool(key, subKey, defaultValue) : defaultValue;
}
float CoreAccessor::GetFloat(std::string_view key, float defaultValue, const SubKey& subKey) const {
    return m_services.saveData ? m_services.saveData->GetFloat(key, subKey, defaultValue) : defaultValue;
}
int64_t CoreAccessor::GetLong(std::string_view key, int64_t defaultValue, const SubKey& subKey) const {
    return m_services.saveData ? m_services.saveData->GetLong(key, subKey, defaultValue) : defaultValue;
}
std::string CoreAccessor::GetString(std::string_view key, std::string_view defaultValue,
                                    const SubKey& subKey) const {
    // The default is only a view, so it is copied into a string of its own. The conversion must be
    // written out because a string_view does not turn into a std::string implicitly.
    return m_services.saveData ? m_services.saveData->GetString(key, subKey, defaultValue)
                               : std::string(defaultValue);
}

void CoreAccessor::SetInt(std::string_view key, int32_t value, const SubKey& subKey) {
    // Without a store the value is dropped and the caller is not told; a later GetInt then answers
    // its default.
    if (m_services.saveData) m_services.saveData->SetInt(key, subKey, value);
}
void CoreAccessor::SetBool(std::string_view key, bool value, const SubKey& subKey) {
    if (m_services.saveData) m_services.saveData->SetBool(key, subKey, value);
}
void CoreAccessor::SetFloat(std::string_view key, float value, const SubKey& subKey) {
    if (m_services.saveData) m_services.saveData->SetFloat(key, subKey, value);
}
void CoreAccessor::SetLong(std::string_view key, int64_t value, const SubKey& subKey) {
    if (m_services.saveData) m_services.saveData->SetLong(key, subKey, value);
}
void CoreAccessor::SetString(std::string_view key, std::string_view value, const SubKey& subKey) {
    if (m_services.saveData) m_services.saveData->SetString(key, subKey, value);
}

bool CoreAccessor::SaveBucketData() {
    // A missing store and a failed save give the same false.
    return m_services.saveData && m_services.saveData->Save();
}

std::optional<std::string> CoreAccessor::DeviceGetLanguageCode() const {
    if (!m_services.deviceSettings) return std::nullopt;
    return m_services.deviceSettings->GetLanguageCode();
}

std::optional<std::string> CoreAccessor::DeviceGetRegion() const {
    if (!m_services.deviceSettings) return std::nullopt;
    return m_services.deviceSettings->GetRegion();
}

bool CoreAccessor::DeviceHasInternetReachability() const {
    return m_services.deviceSettings && m_services.deviceSettings->HasInternetReachability();
}

// Both failures return false and differ only in the log message, which leaves out the link itself.
bool CoreAccessor::OpenLink(const std::string& url) {
    if (!m_services.deviceSettings) {
        skid::Log::Warn("link: no device settings to open a link with");
        return false;
    }
    if (!m_services.deviceSettings->OpenLink(url)) {
        skid::Log::Warn("link: the device did not open the link");
        return false;
    }
    return true;
}

void CoreAccessor::ShowPopUpInfo(std::function<void()> closedCallback, const std::string& overrideBodyText) {
    // Without a core UI the callback is discarded and never called, so nothing essential may wait
    // for it.
    if (m_services.coreUI) m_services.coreUI->ShowPopUpInfo(std::move(closedCallback), overrideBodyText);
}

skid::GameObject* CoreAccessor::GetCanvas() const {
    return m_services.coreUI ? m_services.coreUI->GetCanvas() : nullptr;
}

bool CoreAccessor::CheckForConnectionToPlay(std::function<void()> closedCallback) {
    // With no gate the || stops at the first test: the answer is true and `closedCallback` is
    // never called.
    return !m_services.networkSettings ||
           m_services.networkSettings->CheckForConnectionToPlay(std::move(closedCallback));
}

bool CoreAccessor::IsAirplaneMode() const {
    // A missing service reads as not being in airplane mode.
    return m_services.networkSettings && m_services.networkSettings->IsAirplaneMode();
}

void CoreAccessor::CreateLocalPushNotification(int64_t inMilliseconds, const std::string& title,
                                               const std::string& messageBody, const std::string& cancelKey) {
    if (m_services.localNotifications)
        m_services.localNotifications->Schedule(inMilliseconds, title, messageBody, cancelKey);
}

}  // namespace QNCore
