#include "server/VendorID.h"

#include "core/savedata/SaveDataManager.h"
#include "core/utils/TimeUtils.h"
#include "platform/codec/Digest.h"
#include "platform/codec/SecureRandom.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"

namespace QNServer {

namespace {

using QNCore::SaveData::SubKey;

// The id made when no stored one exists; empty when it cannot be made.
std::string MakeVendorId(const skid::Device& device) {
    const std::string deviceId = device.DeviceId();
    if (!deviceId.empty() && deviceId != skid::Device::NOT_AVAILABLE) return skid::Digest::Md5Hex(deviceId);

    // The random part comes from the system source, so two installs started in the same
    // millisecond still differ.
    const auto random = skid::SecureRandom::Uint64();
    if (!random) {
        skid::Log::Error("vendor id: no secure random number; none is made this time");
        return {};
    }
    const std::string seed =
        std::to_string(QNCore::Utils::TimeUtils::GetEpochTimeMills()) + std::to_string(*random);
    const std::string digest = skid::Digest::Md5Hex(seed);
    if (digest.empty()) return {};
    return device.PackageId() + ":" + digest;
}

}  // namespace

std::string VendorID::Get(QNCore::SaveData::SaveDataManager& saveData, const skid::Device& device) {
    std::string stored = saveData.GetString(VENDOR_ID, SubKey(), "");
    if (!stored.empty()) return stored;
    std::string made = MakeVendorId(device);
    if (!made.empty()) saveData.SetString(VENDOR_ID, SubKey(), made);
    return made;
}

}  // namespace QNServer
