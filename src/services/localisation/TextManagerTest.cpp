/*
 * Checks the text service in two ways: against the language files shipped with the game, and
 * against small folders written for a single test. The umbrella is one object shared by the whole
 * process, so tests register their service or device there, read texts back through Tessam as the
 * game does, and the fixture clears it afterwards. The shipped languages are compared with English
 * key by key, so a text added to English alone fails here.
 */
#include "services/localisation/TextManager.h"

#include "core/Tessam.h"
#include "core/umbrella/Umbrella.h"
#include "core/utils/NumberText.h"
#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace QNLocalisation {
namespace {

constexpr const char* MISSING = LocalisationManager::KEY_NOT_FOUND;

// Stands in for the platform's device settings with a language the test picks; region and
// reachability are fixed because the checks here look only at the language.
class FixedDevice final : public QNCore::IDeviceSettings {
public:
    explicit FixedDevice(std::string language) : m_language(std::move(language)) {}
    std::string GetLanguageCode() override { return m_language; }
    std::string GetRegion() override { return "PT"; }
    bool HasInternetReachability() override { return true; }

private:
    std::string m_language;
};

class TextManagerTest : public ::testing::Test {
protected:
    // The umbrella has been given pointers to locals of the test body, which are gone by the time
    // this runs; clearing it keeps the next test from reaching them.
    ~TextManagerTest() override { QNCore::Umbrella::Instance().Clear(); }

