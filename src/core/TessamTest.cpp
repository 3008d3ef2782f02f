/*
 * Drives the static Tessam calls against fakes installed in the Umbrella singleton, and checks
 * what reaches the caller, the popups and the device. The fixture installs the fakes before each
 * test and clears the singleton afterwards, so tests do not inherit each other's services. Two
 * tests call InitialiseCoreUmbrella again to swap the core services midway. The last test needs no
 * fixture, because it calls a static function of DeviceSettingsManager directly.
 */
#include "core/Tessam.h"

#include "core/device/DeviceSettingsManager.h"
#include "core/savedata/SaveDataManager.h"
#include "core/utils/TextFormat.h"
#include "platform/storage/PreferenceStore.h"
#include "support/FakeAds.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>

namespace QNCore {
namespace {

struct FakeCoreUI final : ICoreUI {
    std::vector<std::string> popups;  // the body text each popup was opened with ("" for its own)
    void ShowPopUpInfo(std::function<void()>, const std::string& body) override { popups.push_back(body); }
    skid::GameObject* GetCanvas() override { return nullptr; }
};

struct FakeDeviceSettings final : IDeviceSettings {
    bool reachable = true;
    std::string GetLanguageCode() override { return "en"; }
    std::string GetRegion() override { return "GB"; }
    bool HasInternetReachability() override { return reachable; }
    std::vector<std::string> opened;
    // Records the link before judging it, so a test can tell a link the device refused from one
    // that never got here.
    bool OpenLink(const std::string& url) override {
        opened.push_back(url);
        return url.rfind("https://", 0) == 0;
    }
};

// Knows two keys; any other key gives an empty text.
struct FakeLocalisation final : ILocalisation {
    std::string GetLocalisedString(const std::string& key) override {
        if (key == Tessam::NO_AD_TO_SHOW_KEY) return "No video right now";
        if (key == "Level") return "Level {0} of {1}";
        return {};
    }
};

class TessamTest : public ::testing::Test {
protected:
    TessamTest() {
        CoreAccessor::Services services;
        services.coreUI = &m_ui;
        services.deviceSettings = &m_device;
        Umbrella::Instance().InitialiseCoreUmbrella(services);
        Umbrella::Instance().InitialiseAdsUmbrella(&m_ads);
        Umbrella::Instance().InitialiseLocalisationUmbrella(&m_localisation);
    }
    // Runs before the members are destroyed, so the singleton lets go of the fakes while they
    // still exist.
    ~TessamTest() override { Umbrella::Instance().Clear(); }

