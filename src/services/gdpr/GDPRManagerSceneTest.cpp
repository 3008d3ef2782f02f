/*
 * Runs the consent manager in a test scene with a fake device, a recording server and fixed
 * consent data, and checks what it asks, stores, sends and hands over. The fixture's saved values,
 * device and server persist across calls to Start, which builds a new manager each time. A test
 * therefore sets the region, the tracking switch and any saved answer first, calls Start, and then
 * runs the scene so that the advertising answer and the delayed hand-overs can arrive.
 */
#include "services/gdpr/GDPRManager.h"

#include "core/device/DeviceSettingsManager.h"
#include "core/json/JsonSerializer.h"
#include "platform/codec/Digest.h"
#include "platform/engine/EngineReporting.h"
#include "platform/time/Time.h"
#include "server/GDPRConsentRecord.h"
#include "server/Request.h"
#include "services/gdpr/GDPRInterface.h"
#include "settings/GameSettingsEvents.h"
#include "support/AdsTestScene.h"
#include "support/FakeDevice.h"
#include "support/RecordingServer.h"

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace QNGDPR {
namespace {

using QNCore::SaveData::SubKey;

// Applied by the fixture's constructor. A test that needs other rules calls UseSettings again
// before Start.
constexpr const char* CONSENT_RULES = R"({
  "gdpr": {"enabled": true, "allowNoConsent": true, "euCountries": ["DE", "FR"]},
  "adsPlacementProviders": {"interstitial": "IronSource", "playable": "None", "reward": "IronSource",
                            "banner": "IronSource"}
})";

// The delegate that supplies the consent text. Its fields are public so that a test can change the
// version, the template or the presence of data between two calls to Start.
class FixedConsent final : public GDPRInterface {
public:
    // Points into this object, so the pointer is good for as long as the fixture's `scene` lives.
    const GDPRData* GetGDPRData() const override { return hasData ? &data : nullptr; }
    std::string GetGDPRPopUpTemplate() const override { return popupTemplate; }
    // The version is the part most tests vary: it is the sub-key under which an answer is saved,
    // so a different version has no answer yet.
    GDPRData data = [] {
        GDPRData d;
        d.titleKey = "GDPR.Title";
        d.bodyLinks = {{"GDPR.Body", "GDPR.Link", "https://x.example/p"}};
        d.version = "consent_1";
        return d;
    }();
    bool hasData = true;
    std::string popupTemplate = "ConsentPopup";
};

class GDPRManagerTest : public QNAds::testing::AdsTestScene {
protected:
    GDPRManagerTest() {
        UseSettings(CONSENT_RULES);
        m_deviceObject = m_engine.GetScene().CreateGameObject("DeviceSettingsManager");
        m_deviceSettings = m_deviceObject->AddComponent<QNCore::DeviceSettingsManager>(device);
    }

    // A manager asking through a recording opener; the ads (when started) hear its hand-overs.
    GDPRManager& Start() {
        // The new manager is constructed before the assignment destroys the previous one. Saved
        // values are shared by both, so a second Start behaves like a later run on the same
        // device.
        manager =
            std::make_unique<GDPRManager>(*m_saveData, m_engine.Coroutines(), m_deviceSettings, &server);
        // The opener must be in place before Initialise, which may already ask.
        manager->SetPopupOpener(
            [this](const std::string& name, const GDPRData& data, std::function<void()> closed) {
                asked.push_back(name + ":" + data.version);
                // Kept instead of called, so the test decides when the popup closes. Returning
                // true tells the manager that a popup was shown.
                closePopup = std::move(closed);
                return true;
            });
        manager->Initialise(&scene);
        if (ads) manager->SetAdsManager(ads);
        return *manager;
    }
    // Writes the same two values under the version as the real popup does. The default time lies
    // one second before the scene's start, so the answer looks like one from an earlier run.
    void Answer(const std::string& version, bool agreed, int64_t time = START_TIME_MS - 1000) {
        m_saveData->SetBool(GDPRManager::AGREED, SubKey(version), agreed);
        m_saveData->SetLong(GDPRManager::TIME_AGREED, SubKey(version), time);
    }
    // The default of -1 tells "never stored" apart from a stored refusal, which reads as 0.
    int32_t Saved(const std::string& id) { return m_saveData->GetInt(GDPRManager::AGREED, SubKey(id), -1); }
    int64_t SavedTime(const std::string& id) {
        return m_saveData->GetLong(GDPRManager::TIME_AGREED, SubKey(id), -1);
    }
    int SetConsentCalls(const std::string& argument) const {
        int n = 0;
        // Each comparison adds 0 or 1. A log of SetConsent "false", Init, SetConsent "true" gives
        // 1 for "true".
        for (const auto& call : sdk->GetCallLog())
            n += call.name == "SetConsent" && call.argument == argument;
        return n;
    }
    // The consent answers sent, as "id=status@time", in order.
    std::vector<std::string> Sent() {
        std::vector<std::string> sent;
        for (const auto& queued : server.Requests()) {
            const QNCore::JsonValue* list = queued.request->requestData.args.Find("consent_list");
            // Requests without a consent list are skipped, and one request may add several lines.
            if (!list || !list->GetList()) continue;
            for (const QNCore::JsonValue& element : *list->GetList()) {
                const QNCore::JsonTable& table = *element.GetTable();
                sent.push_back(table.Find("consent_id")->AsString() + "=" + table.Find("status")->AsString() +
                               "@" + std::to_string(table.Find("device_time")->AsInt64()));
            }
        }
        return sent;
    }

