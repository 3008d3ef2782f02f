/*
 * Checks how a settings document comes out of JSON: which sections and defaults exist before
 * parsing, what a partial or odd value does to them, and how numbers are fitted to their fields.
 * The parsing tests pass a short text through Read and look at the resulting fields, often from a
 * table of cases whose text is printed on failure. The others cover the ordered track list, the
 * choice between Android and general sections, and the rule by which the server cache replaces a
 * stored document.
 */
#include "settings/GameSettings.h"

#include "core/json/JsonSerializer.h"
#include "server/ResponseObjectHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace QNSettings {
namespace {

using QNCore::JsonSerializer;
using QNCore::JsonValue;

// The check is an EXPECT because ASSERT cannot be used in a function that returns a value; on text
// that does not decode the caller still gets a document with its defaults.
std::shared_ptr<GameSettings> Read(std::string_view text) {
    auto document = std::make_shared<GameSettings>();
    auto value = JsonSerializer::JsonDecode(text);
    EXPECT_TRUE(value && value->IsTable()) << text;
    if (value) document->ParseResponse(std::move(*value), true);
    return document;
}

TEST(GameSettings, AFreshDocumentHoldsOnlyTheABGroupRatingsAndConsent) {
    GameSettings settings;
    EXPECT_EQ(settings.abGroup, "default");
    ASSERT_NE(settings.ratingsSettings, nullptr);
    EXPECT_TRUE(settings.ratingsSettings->iosNative);
    EXPECT_FALSE(settings.ratingsSettings->androidEnabled);
    EXPECT_EQ(settings.ratingsSettings->ratingReviewThreshold, 4);
    EXPECT_EQ(settings.ratingsSettings->showAfterXGames, 2);
    ASSERT_NE(settings.gdpr, nullptr);
    // Asserted, because front and back below need a list that exists and is not empty.
    ASSERT_TRUE(settings.gdpr->euCountries && settings.gdpr->euCountries->size() == 29);
    EXPECT_EQ(settings.gdpr->euCountries->front(), "GB");
    EXPECT_EQ(settings.gdpr->euCountries->back(), "AT");
    EXPECT_EQ(settings.gdpr->showGDPRReminderEveryX, 2);
    EXPECT_EQ(settings.gdpr->interstitialGlobalCoolDownNoConsentMultiplier, 1.0f);
    EXPECT_FALSE(settings.gdpr->enabled);

    // Plain void pointers let sections of different types share one array; the index printed on
    // failure gives the position in it.
    const void* absent[] = {settings.webImageSettings.get(),
                            settings.links.get(),
                            settings.forceConnectionSettings.get(),
                            settings.forceConnectionSettingsAndroid.get(),
                            settings.mutationHistorySettings.get(),
                            settings.analitycsSamplingSettings.get(),
                            settings.adSettings.get(),
                            settings.adSettingsAndroid.get(),
                            settings.adsPlacementProvider.get(),
                            settings.peltoSettings.get(),
                            settings.gameplaySettings.get(),
                            settings.themeSettings.get(),
                            settings.carSettings.get(),
                            settings.trackSettings.get(),
                            settings.upgrades.get()};
    for (size_t i = 0; i < std::size(absent); ++i) EXPECT_EQ(absent[i], nullptr) << i;
    // This field is tested with has_value rather than against null, so it cannot join the array.
    EXPECT_FALSE(settings.pushNotificationInfos.has_value());
}

// A section given with few (or no) keys keeps the defaults of the rest.
TEST(GameSettings, PartialSectionsKeepTheDefaultsOfWhatTheyOmit) {
    const struct {
        const char* json;
        // The predicates dereference sections without a check, so a case must name each section it
        // looks into unless a fresh document already holds it, as with gdpr and ratingsSettings.
        std::function<bool(const GameSettings&)> holds;
    } cases[] = {
        {R"({"gdpr": {"enabled": true}})",
         [](const GameSettings& s) {
             // Only enabled was given, so the 29 countries, the reminder interval and the
             // multiplier are those of a fresh document.
             return s.gdpr->enabled && s.gdpr->euCountries->size() == 29 &&
                    s.gdpr->showGDPRReminderEveryX == 2 &&
                    s.gdpr->interstitialGlobalCoolDownNoConsentMultiplier == 1.0f;
         }},
        {R"({"gdpr": {"euCountries": []}})",
         [](const GameSettings& s) { return s.gdpr->euCountries->size() == 29; }},
        {R"({"gdpr": {"euCountries": ["FR", "DE"]}})",
         [](const GameSettings& s) {
             // A list with entries replaces the default countries instead of adding to them, while
             // the empty list above leaves all 29.
             return *s.gdpr->euCountries == std::vector<std::string>{"FR", "DE"};
         }},
        {R"({"ratingsSettings": {"androidEnabled": true}})",
         [](const GameSettings& s) {
             return s.ratingsSettings->androidEnabled && s.ratingsSettings->iosNative &&
                    s.ratingsSettings->ratingReviewThreshold == 4 && s.ratingsSettings->showAfterXGames == 2;
         }},
        {R"({"mutationHistorySettings": {}})",
         [](const GameSettings& s) {
             // An empty object is enough to create the section with its defaults.
             return s.mutationHistorySettings->defaultTimeOut == 10 &&
                    s.mutationHistorySettings->defaultPositiveMutationsCount == 10;
         }},
        {R"({"gameplaySettings": {"aiDifficultySettings": {"max": 2}}})",
         [](const GameSettings& s) {
             // Creating a section does not create its siblings: the integer 2 arrives as 2.0f in
             // max, and levelFinishedSettings stays null.
             const auto& ai = *s.gameplaySettings->aiDifficultySettings;
             return ai.increment == 0.1f && ai.decrement == 0.1f && ai.max == 2.0f && ai.min == 0.1f &&
                    !s.gameplaySettings->levelFinishedSettings;
         }},
        {R"({"gameplaySettings": {"prizeBoxSettings": {}, "cosmeticSettings": {}}})",
         [](const GameSettings& s) {
             return s.gameplaySettings->prizeBoxSettings->prizeOrderScalar == 1.0f &&
                    s.gameplaySettings->cosmeticSettings->unlockEveryLevel == 3;
         }},
        {R"({"upgrades": {"speedSettings": {"cost": {"initialValue": 50}}}})",
         [](const GameSettings& s) {
             // The given cost of 50 sits beside two defaults of -1, while offlineSettings and
             // levelCapSettings stay absent.
             const auto& cost = *s.upgrades->speedSettings->cost;
             return cost.initialValue == 50 && cost.numberOfUpgradesUnaffordableBeforeFreeOffer == -1 &&
                    cost.attemptsWhilstAvailableBeforeUpgradeHint == -1 && !s.upgrades->offlineSettings &&
                    !s.upgrades->speedSettings->levelCapSettings;
         }},
        {R"({"adSettings": {"interstitialGlobalCoolDown": 60000}})",
         [](const GameSettings& s) {
             return s.adSettings->interstitialGlobalCoolDown == 60000 &&
                    !s.adSettings->interstitialLocationSettings;
         }},
        {R"({"links": null, "gdpr": null})",  // null keeps what the field holds
         [](const GameSettings& s) { return !s.links && s.gdpr && s.gdpr->euCountries->size() == 29; }},
        {R"({"gdpr": "off"})",  // not an object: read as an empty one
         [](const GameSettings& s) { return !s.gdpr->enabled && s.gdpr->euCountries->size() == 29; }},
    };
    for (const auto& c : cases) EXPECT_TRUE(c.holds(*Read(c.json))) << c.json;
}

TEST(GameSettings, ADocumentThatOmitsASectionLeavesItAbsent) {
    auto settings = Read(R"({"gameID": "zelvoro", "trackSettings": {"loop": true}})");
    EXPECT_EQ(settings->gameplaySettings, nullptr);
    ASSERT_NE(settings->trackSettings, nullptr);
    EXPECT_TRUE(settings->trackSettings->loop);
    // The list was omitted, so it has no value, which is not the same as an empty list.
    EXPECT_FALSE(settings->trackSettings->tracks.has_value());
}

// Integer tokens up to 9 characters are ints, 10 and 11 when they fit 32 bits, longer ones longs;
// tokens with a point are floats; each then meets its field's type.
TEST(GameSettings, NumberTokensMeetTheirFieldTypes) {
    using Getter = std::function<JsonValue(const GameSettings&)>;
    // Each getter wraps one field in a JsonValue, so that int, int64_t and float fields can share
    // one table.
    const Getter rating = [](const GameSettings& s) {
        return JsonValue(s.ratingsSettings->ratingReviewThreshold);
    };
    const Getter crates = [](const GameSettings& s) { return JsonValue(s.gameplaySettings->crateCoins); };
    const Getter imageTimeout = [](const GameSettings& s) {
        return JsonValue(s.webImageSettings->imageCacheTimeout);
    };
    const Getter autoClose = [](const GameSettings& s) { return JsonValue(s.gdpr->gdprAutoCloseTimer); };
    // Near 1766000000000 neighbouring 32-bit floats lie 131072 apart, so the exact result expected
    // for 1766000000000.4 shows that the value does not pass through one.
    const Getter updated = [](const GameSettings& s) { return JsonValue(s.updatedOn); };
    const struct {
        const char* json;
        Getter read;
        // Written in the field's type. Fractions round to the nearest integer and halves to the
        // even one, so 4.5 and 3.5 both give 4; values outside an int stop at its limits, so
        // 2147483648 gives 2147483647; and 1E+39, too large for a float, gives 0.
        JsonValue want;
    } cases[] = {
        {R"({"ratingsSettings": {"ratingReviewThreshold": 4.5}})", rating, 4},
        {R"({"ratingsSettings": {"ratingReviewThreshold": 3.5}})", rating, 4},
        {R"({"ratingsSettings": {"ratingReviewThreshold": "5"}})", rating, 5},
        {R"({"gameplaySettings": {"crateCoins": "25"}})", crates, 25},
        {R"({"gameplaySettings": {"crateCoins": 2147483647}})", crates, 2147483647},
        {R"({"gameplaySettings": {"crateCoins": 2147483648}})", crates, 2147483647},
        {R"({"gameplaySettings": {"crateCoins": -99999999999}})", crates,
         std::numeric_limits<int32_t>::min()},
        {R"({"gameplaySettings": {"crateCoins": 1234567890}})", crates, 1234567890},
        {R"({"gameplaySettings": {"crateCoins": 100000000000}})", crates, 2147483647},
        {R"({"gameplaySettings": {"crateCoins": false}})", crates, 0},
        {R"({"webImageSettings": {"imageCacheTimeout": 604800000}})", imageTimeout, int64_t{604800000}},
        {R"({"webImageSettings": {"imageCacheTimeout": 99999999999999}})", imageTimeout,
         int64_t{99999999999999}},
        {R"({"webImageSettings": {"imageCacheTimeout": 1700000000000.0}})", imageTimeout,
         int64_t{1700000000000}},
        {R"({"webImageSettings": {"imageCacheTimeout": "1700000000000"}})", imageTimeout,
         int64_t{1700000000000}},
        {R"({"updated_on": 1766000000000.4})", updated, int64_t{1766000000000}},
        {R"({"gdpr": {"gdprAutoCloseTimer": 3}})", autoClose, 3.0f},
        {R"({"gdpr": {"gdprAutoCloseTimer": 2.75}})", autoClose, 2.75f},
        {R"({"gdpr": {"gdprAutoCloseTimer": 1E+39}})", autoClose, 0.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read(*Read(c.json)), c.want) << c.json;
}

TEST(GameSettings, OrderedEntriesSortByTheirOrderWithoutTouchingTheDocument) {
    // Entries b and d share order 1 and stand in that sequence in the document, so the result also
    // shows that equal orders keep their sequence.
    auto settings = Read(R"({"trackSettings": {"tracks": [{"clientID": "a", "order": 3},
        {"clientID": "b", "order": 1}, {"clientID": "c", "order": 2}, {"clientID": "d", "order": 1}]}})");
    std::vector<std::string> sorted;
    for (const auto& track : OrderedClientEntry::SortedByOrder(settings->trackSettings->tracks))
        sorted.push_back(track->clientID);
    EXPECT_EQ(sorted, (std::vector<std::string>{"b", "d", "c", "a"}));
    EXPECT_EQ((*settings->trackSettings->tracks)[0]->clientID, "a");

    const auto& tracks = *settings->trackSettings->tracks;
    // The sign follows the orders: 3 against 1 is positive, 2 against 3 negative and 1 against 1
    // zero.
    EXPECT_GT(tracks[0]->CompareTo(*tracks[1]), 0);
    EXPECT_LT(tracks[2]->CompareTo(*tracks[0]), 0);
    EXPECT_EQ(tracks[1]->CompareTo(*tracks[3]), 0);
    // A list without a value gives an empty result.
    EXPECT_TRUE(OrderedClientEntry::SortedByOrder(RecordList<TrackSettings::Track>{}).empty());
}

