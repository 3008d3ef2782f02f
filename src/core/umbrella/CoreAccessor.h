#pragma once

#include "core/savedata/SaveDataManager.h"
#include "core/services/CoreServices.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace QNCore {

namespace Stats {
class UseStatsManager;
}

// The six framework-core services behind one accessor: save data, use statistics, device
// settings, local notifications, the core UI and the connection gate. Any of them may be missing;
// then reads answer their default and everything else does nothing. Not owned.
class CoreAccessor {
public:
    struct Services {
        SaveData::SaveDataManager* saveData = nullptr;
        Stats::UseStatsManager* useStats = nullptr;
        IDeviceSettings* deviceSettings = nullptr;
        ILocalNotifications* localNotifications = nullptr;
        ICoreUI* coreUI = nullptr;
        INetworkSettings* networkSettings = nullptr;
    };

    CoreAccessor() = default;
    explicit CoreAccessor(Services services) : m_services(services) {}

    // Save data, in the facade's order: key, default or value, sub-key.
    int32_t GetInt(std::string_view key, int32_t defaultValue, const SaveData::SubKey& subKey = {}) const;
    bool GetBool(std::string_view key, bool defaultValue, const SaveData::SubKey& subKey = {}) const;
    float GetFloat(std::string_view key, float defaultValue, const SaveData::SubKey& subKey = {}) const;
    int64_t GetLong(std::string_view key, int64_t defaultValue, const SaveData::SubKey& subKey = {}) const;
    std::string GetString(std::string_view key, std::string_view defaultValue,
                          const SaveData::SubKey& subKey = {}) const;
    void SetInt(std::string_view key, int32_t value, const SaveData::SubKey& subKey = {});
    void SetBool(std::string_view key, bool value, const SaveData::SubKey& subKey = {});
    void SetFloat(std::string_view key, float value, const SaveData::SubKey& subKey = {});
    void SetLong(std::string_view key, int64_t value, const SaveData::SubKey& subKey = {});
    void SetString(std::string_view key, std::string_view value, const SaveData::SubKey& subKey = {});

    template <typename T>
    std::vector<T> GetList(std::string_view key, const SaveData::SubKey& subKey = {}) const {
        return m_services.saveData ? m_services.saveData->GetList<T>(key, subKey) : std::vector<T>{};
    }
    template <typename T>
    void SetList(std::string_view key, const std::vector<T>& list, const SaveData::SubKey& subKey = {}) {
        if (m_services.saveData) m_services.saveData->SetList<T>(key, subKey, list);
    }
    template <typename K, typename V>
    std::map<K, V> GetDictionary(std::string_view key, const SaveData::SubKey& subKey = {}) const {
        return m_services.saveData ? m_services.saveData->GetDictionary<K, V>(key, subKey) : std::map<K, V>{};
    }
    template <typename K, typename V>
    void SetDictionary(std::string_view key, const std::map<K, V>& dictionary,
                       const SaveData::SubKey& subKey = {}) {
        if (m_services.saveData) m_services.saveData->SetDictionary<K, V>(key, subKey, dictionary);
    }

    // Writes the store to the preference store and flushes it. False when something did not reach
    // the disk (or there is no store).
    bool SaveBucketData();

    Stats::UseStatsManager* GetUseStats() const { return m_services.useStats; }
    SaveData::SaveDataManager* GetSaveData() const { return m_services.saveData; }

    // None when the device settings are gone.
    std::optional<std::string> DeviceGetLanguageCode() const;
    std::optional<std::string> DeviceGetRegion() const;
    // False when the device settings are gone: nothing that needs the network is attempted then.
    bool DeviceHasInternetReachability() const;
    // Hands an https or mailto link to the device's opener; false when the device settings are gone
    // or the device refused it (logged).
    bool OpenLink(const std::string& url);

    void ShowPopUpInfo(std::function<void()> closedCallback, const std::string& overrideBodyText = {});
    skid::GameObject* GetCanvas() const;
    // True when the player may play now (also when there is no gate: a missing service never
    // locks the player out).
    bool CheckForConnectionToPlay(std::function<void()> closedCallback);
    bool IsAirplaneMode() const;
    void CreateLocalPushNotification(int64_t inMilliseconds, const std::string& title,
                                     const std::string& messageBody, const std::string& cancelKey);

    const Services& GetServices() const { return m_services; }

private:
    Services m_services;
};

}  // namespace QNCore
