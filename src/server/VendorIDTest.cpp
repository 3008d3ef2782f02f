/*
 * Checks which source VendorID::Get takes an id from, and that the id then stays put. The cases
 * run against a save-data store in a temporary directory, a fake device and an engine whose wall
 * clock stands still, so the time part of a fallback seed is the same throughout a test.
 */
#include "server/VendorID.h"

#include "core/savedata/SaveDataManager.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/time/Clock.h"
#include "support/FakeDevice.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace QNServer {
namespace {

using QNCore::SaveData::SaveDataManager;
using QNCore::SaveData::SubKey;

constexpr const char* DEVICE_ID = "3f2b8c1e-9d4a-4e5f-8a6b-7c8d9e0f1a2b";
constexpr const char* DEVICE_ID_MD5 = "0ED59B6D0A6C38D0521EEB5C85828B7E";

// A save-data store on its own preference file, at a fixed time.
struct SaveDataOnDisk {
    SaveDataOnDisk() : store(dir.File("prefs.db")), saveData(store) {
        EXPECT_TRUE(saveData.Initialise(nullptr));
    }
    // Members are built in this order and destroyed in reverse: the store needs the directory's
    // path, and the manager needs the store.
    skid::testing::TempDir dir;
    skid::PreferenceStore store;
    SaveDataManager saveData;
};

class VendorIDTest : public ::testing::Test {
protected:
    VendorIDTest() { m_engine.SetWallClock(&m_clock); }
    skid::Engine m_engine;
    skid::ManualWallClock m_clock{1'766'000'000'000};
};

TEST_F(VendorIDTest, StoredIdThenTheDeviceIdsDigestThenThePackageFallback) {
    const auto fallback = ::testing::MatchesRegex("com\\.skidline\\.game:[0-9A-F]{32}");
    const struct {
        const char* label;
        const char* stored;  // null: none stored
        const char* deviceId;
        const char* want;  // null: the package fallback
    } cases[] = {
        {"a stored id wins over the device id", "B0A1C2D3", DEVICE_ID, "B0A1C2D3"},
        {"a stored id wins when the device has none", "B0A1C2D3", "n/a", "B0A1C2D3"},
        {"the device id's MD5", nullptr, DEVICE_ID, DEVICE_ID_MD5},
        {"no device id", nullptr, "n/a", nullptr},
        {"an empty device id counts as none", nullptr, "", nullptr},
    };
    // Each case gets a new store, so an id made by one case cannot be found by the next.
    for (auto c : cases) {
        SaveDataOnDisk disk;
        if (c.stored) disk.saveData.SetString(VendorID::VENDOR_ID, SubKey(), c.stored);
        skid::FakeDevice device;
        device.deviceId = c.deviceId;
        const std::string id = VendorID::Get(disk.saveData, device);
        if (c.want)
            EXPECT_EQ(id, c.want) << c.label;
        else
            EXPECT_THAT(id, fallback) << c.label;
        EXPECT_EQ(disk.saveData.GetString(VendorID::VENDOR_ID, SubKey(), ""), id) << c.label;
        // With the id now stored, Get returns before it looks at the device, so a changed device
        // id must make no difference.
        device.deviceId = "another-device";
        EXPECT_EQ(VendorID::Get(disk.saveData, device), id) << c.label << ": once made, it stays";
    }
}

// Both seeds start with the same 1766000000000, so the ids can differ only through the random
// number appended to it.
TEST_F(VendorIDTest, FallbackIdsDifferEvenInTheSameMillisecond) {
    SaveDataOnDisk first;
    SaveDataOnDisk second;
    skid::FakeDevice device;
    EXPECT_NE(VendorID::Get(first.saveData, device), VendorID::Get(second.saveData, device));
}

}  // namespace
}  // namespace QNServer