TEST(GameSettings, LookupsPreferTheAndroidVariant) {
    const struct {
        const char* json;
        bool forceEnabled;  // the chosen force-connection section's flag (false: none)
        int64_t coolDown;   // the chosen ad section's interstitialGlobalCoolDown (-1: none)
    } cases[] = {
        {R"({"forceConnectionSettingsAndroid": {"enabled": false}, "forceConnectionSettings": {"enabled": true},
             "adSettingsAndroid": {"interstitialGlobalCoolDown": 2}, "adSettings": {"interstitialGlobalCoolDown": 1}})",
         false, 2},
        {R"({"forceConnectionSettings": {"enabled": true}, "adSettings": {"interstitialGlobalCoolDown": 1}})",
         true, 1},
        {R"({})", false, -1},
    };
    for (const auto& c : cases) {
        auto settings = Read(c.json);
        // Presence decides, not the flag: in the first case the disabled Android section wins over
        // the enabled general one.
        const ForceConnectionSettings* force = GameSettingsExtensions::GetForceConnectionSettings(*settings);
        EXPECT_EQ(force && force->enabled, c.forceEnabled) << c.json;
        const AdSettings* ads = GameSettingsExtensions::GetAdSettings(*settings);
        EXPECT_EQ(ads ? ads->interstitialGlobalCoolDown : -1, c.coolDown) << c.json;
    }
    RatingsSettings ratings;
    ratings.iosEnabled = true;
    // Setting iosEnabled alone does not switch ratings on; androidEnabled is what counts here.
    EXPECT_FALSE(GameSettingsExtensions::GetRatingEnabled(ratings));
    ratings.androidEnabled = true;
    EXPECT_TRUE(GameSettingsExtensions::GetRatingEnabled(ratings));
}

