// The rating prompt in the booted game, pressed as a thumb presses: when it is asked, how the
// stars fill, where a high and a low rating lead, and what a trip to the store does to it.

#include "boot/Bootstrap.h"
#include "core/Tessam.h"
#include "core/services/RecordingServices.h"
#include "core/stats/UseStatsManager.h"
#include "core/umbrella/Umbrella.h"
#include "core/utils/MailLink.h"
#include "gameplay/GameplayEvents.h"
#include "platform/device/Device.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/time/Time.h"
#include "platform/ui/EventSystem.h"
#include "progression/ProjectSaveDataInterface.h"
#include "scenes/GameSession.h"
#include "services/rating/RatePopUp.h"
#include "services/rating/RatingInterface.h"
#include "services/rating/RatingPopUp.h"
#include "services/rating/RatingsManager.h"
#include "settings/GameSettings.h"
#include "support/FakeDevice.h"
#include "support/ProgressionTestScene.h"
#include "support/RecordingAnalytics.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace QNScenes {
namespace {

using QNCore::Tessam;
using QNCore::Umbrella;
using QNRating::RatePopUp;
using QNRating::RatingsManager;

// The store tests compare this with what the fake device recorded, so it has to equal the store
// link in the shipped settings.
constexpr const char* STORE_LINK = "https://skidline.example/store/com.skidline.game";
// Wait turns seconds into ticks with this rate, so its seconds are real ones as long as one tick
// of the session is a sixtieth of a second.
constexpr int FRAMES_PER_SECOND = 60;

class RatingPopupTest : public ::testing::Test {
protected:
    // The session has to be running before the umbrella is touched: the audio it plays through is
    // read from there first, and then the test's settings and recording audio take over. Fresh
    // runs this again for later cases, so everything a case may have changed is set anew here.
    void SetUp() override {
        // A new document for every run, so a threshold or link changed by one case does not reach
        // the next.
        m_settings.document = QNGameplay::testing::ShippedSettings();
        m_session = std::make_unique<GameSession>(GameSessionOptions{
            .dataDirectory = m_dir->Path(), .assetsDirectory = SKIDLINE_ASSETS_DIR, .device = &m_device});
        ASSERT_EQ(m_session->Start(), GameSession::StartResult::PLAYING);
        m_session->Tick(2);
        Umbrella& umbrella = Umbrella::Instance();
        umbrella.InitialiseGameSettingsUmbrella(&m_settings);
        m_previousAudio = &umbrella.Audio();
        // The recorder is a member and outlasts the session, so without this the counts of
        // PlayedNegative would add up over the cases of a table.
        m_audio.Clear();
        umbrella.InitialiseAudioUmbrella(&m_audio);
        m_analytics.emplace();
    }
    // Takes things down in the reverse order of SetUp: the analytics recording ends and the former
    // audio is back in the umbrella before the session is destroyed.
    void TearDown() override {
        m_analytics.reset();
        if (m_session) Umbrella::Instance().InitialiseAudioUmbrella(m_previousAudio);
        m_session.reset();
    }
    // A fresh install, for the next case of a table.
    void Fresh() {
        // The session holds the directory's path and a pointer to the device, so it has to be gone
        // before either changes. The device is assigned in place, which keeps its address good for
        // the next session.
        TearDown();
        m_dir = std::make_unique<skid::testing::TempDir>();
        m_device = skid::FakeDevice{};
        SetUp();
    }
    // Gives the live settings and not a copy, so a write is seen by the running game. Fresh
    // replaces the document: change a value after it, and do not keep the reference across it.
    QNSettings::RatingsSettings& Ratings() { return *m_settings.document->ratingsSettings; }
    void Play(int plays) {
        for (int i = 0; i < plays; ++i) Tessam::RecordNewPlay();
    }
    // The start screen's ask, as each start of it makes.
    RatePopUp* Ask() {
        // Null when the game decided not to ask, which is what the refusal tests check. The tick
        // gives a popup that was asked for one frame to come up.
        Tessam::ShowRateUs();
        m_session->Tick(1);
        return Popup();
    }
    // Looked up on every call, since a closed popup is gone from the scene and a pointer kept
    // across ticks may be stale.
    RatePopUp* Popup() { return m_session->GetScene().FindObjectOfType<RatePopUp>(); }
    // Three plays have to reach the shipped threshold, because the tests that come through here
    // leave showAfterXGames alone.
    RatePopUp* AskAfterThreePlays() {
        Play(3);
        return Ask();
    }
    // The result tells whether the event system pressed the control, not what the press led to.
    // The tick after it lets the effect show, and it counts in the timed tests: a wait after a
    // press starts one frame late.
    bool Press(const char* name) {
        const bool pressed = skid::ui::EventSystem::Current()->PressControl(name);
        m_session->Tick(1);
        return pressed;
    }
    // Stars count from 1 and the array from 0, so PressStar(4) presses STAR_BUTTONS[3]. The number
    // has to be 1 to 5.
    bool PressStar(int number) { return Press(RatePopUp::STAR_BUTTONS[static_cast<size_t>(number - 1)]); }
    // The product is cut to whole ticks: Wait(0.25f) runs 15 of them.
    void Wait(float seconds) { m_session->Tick(static_cast<int64_t>(seconds * FRAMES_PER_SECOND)); }
    // Tries the name under the popup's root first and then under its panel, because the lock layer
    // hangs on the root and the texts and buttons in the panel. A path works too:
    // "ActionButton/Caption" is found as "Panel/ActionButton/Caption". Null without a popup.
    skid::GameObject* Named(const char* name) {
        RatePopUp* popup = Popup();
        skid::Transform* found = popup ? popup->GetTransform().Find(name) : nullptr;
        if (!found) found = popup ? popup->GetTransform().Find(std::string("Panel/") + name) : nullptr;
        return found ? &found->GetGameObject() : nullptr;
    }
    // False for a missing object as well as for a hidden one, so a test that expects false has to
    // make sure separately that the popup is there.
    bool Shown(const char* name) {
        skid::GameObject* object = Named(name);
        return object && object->IsActiveInHierarchy();
    }
    // Reads the state's name and not the size of the fill, so a star counts from the moment its
    // fill begins, before the 0.2 s animation has ended. A star that cannot be found counts as
    // empty.
    std::vector<bool> Filled() {
        std::vector<bool> filled;
        for (const char* star : RatePopUp::STAR_BUTTONS) {
            skid::GameObject* object = Named(star);
            const auto* animator = object ? object->GetComponent<skid::ui::Animator>() : nullptr;
            filled.push_back(animator && animator->GetCurrentStateName() == RatePopUp::STAR_FILLED_IN);
        }
        return filled;
    }
    // A missing object gives an empty string, so a wrong path fails a comparison instead of
    // crashing the test.
    std::string Text(const char* path) {
        skid::GameObject* object = Named(path);
        const auto* text = object ? object->GetComponent<skid::ui::Text>() : nullptr;
        return text ? text->GetText() : std::string();
    }
    // The rating travels in the event as text, hence the comparisons with "5" and not 5. The order
    // is that of the events.
    std::vector<std::string> RatedEvents() {
        std::vector<std::string> ratings;
        for (const auto& event : (*m_analytics)->Events())
            if (event.name == RatePopUp::RATE_US_PRESSED_EVENT)
                ratings.push_back(event.params.Find(RatePopUp::RATING_PARAM)->AsString());
        return ratings;
    }
    // Counts the other buttons of the popup along with the stars: a star and then the action
    // button make 2.
    int PlayedNegative() {
        const auto& played = m_audio.Played();
        return static_cast<int>(std::count(played.begin(), played.end(), "ButtonNegative@2"));
    }

