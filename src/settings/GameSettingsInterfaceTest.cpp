/*
 * Checks the local settings copy from two sides: the file shipped with the assets must fill the
 * sections the game relies on, and unusable input must give no settings and one clear warning.
 * Each test starts a log capture before it builds the interface, because all loading, and so all
 * logging, happens in the constructor. The small helpers keep null checks out of the long table of
 * conditions.
 */
#include "settings/GameSettingsInterface.h"

#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>

namespace QNSettings {
namespace {

// Counts lines, not occurrences: a line that holds the text twice counts once.
size_t CountLines(const skid::LogCapture& log, const std::string& text) {
    const auto lines = log.Lines();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

// The name and canShow must hold for the same entry, so a location that is listed but switched off
// does not count.
bool HasPlayableLocation(const AdSettings& ads, const std::string& location) {
    if (!ads.interstitialLocationSettings) return false;
    for (const auto& entry : *ads.interstitialLocationSettings)
        if (entry->location == location && entry->canShow) return true;
    return false;
}

// The pointers are tested before they are followed, so an absent upgrade or formula gives false
// and not a crash. The cost must start above zero, while the value formula need only be present.
bool HasFormulas(const Record<UpgradeSettings>& upgrade) {
    return upgrade && upgrade->cost && upgrade->value && upgrade->cost->initialValue > 0 &&
           !upgrade->upgradeName.empty();
}

TEST(GameSettingsInterface, TheShippedLocalCopyLoadsCleanlyWithEverySectionTheGameReads) {
    skid::LogCapture log;
    skid::Files files(SKIDLINE_ASSETS_DIR);
    GameSettingsInterface local(files);
    const std::shared_ptr<GameSettings> settings = local.GetGameSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(CountLines(log, "server object:"), 0u);  // every value has its field's type
    EXPECT_TRUE(local.GetSourceName().ends_with("assets/settings/game_settings.json"))
        << local.GetSourceName();

    const GameSettings& s = *settings;
    const auto& gameplay = s.gameplaySettings;
    const auto& cars = s.carSettings;
    // All conditions are worked out while this array is built, before the first is reported. Each
    // row therefore has to test its own pointers from left to right; an unguarded null would end
    // the whole run instead of failing one row.
    const struct {
        const char* what;
        bool holds;
    } checks[] = {
        {"this game's settings document", s.gameID == GameSettings::GAME_ID && s.objectID == "settings"},
        {"remote images", s.webImageSettings && s.webImageSettings->imageCacheTimeout > 0},
        {"notifications", s.pushNotificationInfos && !s.pushNotificationInfos->empty() &&
                              !(*s.pushNotificationInfos)[0]->title.empty()},
        {"an https store link", s.links && skid::Device::IsOpenableLink(s.links->appstoreAndroidURL)},
        {"the connection gate", s.forceConnectionSettings != nullptr},
        {"ratings", s.ratingsSettings && s.ratingsSettings->ratingReviewThreshold >= 1},
        {"mutation history", s.mutationHistorySettings != nullptr},
        {"analytics sampling", s.analitycsSamplingSettings != nullptr},
        {"consent", s.gdpr && s.gdpr->euCountries && s.gdpr->euCountries->size() == 29},
        {"both race interstitials", s.adSettings && HasPlayableLocation(*s.adSettings, "before_results") &&
                                        HasPlayableLocation(*s.adSettings, "after_results")},
        {"ad providers", s.adsPlacementProvider && !s.adsPlacementProvider->interstitial.empty()},
        {"race coins and a win requirement of 3", gameplay && gameplay->levelFinishedSettings &&
                                                      gameplay->levelFinishedSettings->winRequirement == 3 &&
                                                      gameplay->levelFinishedSettings->standardCoinAward > 0},
        {"AI difficulty", gameplay && gameplay->aiDifficultySettings &&
                              gameplay->aiDifficultySettings->min <= gameplay->aiDifficultySettings->max},
        {"crate coins", gameplay && gameplay->crateCoins > 0},
        {"themes", s.themeSettings && s.themeSettings->themes && !s.themeSettings->themes->empty()},
        {"car gifts", cars && cars->unlockCarEveryX > 0 && cars->carUnlocks && !cars->carUnlocks->empty()},
        {"AI car kinds", cars && cars->opponentCarSettings && cars->ambientCarSettings &&
                             (cars->opponentCarSettings->useCars || cars->opponentCarSettings->useKarts)},
        {"three upgrades", s.upgrades && HasFormulas(s.upgrades->speedSettings) &&
                               HasFormulas(s.upgrades->offlineSettings) &&
                               HasFormulas(s.upgrades->bonusCoinSettings)},
        {"an offline-earnings window",
         s.upgrades && s.upgrades->offlineSettings &&
             s.upgrades->offlineSettings->minTimeAway < s.upgrades->offlineSettings->maxTimeAway},
    };
    // EXPECT lets the loop go on after a failure, so one run names every section that is wrong.
    for (const auto& check : checks) EXPECT_TRUE(check.holds) << check.what;

    // The track order follows the catalogue ids: track_01, track_02, ...
    ASSERT_TRUE(s.trackSettings && s.trackSettings->tracks);
    const auto tracks = OrderedClientEntry::SortedByOrder(s.trackSettings->tracks);
    ASSERT_FALSE(tracks.empty());
    // The sorted position must agree with the number in the id, so a gap, a duplicate or a swapped
    // pair fails here. Numbers below 10 get one leading zero: i = 0 gives "track_01", while i = 9
    // gives "track_10" with none.
    for (size_t i = 0; i < tracks.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        EXPECT_EQ(tracks[i]->clientID, "track_" + std::string(number.size() < 2 ? 1 : 0, '0') + number);
    }
    const int32_t loopLastX = s.trackSettings->loopLastX;
    // Accepts -1 or a count from 1 up to the number of tracks: with 12 tracks, 0 and 13 both fail.
    // The cast keeps the comparison signed.
    EXPECT_TRUE(loopLastX == -1 || (loopLastX >= 1 && loopLastX <= static_cast<int32_t>(tracks.size())));
}

TEST(GameSettingsInterface, UnusableTextGivesNoLocalCopyAndOneLineNamingItsSource) {
    // The empty, cut-off and trailing-comma texts are not valid JSON. The array and the string are
    // valid but are not objects, so they take the other half of the same check in Load.
    for (const char* text : {"", "{\"gameID\": ", "[1, 2]", "\"settings\"", "{\"a\": 1,}"}) {
        skid::LogCapture log;
        GameSettingsInterface local(text, "bundle/settings.json");
        EXPECT_EQ(local.GetGameSettings(), nullptr) << text;
        EXPECT_EQ(CountLines(log, "game settings:"), 1u) << text;
        EXPECT_EQ(CountLines(log, "bundle/settings.json"), 1u) << text;
    }
}

// One line that names the file and what is wrong with it.
TEST(GameSettingsInterface, AMissingOrUnreadableAssetGivesNoLocalCopyAndSaysWhichFileAndWhy) {
    // The directory is empty, so the first load finds no file at the path.
    skid::testing::TempDir dir;
    skid::Files files(dir.Path(), dir.Path());
    const std::string path = (dir.Path() / "settings/game_settings.json").string();
    {
        // The inner scope ends this capture before the second one starts, which keeps the two
        // loads' lines apart.
        skid::LogCapture log;
        GameSettingsInterface local(files);
        EXPECT_EQ(local.GetGameSettings(), nullptr);
        EXPECT_EQ(CountLines(log, "game settings: the local copy " + path + " is missing"), 1u);
    }
    // Now the path exists but cannot be read as a file, which leads to the "could not be read"
    // wording instead of "is missing".
    std::filesystem::create_directories(path);  // a folder where the file should be
    skid::LogCapture log;
    GameSettingsInterface local(files);
    EXPECT_EQ(local.GetGameSettings(), nullptr);
    // This is the separate, earlier line that the warning points to with "the line before says
    // why"; the warning itself does not give the cause.
    EXPECT_TRUE(log.Contains(path + " is not a regular file"));
    EXPECT_EQ(CountLines(log, "game settings: the local copy " + path + " could not be read"), 1u);
}

}  // namespace
}  // namespace QNSettings