    skid::testing::FakeAds m_ads;
    FakeCoreUI m_ui;
    FakeDeviceSettings m_device;
    FakeLocalisation m_localisation;
};

TEST_F(TessamTest, EveryRewardAdOutcomeReachesTheCaller) {
    // Each row sets the network and the ad's readiness, then the result the video reports; nullopt
    // means it reports none, either because no video starts or because it is still playing.
    const struct {
        const char* name;
        bool reachable;
        bool canShow;
        std::optional<VideoResult> result;
        const char* want;  // "success", "fail" or "" (still waiting)
        bool videoShown;
        std::vector<std::string> popups;
    } cases[] = {
        {"watched", true, true, VideoResult::Finished, "success", true, {}},
        {"skipped", true, true, VideoResult::Skipped, "fail", true, {}},
        {"failed", true, true, VideoResult::Failed, "fail", true, {}},
        {"lost the network", true, true, VideoResult::FailedNoInternet, "fail", true, {""}},
        {"offline", false, true, std::nullopt, "fail", false, {""}},
        {"nothing to show", true, false, std::nullopt, "fail", false, {"No video right now"}},
        {"still playing", true, true, std::nullopt, "", true, {}},
    };
    for (const auto& c : cases) {
        // One fixture serves all rows, so requests and popups left by the previous row must go
        // first.
        m_ads = skid::testing::FakeAds{};
        m_ads.rewardReady = c.canShow;
        m_ads.answerAtOnce = c.result;
        m_ui.popups.clear();
        m_device.reachable = c.reachable;
        std::string heard;
        // Both callbacks append to one string, so a double answer such as "failfail" or
        // "successfail" would fail the comparison too.
        Tessam::ShowRewardAd(
            "upgrade_speed", [&] { heard += "success"; }, [&] { heard += "fail"; });
        EXPECT_EQ(heard, c.want) << c.name;
        EXPECT_EQ(!m_ads.rewardRequests.empty(), c.videoShown) << c.name;
        EXPECT_EQ(m_ui.popups, c.popups) << c.name;
    }
}

TEST_F(TessamTest, SaveOperationsForwardToTheStoreAndAnswerDefaultsWithoutOne) {
    // The fixture sets no saveData, so the read gives back the caller's 7, the write has nowhere
    // to go and Save reports false.
    EXPECT_EQ(Tessam::GetInt("track_index", 7), 7);  // no store yet
    Tessam::SetInt("track_index", 3);
    EXPECT_FALSE(Tessam::Save());

    skid::testing::TempDir dir;
    skid::PreferenceStore store(dir.File("prefs.db"));
    SaveData::SaveDataManager saveData(store);
    ASSERT_TRUE(saveData.Initialise(nullptr));
    CoreAccessor::Services services;
    services.saveData = &saveData;
    // Replaces the fixture's core services with a set that holds only the save data.
    Umbrella::Instance().InitialiseCoreUmbrella(services);

    // The key has no value yet, so counting starts from 0: 0 + 3 gives 3, then 3 + 3 gives 6.
    EXPECT_EQ(Tessam::IncrementAndSetInt("ads_watched", {}, 3), 3);
    EXPECT_EQ(Tessam::IncrementAndSetInt("ads_watched", {}, 3), 6);
    // A saved count at the limit stays there instead of wrapping negative.
    Tessam::SetInt("ads_watched", INT32_MAX);
    EXPECT_EQ(Tessam::IncrementAndSetInt("ads_watched", {}, 1), INT32_MAX);
    // The lower limit holds as well: one above INT32_MIN, minus 5, stops at INT32_MIN.
    Tessam::SetInt("ads_watched", INT32_MIN + 1);
    EXPECT_EQ(Tessam::IncrementAndSetInt("ads_watched", {}, -5), INT32_MIN);
    Tessam::SetString("AB_TEST_GROUP", "b", SaveData::SubKey("speed"));
    EXPECT_EQ(Tessam::GetString("AB_TEST_GROUP", "none", SaveData::SubKey("speed")), "b");
    // The same key without the sub-key is a separate entry, so the "b" saved under "speed" is not
    // seen and the default comes back.
    EXPECT_EQ(Tessam::GetString("AB_TEST_GROUP", "none"), "none");
    EXPECT_TRUE(Tessam::Save());
}

TEST_F(TessamTest, LocalisedTextFillsItsPlaceholders) {
    EXPECT_EQ(Tessam::GetLocalisedText("Level", {"3", "10"}), "Level 3 of 10");
    // Doubled braces become literal ones, so "{{{0}}}" gives "{a}". "{x}" is no index and "{9}" is
    // past the two values, so both stay as written.
    EXPECT_EQ(Utils::FormatComposite("{{{0}}} {1} {x} {9}", {"a", "b"}), "{a} b {x} {9}");
}

TEST_F(TessamTest, LinksGoToTheDeviceSettingsWhichMayRefuseThem) {
    EXPECT_TRUE(Tessam::OpenLink("https://skidline.example/privacy"));
    EXPECT_FALSE(Tessam::OpenLink("javascript:alert(1)"));
    EXPECT_EQ(m_device.opened,
              (std::vector<std::string>{"https://skidline.example/privacy", "javascript:alert(1)"}));
    // An empty set of services takes the device settings away; the link is then refused without
    // reaching the fake, whose count stays at 2.
    Umbrella::Instance().InitialiseCoreUmbrella({});
    EXPECT_FALSE(Tessam::OpenLink("https://skidline.example/privacy")) << "no device settings, no link";
    EXPECT_EQ(m_device.opened.size(), 2u);
}

TEST(DeviceSettingsManager, LanguageCodesTakeTheFrameworksForm) {
    // A Chinese code without "Hant" falls back to "zh_Hans", even a bare "zh"; for other
    // languages, parts after the second are dropped.
    const struct {
        const char* platform;
        const char* want;
    } cases[] = {{"pt-BR", "pt_BR"},
                 {"zh-Hant-TW", "zh_Hant"},
                 {"zh-CN", "zh_Hans"},
                 {"zh", "zh_Hans"},
                 {"en", "en"},
                 {"sr-Latn-RS", "sr_Latn"},
                 {"", ""}};
    for (auto c : cases)
        EXPECT_EQ(DeviceSettingsManager::CleanLanguageCode(c.platform), c.want) << c.platform;
}

}  // namespace
}  // namespace QNCore