    // Members are destroyed from the last to the first, so the session goes before the audio,
    // settings, device and directory declared above it.
    std::unique_ptr<skid::testing::TempDir> m_dir = std::make_unique<skid::testing::TempDir>();
    skid::FakeDevice m_device;
    QNGameplay::testing::FixedGameSettings m_settings;  // outlives the session that reads it
    QNCore::RecordingAudio m_audio;
    QNCore::IAudio* m_previousAudio = nullptr;
    std::unique_ptr<GameSession> m_session;
    // Optional, so that TearDown can end the recording before the session and Fresh can begin a
    // new one.
    std::optional<QNCore::ScopedRecordingAnalytics> m_analytics;
};

TEST_F(RatingPopupTest, AsksOnceAfterEnoughPlaysAndOnDiskTheMomentItShows) {
    Ratings().showAfterXGames = 2;
    Play(1);
    // This refused ask must leave no mark, or the ask after the second play would fail as well.
    EXPECT_EQ(Ask(), nullptr) << "one play is not enough";
    Play(1);
    RatePopUp* popup = Ask();
    ASSERT_NE(popup, nullptr) << "the start after the second play asks";
    EXPECT_EQ(Text("Title"), "Enjoying Skidline?");
    EXPECT_EQ(Text("Content"), Tessam::GetLocalisedText(RatePopUp::PLEASE_RATE_TEXT));
    EXPECT_FALSE(Shown(RatePopUp::ACTION_BUTTON));
    EXPECT_FALSE(Shown(RatePopUp::LOCK_INPUT_LAYER));

    // Another store on the same file, as the next launch after a kill would open it.
    skid::PreferenceStore store(m_dir->Path() / QNCore::Bootstrap::PREFERENCES_FILE);
    QNCore::SaveData::SaveDataManager second(store);
    QNGameplay::ProjectSaveDataInterface project;
    ASSERT_TRUE(second.Initialise(&project));
    // The popup is still open and unanswered here. A flag saved only with the answer would read
    // false, and a player who kills the game at the prompt would be asked again.
    EXPECT_TRUE(second.GetBool(RatingsManager::RATING_SHOWN, {}, false));

    ASSERT_TRUE(Press(RatePopUp::NOT_NOW_BUTTON));
    // Half a second, well past the 0.15 s in which the popup animates out.
    m_session->Tick(30);
    EXPECT_EQ(Popup(), nullptr);
    Play(5);
    // Seven plays in all against a threshold of two, so it is the stored flag that refuses and not
    // the count.
    EXPECT_EQ(Ask(), nullptr) << "once per installation";
}

TEST_F(RatingPopupTest, NothingIsAskedWhenOffUpdatedOrWithoutATemplate) {
    struct NoTemplate final : QNRating::RatingInterface {
        std::string GetRatingTemplateObject() const override { return "Prefabs/Popups/NoSuchPopup"; }
    } noTemplate;
    const struct {
        const char* what;
        // Run after Fresh, because Fresh replaces the settings and the session that the lambdas
        // change. Arranged earlier, the change would be lost.
        std::function<void()> arrange;
    } cases[] = {
        {"the prompt is off", [this] { Ratings().androidEnabled = false; }},
        {"an updated installation",
         [] { Tessam::SetString(QNCore::Stats::UseStatsManager::ORIGINAL_INSTALL_VERSION, "0.0.1"); }},
        {"no template",
         [&noTemplate] { QNCore::Bootstrap::Instance()->GetRatingsManager()->Initialise(&noTemplate); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        c.arrange();
        EXPECT_EQ(AskAfterThreePlays(), nullptr);
        // The flag may be set only when a popup really came up. Set on a failed try, it would use
        // up the one ask of the installation.
        EXPECT_FALSE(Tessam::GetBool(RatingsManager::RATING_SHOWN, false)) << "a later start tries again";
    }
}

// A high rating is settled by the press itself, while a low one stays open so the player can still
// add stars. The action button follows the settled rating and the text follows the press, which is
// why the content is checked before any waiting.
TEST_F(RatingPopupTest, FourStarsAreHighAndThreeAreLowUntilOneAndAHalfSeconds) {
    const struct {
        int stars;
        bool ratedAtOnce;
        const char* action;
        const char* content;
    } cases[] = {
        {4, true, RatePopUp::RATE_TEXT, RatePopUp::HIGH_PRIZE_TEXT},
        {3, false, RatePopUp::FEEDBACK_TEXT, RatePopUp::LOW_TEXT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stars);
        Fresh();
        ASSERT_NE(AskAfterThreePlays(), nullptr);
        ASSERT_TRUE(PressStar(c.stars));
        EXPECT_EQ(PlayedNegative(), 1) << "a star press";
        EXPECT_EQ(Popup()->IsRated(), c.ratedAtOnce);
        EXPECT_EQ(Shown(RatePopUp::ACTION_BUTTON), c.ratedAtOnce);
        EXPECT_EQ(Text("Content"), Tessam::GetLocalisedText(c.content));
        // With the tick of the press this is 85 ticks or 1.42 s, and the next wait makes it 97
        // ticks or 1.62 s, so the two checks lie on either side of 1.5 s.
        Wait(1.4f);
        EXPECT_EQ(Popup()->IsRated(), c.ratedAtOnce);
        Wait(0.2f);
        EXPECT_TRUE(Popup()->IsRated());
        EXPECT_TRUE(Shown(RatePopUp::ACTION_BUTTON));
        EXPECT_EQ(Text("ActionButton/Caption"), Tessam::GetLocalisedText(c.action));
        EXPECT_EQ(RatedEvents(), std::vector<std::string>{std::to_string(c.stars)});
        // Passes if the star cannot be pressed and also if the press has no effect; it fails only
        // when the rating becomes 5.
        EXPECT_FALSE(PressStar(5) && Popup()->GetRating() == 5) << "a rated popup takes no other star";
    }
}

TEST_F(RatingPopupTest, StarsFillOneATenthOfASecondApartInRealTimeAndASecondPressStartsOver) {
    ASSERT_NE(AskAfterThreePlays(), nullptr);
    skid::Time::SetTimeScaleAndStep(0.0f);  // a race frozen by the tutorial holds no star back
    ASSERT_TRUE(PressStar(4));
    EXPECT_EQ(Filled(), (std::vector<bool>{true, false, false, false, false}));
    // 16 ticks with the one of the press, about 0.27 s: the stars due at 0, 0.1 and 0.2 s are
    // filled and the fourth is not. Six more ticks reach 0.37 s.
    Wait(0.25f);
    EXPECT_EQ(Filled(), (std::vector<bool>{true, true, true, false, false}));
    Wait(0.1f);
    EXPECT_EQ(Filled(), (std::vector<bool>{true, true, true, true, false})) << "the fourth fills at 0.3 s";
    skid::Time::SetTimeScaleAndStep(1.0f);

    Fresh();
    ASSERT_NE(AskAfterThreePlays(), nullptr);
    ASSERT_TRUE(PressStar(3));
    // One tick after the first press, so the second and third stars are still waiting for 0.1 and
    // 0.2 s and would fill during the long wait if they were not cancelled.
    ASSERT_TRUE(PressStar(1));
    Wait(1.0f);
    EXPECT_EQ(Filled(), (std::vector<bool>{true, false, false, false, false}))
        << "the fills pending from the three stars are cancelled";
    EXPECT_EQ(PlayedNegative(), 2);
}

TEST_F(RatingPopupTest, TwoThenFiveStarsEndsHighWithOneEvent) {
    ASSERT_NE(AskAfterThreePlays(), nullptr);
    ASSERT_TRUE(PressStar(2));
    // Short of the 1.5 s after which two stars would be settled, so the popup still takes another
    // press.
    Wait(0.5f);
    ASSERT_TRUE(PressStar(5));
    // Long enough for the delay of the first press to run out too. If that were still pending, a
    // "2" would be among the events.
    Wait(2.0f);
    EXPECT_EQ(RatedEvents(), std::vector<std::string>{"5"});
    EXPECT_EQ(Text("ActionButton/Caption"), Tessam::GetLocalisedText(RatePopUp::RATE_TEXT));
}

TEST_F(RatingPopupTest, ALowRatingWritesTheFeedbackMailAndCloses) {
    ASSERT_NE(AskAfterThreePlays(), nullptr);
    ASSERT_TRUE(PressStar(2));
    // A low rating has no action button until its 1.5 s are over.
    Wait(1.6f);
    ASSERT_TRUE(Press(RatePopUp::ACTION_BUTTON));
    // The id goes through the same escaping the game uses, so the test checks where it stands in
    // the mail, while the fixed part is compared letter by letter.
    const std::string id = Umbrella::Instance().Server().GetPlayerID();
    ASSERT_EQ(m_device.openedLinks.size(), 1u);
    EXPECT_EQ(m_device.openedLinks[0],
              "mailto:feedback@skidline.example?subject=Skidline%20feedback&body=Player%20id%3a%20" +
                  QNCore::Utils::MailLink::Escape(id));
    m_session->Tick(30);
    EXPECT_EQ(Popup(), nullptr);
}

TEST_F(RatingPopupTest, OfflineTheConfirmShowsTheInformationPopupOverTheStars) {
    ASSERT_NE(AskAfterThreePlays(), nullptr);
    ASSERT_TRUE(PressStar(5));
    // Cut after the star and before the confirm, so it is the press of the action button that has
    // to notice. The popup stays, without feedback marked as left, and the player can try again.
    m_device.reachable = false;
    ASSERT_TRUE(Press(RatePopUp::ACTION_BUTTON));
    EXPECT_EQ(QNCore::UI::PopUpBase::NumPopupsActive(), 2) << "the information popup is up";
    EXPECT_NE(Popup(), nullptr);
    EXPECT_FALSE(Popup()->HasLeftFeedback());
    EXPECT_TRUE(m_device.openedLinks.empty());
    EXPECT_EQ(PlayedNegative(), 2) << "the star and the action button";
}

TEST_F(RatingPopupTest, TheStoreTripClosesThePopupOnPauseAndResume) {
    ASSERT_NE(AskAfterThreePlays(), nullptr);
    ASSERT_TRUE(PressStar(5));
    ASSERT_TRUE(Press(RatePopUp::ACTION_BUTTON));
    EXPECT_EQ(m_device.openedLinks, std::vector<std::string>{STORE_LINK});
    EXPECT_TRUE(Shown(RatePopUp::LOCK_INPUT_LAYER)) << "nothing is pressed twice while the store opens";
    // Stands for the browser taking the screen and the player coming back. Until then the popup
    // stays up behind its lock layer.
    m_session->GetEngine().SetPaused(true);
    m_session->GetEngine().SetPaused(false);
    m_session->Tick(30);
    EXPECT_EQ(Popup(), nullptr);
}

TEST_F(RatingPopupTest, AStoreTripThatNeverLeavesHidesTheBlockerAfterFiveSeconds) {
    ASSERT_NE(AskAfterThreePlays(), nullptr);
    ASSERT_TRUE(PressStar(5));
    ASSERT_TRUE(Press(RatePopUp::ACTION_BUTTON));
    // 295 ticks with the one of the press, 4.92 s; the 12 that follow bring it to 5.12 s.
    Wait(4.9f);
    EXPECT_TRUE(Shown(RatePopUp::LOCK_INPUT_LAYER));
    Wait(0.2f);
    // Needed before the next line, since Shown is also false when the popup itself is gone.
    ASSERT_NE(Popup(), nullptr);
    EXPECT_FALSE(Shown(RatePopUp::LOCK_INPUT_LAYER)) << "an opener without a browser does not hold the game";
    m_session->GetEngine().SetPaused(true);
    m_session->GetEngine().SetPaused(false);
    m_session->Tick(30);
    EXPECT_EQ(Popup(), nullptr) << "the browser came up late after all";
}

TEST_F(RatingPopupTest, AHighRatingWithoutAStoreLinkToOpenCloses) {
    const struct {
        const char* what;
        const char* link;
    } cases[] = {{"no link", ""}, {"a link the device refuses", "http://skidline.example/store"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        // Fresh has just put the shipped settings back, so the link is replaced in every pass.
        m_settings.document->links->appstoreAndroidURL = c.link;
        ASSERT_NE(AskAfterThreePlays(), nullptr);
        ASSERT_TRUE(PressStar(5));
        ASSERT_TRUE(Press(RatePopUp::ACTION_BUTTON));
        EXPECT_TRUE(m_device.openedLinks.empty());
        // No pause and resume here: with no trip to wait for, the popup has to close by itself.
        m_session->Tick(30);
        EXPECT_EQ(Popup(), nullptr);
    }
}

TEST_F(RatingPopupTest, TheAutopilotPutsTheStarsOff) {
    ASSERT_NE(AskAfterThreePlays(), nullptr);
    m_session->StartAutopilot();
    // At most 120 ticks, two seconds. The sound checked below shows that a button was pressed and
    // the popup did not just vanish.
    EXPECT_TRUE(m_session->TickUntil([this] { return Popup() == nullptr; }, 120));
    EXPECT_TRUE(RatedEvents().empty()) << "no star was pressed";
    EXPECT_GE(PlayedNegative(), 1);
}

TEST_F(RatingPopupTest, TheStartScreenAfterTheSecondRaceAsksAndTheAutopilotPlaysOnPastIt) {
    Ratings().showAfterXGames = 2;
    int finishes = 0;
    bool askedBeforeTheThirdRace = false;
    // Both connections are declared after the variables their handlers write to, and so are
    // destroyed before them.
    skid::Connection onRaceOver = QNGameplay::GameplayEvents::RaceOver.Subscribe([&](int) { ++finishes; });
    skid::Connection onStart = QNGameplay::GameplayEvents::GameStarted.Subscribe([&] {
        // Stays true once any start has seen the flag. The loop ends at the third finish, so that
        // start was the third race's at the latest.
        askedBeforeTheThirdRace =
            askedBeforeTheThirdRace || Tessam::GetBool(RatingsManager::RATING_SHOWN, false);
    });
    m_session->StartAutopilot();
    // 7200 ticks, two minutes of play for three races. A prompt the autopilot could not get past
    // would use them up.
    ASSERT_TRUE(m_session->TickUntil([&] { return finishes == 3; }, 60 * 120));
    EXPECT_TRUE(askedBeforeTheThirdRace);
    EXPECT_TRUE(RatedEvents().empty()) << "put off, not rated";
}

// Opened directly, so neither plays nor the stored flag matter. Both cases share one session,
// which is why the links are cleared by hand and the popup has to be gone before the next pass.
// Popup() looks for the star popup, so this one is searched for by its own type.
TEST_F(RatingPopupTest, ThePlainRatingPopupOpensTheStoreOrJustCloses) {
    using QNRating::RatingPopUp;
    const struct {
        const char* button;
        std::vector<std::string> links;
    } cases[] = {{RatingPopUp::RATE_BUTTON, {STORE_LINK}}, {RatingPopUp::NOT_NOW_BUTTON, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        m_device.openedLinks.clear();
        ASSERT_NE(QNCore::UI::PopUpBase::ShowPopup<RatingPopUp>(RatingPopUp::RESOURCE_NAME), nullptr);
        m_session->Tick(1);
        ASSERT_TRUE(Press(c.button));
        EXPECT_EQ(m_device.openedLinks, c.links);
        m_session->Tick(30);
        EXPECT_EQ(m_session->GetScene().FindObjectOfType<RatingPopUp>(), nullptr);
    }
}

}  // namespace
}  // namespace QNScenes