    // The device, server and scene are declared before the manager. Members are destroyed in
    // reverse order, so the manager goes first and never outlives what it refers to.
    skid::FakeDevice device;
    skid::GameObject* m_deviceObject = nullptr;
    QNCore::DeviceSettingsManager* m_deviceSettings = nullptr;
    QNServer::RecordingServer server;
    FixedConsent scene;
    std::unique_ptr<GDPRManager> manager;
    std::vector<std::string> asked;
    std::function<void()> closePopup;
};

TEST_F(GDPRManagerTest, RegionTrackingAndAnswerDecideThePermission) {
    // Permission needs tracking and consent together inside the regions. The row {"de", false, 1}
    // has an answer and consent, yet no permission because tracking is off; the "US" row has
    // permission with neither tracking nor an answer.
    const struct {
        const char* region;
        bool tracking;
        int answer;  // -1: never answered
        bool permission, answered, given, asks;
    } cases[] = {
        {"", true, -1, false, false, false, true},  // an unknown region counts as inside
        {"", true, 1, true, true, true, false},
        {"de", true, 1, true, true, true, false},  // lower case matches the upper-case list
        {"de", false, 1, false, true, true, false},
        {"de", true, 0, false, true, false, false},
        {"DE", true, -1, false, false, false, true},
        {"US", false, -1, true, true, true, false},  // outside: tracked without ever being asked
        {"419", true, 0, true, true, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A version of its own for each row keeps an answer saved by one row from counting in the
        // next.
        const std::string version = "consent_case_" + std::to_string(n++);
        scene.data.version = version;
        device.region = c.region;
        device.trackingEnabled = c.tracking;
        // Rows with -1 write nothing, which leaves the version unanswered.
        if (c.answer >= 0) Answer(version, c.answer == 1);
        // The list belongs to the fixture and would otherwise still hold the popups of earlier
        // rows.
        asked.clear();
        GDPRManager& consentManager = Start();
        Run(0.1);  // the advertising answer arrives on a later frame
        const std::string label =
            std::string(c.region) + "/" + std::to_string(c.tracking) + "/" + std::to_string(c.answer);
        EXPECT_EQ(consentManager.GetTrackingPermission(), c.permission) << label;
        EXPECT_EQ(consentManager.HasAnsweredGDPR(), c.answered) << label;
        EXPECT_EQ(consentManager.HasGivenConsent(), c.given) << label;
        EXPECT_EQ(asked.size(), c.asks ? 1u : 0u) << label;
    }
}

// Starts the manager four times, changing one condition at a time. The list of popups is not
// cleared in between, so the final comparison also proves that the earlier starts asked nothing.
TEST_F(GDPRManagerTest, WhatIsAskedFollowsTheSettingsTheDataAndTheTemplate) {
    device.region = "DE";
    UseSettings(R"({"gdpr": {"enabled": false, "euCountries": ["DE"]}})");
    EXPECT_FALSE(Start().HasGivenConsent()) << "switched off: nobody counts as consenting";
    EXPECT_TRUE(asked.empty()) << "and nobody is asked";

    UseSettings(CONSENT_RULES);
    scene.popupTemplate.clear();
    EXPECT_FALSE(Start().HasAnsweredGDPR());
    EXPECT_TRUE(asked.empty()) << "no template: not asked, still unanswered";

    scene.popupTemplate = "ConsentPopup";
    scene.hasData = false;
    EXPECT_TRUE(Start().HasGivenConsent()) << "nothing to consent to";
    EXPECT_TRUE(asked.empty());

    scene.hasData = true;
    // The answer to consent_1 stays saved, but the manager looks under consent_2 and finds none.
    Answer("consent_1", true);
    scene.data.version = "consent_2";
    Start();
    EXPECT_EQ(asked, (std::vector<std::string>{"ConsentPopup:consent_2"})) << "a new version asks again";
    // The answer has to be saved before the popup is closed, because the manager reads it back
    // from the saved values at that moment.
    Answer("consent_2", true);
    closePopup();
    Run(0.1);
    EXPECT_TRUE(manager->HasGivenConsent());
    manager->DoOnApplicationPause(false);
    EXPECT_EQ(asked.size(), 1u) << "at most once a run";
}

TEST_F(GDPRManagerTest, TrackingSwitchedOffAndResumedIsStoredAndHandedOverTwoRealSecondsLater) {
    device.region = "DE";
    Answer("consent_1", true);
    scene.data.version = "consent_1";
    AdsTestScene::consent.reset();  // the ads wait for the consent manager
    // The ads must exist before Start, which hands them to the manager only if they are there.
    StartAds();
    GDPRManager& consentManager = Start();
    Run(0.1);
    EXPECT_EQ(consentManager.GetAnonIDFA(), skid::Digest::Md5Hex(device.advertisingId));
    EXPECT_EQ(Saved(GDPRManager::DEVICE_CONSENT), 1);
    EXPECT_TRUE(sdk->GetCallLog().empty()) << "nothing before the hand-over";
    // About 2.1 s have now passed since the start. That covers both the hand-over from Initialise
    // and the one from the device's answer, which came within the first 0.1 s and waits its own 2
    // s.
    Run(2.0);
    ASSERT_FALSE(sdk->GetCallLog().empty());
    EXPECT_EQ(sdk->GetCallLog().front().name, "SetConsent");
    EXPECT_EQ(sdk->GetCallLog().front().argument, "false")
        << "inside the regions the first hand-over, before the device has answered, refuses";
    EXPECT_TRUE(sdk->FirstCall("Init")) << "the first hand-over starts the network";
    EXPECT_EQ(SetConsentCalls("true"), 1) << "then the device's answer allows tracking";
    EXPECT_EQ(skid::EngineReporting::Get(), (skid::EngineReporting::Switches{true, true, false, true}))
        << "the engine's own reporting follows at once";

    // The player switches tracking off in the device settings, with the race frozen.
    device.trackingEnabled = false;
    // Lets the clock move on, so that the time stored with the change can be told from one stored
    // at the start.
    Run(5.0);
    // With the scale at 0 a wait in scaled time would not end, so a hand-over that still arrives
    // must be timed in real seconds.
    skid::Time::SetTimeScale(0.0f);
    consentManager.DoOnApplicationPause(true);
    consentManager.DoOnApplicationPause(false);
    Run(0.1);
    EXPECT_EQ(Saved(GDPRManager::DEVICE_CONSENT), 0);
    EXPECT_EQ(skid::EngineReporting::Get(), skid::EngineReporting::Switches{})
        << "usage, statistics and performance off, tracking limited";
    const int64_t changedAt = SavedTime(GDPRManager::DEVICE_CONSENT);
    EXPECT_GT(changedAt, START_TIME_MS + 5000);
    EXPECT_EQ(consentManager.GetAnonIDFA(), skid::Digest::Md5Hex(std::to_string(changedAt)))
        << "without tracking the id is the time's hash";
    {
        // A second store on the same file sees what has been written to disk, not what the first
        // manager merely holds in memory.
        skid::PreferenceStore second(m_dir.File("prefs.db"));
        QNCore::SaveData::SaveDataManager reader(second);
        ASSERT_TRUE(reader.Initialise(nullptr));
        EXPECT_EQ(reader.GetInt(GDPRManager::AGREED, SubKey(GDPRManager::DEVICE_CONSENT), -1), 0)
            << "written at once";
    }
    // With the 0.1 s above this makes 1.9 s since the resume, just short of the delay; the next
    // 0.2 s bring it to 2.1 s. The count is 1 before that because the very first hand-over was
    // also "false".
    Run(1.8);
    EXPECT_EQ(SetConsentCalls("false"), 1) << "held for 2 s";
    Run(0.2);
    EXPECT_EQ(SetConsentCalls("false"), 2) << "2 s of real time, though the game's clock stands still";
    EXPECT_EQ(m_analytics.TrackingPermissions(), (std::vector<bool>{false, true, false}));
    // The scale is set through a static function and not through the fixture, so the test puts it
    // back itself.
    skid::Time::SetTimeScale(1.0f);
}

// Builds a server record from (id, status, time) entries, keeping their order, which matters when
// an entry lacks a status. The list is created even for no entries, so the record holds an empty
// list and not a missing one.
std::shared_ptr<QNServer::GDPRConsentRecord> RecordOf(
    const std::vector<std::tuple<std::string, std::string, int64_t>>& elements) {
    auto record = std::make_shared<QNServer::GDPRConsentRecord>();
    record->consents.emplace();
    for (const auto& [id, status, time] : elements) {
        auto element = std::make_shared<QNServer::GDPRConsentRecord::Element>();
        element->consentID = id;
        element->status = status;
        element->deviceTime = time;
        record->consents->push_back(element);
    }
    return record;
}

TEST_F(GDPRManagerTest, TheServersRecordIsReconciledWithTheSavedAnswer) {
    constexpr int64_t T = START_TIME_MS - 1000;  // when the player agreed on this device
    // The saved answer is "consented" at T. It is sent only when the server's differing entry is
    // older: "refused" at T - 5 leads to "consented@T", while "refused" at T or T + 5 sends
    // nothing and leaves the saved answer alone. An entry without a status takes that of the entry
    // before it, or "refused" if it is the first. A revocation by the admin wins even though it is
    // older.
    const struct {
        const char* label;
        std::vector<std::tuple<std::string, std::string, int64_t>> elements;  // "V": this case's version
        std::vector<std::string> sent;                                        // of this case's version
        bool givenAfter;
    } cases[] = {
        {"consented, older", {{"V", "consented", T - 5}}, {}, true},
        {"refused, older", {{"V", "refused", T - 5}}, {"V=consented@" + std::to_string(T)}, true},
        {"refused, same time", {{"V", "refused", T}}, {}, true},
        {"refused, newer", {{"V", "refused", T + 5}}, {}, true},
        {"missing status carries consented", {{"V", "consented", T - 9}, {"V", "", T - 5}}, {}, true},
        {"missing status starts refused", {{"V", "", T - 5}}, {"V=consented@" + std::to_string(T)}, true},
        {"another id only", {{"other", "refused", T - 5}}, {"V=consented@" + std::to_string(T)}, true},
        {"admin_revoked", {{"V", "admin_revoked", T - 5}}, {}, false},
    };
    device.region = "DE";
    int n = 0;
    for (const auto& c : cases) {
        const std::string version = "consent_record_" + std::to_string(n++);
        scene.data.version = version;
        Answer(version, true, T);
        GDPRManager& consentManager = Start();
        Run(0.1);
        std::vector<std::tuple<std::string, std::string, int64_t>> elements;
        // The entries are copied so that the placeholder "V" can become this case's version; other
        // ids pass through unchanged.
        for (auto [id, status, time] : c.elements)
            elements.emplace_back(id == "V" ? version : id, status, time);
        // Drops what the start itself sent, so that only the reconciliation is examined.
        server.Requests().clear();
        // Handing over the record sends nothing yet; the settings event below sets the comparison
        // going.
        consentManager.SetConsentRecord(RecordOf(elements));
        EXPECT_TRUE(Sent().empty()) << c.label << ": nothing before the settings";
        QNSettings::GameSettingsEvents::SendGameSettingsUpdatedEvent();
        std::vector<std::string> sent;
        const std::string prefix = version + "=";
        // Keeps this version's lines and puts "V" back, so "consent_record_1=consented@T" becomes
        // "V=consented@T". The "=" in the prefix makes the whole id match, and the device's own
        // consent line drops out.
        for (const std::string& line : Sent())
            if (line.rfind(prefix, 0) == 0) sent.push_back("V=" + line.substr(prefix.size()));
        EXPECT_EQ(sent, c.sent) << c.label;
        EXPECT_EQ(consentManager.HasGivenConsent(), c.givenAfter) << c.label;
        EXPECT_EQ(consentManager.GetTrackingPermission(), c.givenAfter) << c.label;
        ASSERT_FALSE(Sent().empty());
        // Compares the start of the line only, since the time that follows is not fixed by the
        // table.
        EXPECT_EQ(Sent().front().rfind(std::string(GDPRManager::DEVICE_CONSENT) + "=consented@", 0), 0u)
            << c.label << ": the settings update first sends the device's consent";
        if (!c.givenAfter) {
            EXPECT_EQ(Saved(version), 0) << "revoked on the server: refused";
            EXPECT_EQ(SavedTime(version), 0) << "at time 0";
            EXPECT_TRUE(consentManager.HasAnsweredGDPR()) << "and not asked again";
        }
    }
}

}  // namespace
}  // namespace QNGDPR