    skid::Files m_shipped{SKIDLINE_ASSETS_DIR};
};

TEST_F(TextManagerTest, TheDevicesLanguageIsChosenOnceAndServedThroughTheFacade) {
    // The code carries a region on purpose: "pt_BR" has to end up as the language "pt", which is
    // checked below.
    FixedDevice device("pt_BR");
    QNCore::Umbrella::Instance().InitialiseCoreUmbrella({.deviceSettings = &device});
    TextManager texts(m_shipped);
    EXPECT_EQ(texts.Get("Generic.Close"), MISSING) << "nothing before Initialise";
    texts.Initialise();
    QNCore::Umbrella::Instance().InitialiseLocalisationUmbrella(&texts);

    EXPECT_EQ(texts.GetLocalisationManager()->GetCurrentLanguageID(), "pt");
    EXPECT_EQ(QNCore::Tessam::GetLocalisedText("Generic.Close"), "Fechar");
    EXPECT_TRUE(texts.Contains("LevelCompleteScreen.Won"));
    EXPECT_EQ(texts.Count("LevelCompleteScreen.Cheers"), 3);
    EXPECT_EQ(texts.GetAll("LevelCompleteScreen.Cheers").size(), 3u);
    EXPECT_EQ(texts.Get("LevelCompleteScreen.Cheers", 0), "Grande corrida!");
    // The draw may land on any of the three cheers, so the test asks only that it is a real entry
    // and not the marker.
    EXPECT_NE(texts.GetRandom("LevelCompleteScreen.Cheers"), MISSING);

    // Without device settings the game speaks English.
    QNCore::Umbrella::Instance().InitialiseCoreUmbrella({});
    TextManager english(m_shipped);
    english.Initialise();
    EXPECT_EQ(english.Get("Generic.Close"), "Close");
}

// Every key a shipped language lacks would show the missing-text marker to its players.
void CollectKeys(const TextGroup& group, const std::string& path, std::vector<std::string>& keys) {
    // Builds full dotted keys by carrying the path down with its trailing dot: the text "Close" in
    // the group "Generic" gives "Generic.Close", and a text at the top level stays without a dot.
    // Lists are not collected here; the test compares them through Arrays().
    for (const auto& [key, text] : group.texts) keys.push_back(path + key);
    for (const auto& [key, inner] : group.groups) CollectKeys(*inner, path + key + ".", keys);
}

TEST_F(TextManagerTest, TheShippedLanguagesLoadAndHaveEveryKeyTheGameUses) {
    LocalisationManager english(m_shipped);
    english.SetLanguage("en");
    // Without this a failed load of English would leave nothing to compare the other languages
    // with.
    ASSERT_EQ(english.GetCurrentLanguageID(), "en");
    ASSERT_NE(english.GetCurrentLanguage(), nullptr);
    for (const char* key :
         {QNCore::Tessam::NO_AD_TO_SHOW_KEY, "Generic.GameName", "GameScreen.Level",
          "LevelCompleteScreen.TopXFinish", "SwapCosmetic.UnlockNumber", "UpgradeButtons.Max",
          "SettingsScreen.EmailRecipient", "SettingsScreen.EmailSubject", "SettingsScreen.EmailBody",
          "RatingWidget.Title", "RatingWidget.PleaseRate", "RatingWidget.Rate", "RatingWidget.HighPrize",
          "RatingWidget.Low", "RatingWidget.Feedback", "Feedback.EmailRecipient", "Feedback.EmailSubject",
          "Feedback.EmailBody", "OfflineEarnings.Title"})
        EXPECT_TRUE(english.ContainsKey(key)) << key;

    std::vector<std::string> keys;
    CollectKeys(english.GetCurrentLanguage()->Strings(), "", keys);
    for (const std::string id : {"pt"}) {
        LocalisationManager other(m_shipped);
        other.SetLanguage(id);
        // If the manager had stayed on another language, the key checks below would say nothing
        // about this one.
        ASSERT_EQ(other.GetCurrentLanguageID(), id);
        for (const std::string& key : keys) EXPECT_TRUE(other.ContainsKey(key)) << id << " lacks " << key;
        // Lists must match in length too, since an entry is asked for by its index: an index valid
        // in English has to be valid in every language compared.
        for (const auto& [key, items] : english.GetCurrentLanguage()->Arrays())
            EXPECT_EQ(other.GetArrayCount(key), static_cast<int>(items.size())) << id << ": " << key;
    }
}

// Without the folder every text the player sees is the not-found marker: the log must say why.
TEST_F(TextManagerTest, AMissingLocalisationFolderIsLoggedByName) {
    skid::testing::TempDir dir;
    skid::Files files(dir.Path());
    {
        // The block ends this capture before the second one starts, so the message expected here
        // cannot reach the check that it is absent for the shipped files.
        skid::LogCapture log;
        TextManager texts(files);
        texts.Initialise("en");
        EXPECT_TRUE(log.Contains("localisation: no folder " + (dir.Path() / "localisation").string()));
        EXPECT_EQ(texts.Get("Generic.Close"), MISSING);
    }
    skid::LogCapture log;
    TextManager texts(m_shipped);
    texts.Initialise("en");
    EXPECT_FALSE(log.Contains("no folder"));
}

TEST_F(TextManagerTest, ValuesFillPlaceholdersAndNeitherTheTextNorAValueCanBreakThat) {
    skid::testing::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "localisation");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Initialise reads it.
    std::ofstream(dir.Path() / "localisation" / "Localisation_en.json")
        << R"({"locale": "en", "version": 1, "text": {
        "Coins": "You earned ${0}", "Place": "{0} of {1}", "Slip": "Level {0 and {1}} {{0}} {2} {x}"}})";
    skid::Files files(dir.Path());
    TextManager texts(files);
    texts.Initialise("en");
    QNCore::Umbrella::Instance().InitialiseLocalisationUmbrella(&texts);
    using QNCore::Tessam;

    // In "Slip" with the values 7 and 8, "{0 and" is no placeholder because its brace does not
    // close after the digit, "{1}" becomes 8 and leaves the brace behind it, and "{{0}}" comes out
    // as a literal "{0}". "{2}" has no value and "{x}" no number, so both stay as written.
    const struct {
        const char* key;
        std::vector<std::string> values;
        const char* want;
    } cases[] = {
        {"Coins", {QNCore::Utils::FormatThousands(int64_t{1234567})}, "You earned $1,234,567"},
        {"Place", {"{1}", "8"}, "{1} of 8"},  // a value is never read as a placeholder
        {"Place", {"3"}, "3 of {1}"},         // a placeholder without a value stays
        {"Slip", {"7", "8"}, "Level {0 and 8} {0} {2} {x}"},
        {"Missing", {"7"}, MISSING},
    };
    for (const auto& c : cases) EXPECT_EQ(Tessam::GetLocalisedText(c.key, c.values), c.want) << c.key;
}

}  // namespace
}  // namespace QNLocalisation
