#pragma once

#include <string>

namespace skid {
class Device;
}
namespace QNCore::SaveData {
class SaveDataManager;
}

namespace QNServer {

// The device-derived identifier sent when the player is created, kept in the save-data store so it
// stays the same for the install.
class VendorID {
public:
    static constexpr const char* VENDOR_ID = "vendor_id";

    // The stored id when there is one. Otherwise the MD5 of the device's identifier, or, when the
    // device has none, "<package id>:" and the MD5 of the time and a secure random number; the
    // result is stored for next time (reaching the disk with the store's next save). Empty (and
    // nothing stored) only when no random number could be had.
    static std::string Get(QNCore::SaveData::SaveDataManager& saveData, const skid::Device& device);
};

}  // namespace QNServer