// A fetched document meets the cached "settings" document through the cache's storing rule.
TEST(GameSettings, OnlyANewerDocumentOfThisGameReplacesTheCachedOne) {
    QNServer::ServerObjectFactory factory;
    factory.RegisterType<GameSettings>(GameSettings::OBJECT_TYPE_NAME);
    QNServer::ServerTime time;
    // Parses a one-document answer against the given cache and returns the object the cache
    // settles on, which is the stored one when the new one is refused.
    const auto fetch = [&](QNServer::ServerCache& cache, const char* gameId, int64_t updatedOn) {
        QNCore::JsonTable settings{{"gameID", gameId}, {"updated_on", updatedOn}};
        QNCore::JsonTable resources{{"helper_objects", QNCore::JsonTable{{"settings", std::move(settings)}}}};
        return QNServer::ResponseObjectHandler(JsonValue(std::move(resources)), cache)
            .GetHelperObject<GameSettings>();
    };
    // The stored document is of game zelvoro at time 100, so only 200 from the same game wins: an
    // equal time is not newer, and a newer time does not help another game.
    const struct {
        const char* name;
        const char* gameId;
        int64_t updatedOn;
        bool replaces;
    } cases[] = {{"another game, newer", "other", 200, false},
                 {"this game, newer", "zelvoro", 200, true},
                 {"this game, same time", "zelvoro", 100, false},
                 {"this game, older", "zelvoro", 50, false}};
    for (const auto& c : cases) {
        // A new cache for each case, so a document replaced in one case cannot affect the next.
        QNServer::ServerCache cache(factory, time);
        const auto cached = fetch(cache, "zelvoro", 100);
        const auto answered = fetch(cache, c.gameId, c.updatedOn);
        // Compares addresses, not contents: a refused answer hands back the very object fetched
        // first.
        EXPECT_EQ(answered != cached, c.replaces) << c.name;
        // Checks the cache itself, since the caller's object alone does not show what was stored.
        EXPECT_EQ(cache.GetObject("settings")->objectData == cached, !c.replaces) << c.name;
    }
    QNServer::ServerCache empty(factory, time);
    EXPECT_EQ(fetch(empty, "other", 1)->gameID, "other");  // nothing cached: stored as it is
}

}  // namespace
}  // namespace QNSettings
