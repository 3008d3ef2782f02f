/*
 * Drives an upgrade button through menu visits and checks what it shows, what it saves and what it
 * costs. Visit builds a new button for a given balance, while the upgrade manager, save data and
 * bank live on between visits, so counters and levels build up across calls as they would over
 * several returns to the menu. Tests then press the button or answer the fake ad service, and read
 * the result from the texts, the animator, the bank and the saved counters. A test that starts
 * part-way writes the saved values before the visit that reads them.
 */
#include "screens/UpgradeButton.h"

#include "gameplay/GameplayEvents.h"
#include "progression/SimpleBank.h"
#include "progression/UpgradeManager.h"
#include "support/ProgressionTestScene.h"
#include "ui/popups/PopUpInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace QNGameplay {
namespace {

using QNCore::VideoResult;
using QNCore::SaveData::SubKey;

constexpr const char* UPGRADE = "Upgrade.Speed";

// Costs 10, 20, 30, ...; a video offer on the third visit without the coins once a race has been
// played this run; capped in sight at level 3.
constexpr const char* SETTINGS = R"({"upgrades": {"speedSettings": {
    "upgradeName": "Upgrades.Speed.Name", "costFormat": "${0}", "benefitFormat": "{0} km/h",
    "cost": {"initialValue": 10, "increaseValue": 10, "numberOfUpgradesUnaffordableBeforeFreeOffer": 3,
             "videoRewardAdLocation": "upgrade_speed", "gamesPlayedThisBootBeforeAdsOffered": 1,
             "attemptsWhilstAvailableBeforeUpgradeHint": 2},
    "value": {"initialValue": 90, "increaseValue": 2},
    "levelCapSettings": {"isCapped": true, "cappedInternal": false, "maxLevel": 3}}}})";

// Helpers read through m_fields, which describes the button of the latest Visit. Call Visit before
// Pressable or Look, since until then the pointers they follow are not set.
class UpgradeButtonTest : public testing::ProgressionTestScene {
protected:
    // The settings document is held in m_settings because the tests register its speedSettings by
    // raw pointer, some of them a second time.
    UpgradeButtonTest() {
        m_settings.document = testing::SettingsFromJson(SETTINGS);
        Link(true);
        UpgradeManager::Instance()->Register(UPGRADE, m_settings.document->upgrades->speedSettings.get(), 0);
        UpgradeManager::Instance()->Configure(false);
        // The press that finds no video opens an info popup from this template; the test for it
        // looks the component up in the scene.
        m_engine.GetResources().RegisterTemplate(
            QNCore::UI::CoreUIInterface{}.infoPopupTemplate,
            [](skid::GameObject& root) { root.AddComponent<QNCore::UI::PopUpInfo>(); });
    }

    // A menu visit: the button as the start screen builds it.
    UpgradeButton* Visit(int64_t balance) {
        // The balance goes in before the button exists, so the first state the button works out
        // already reflects it.
        SimpleBank::Instance()->OverrideMoney(balance);
        // The last visit's button is destroyed first, so a pointer returned by an earlier Visit
        // must not be used after this.
        if (m_root) m_engine.GetScene().Destroy(m_root);
        m_root = m_engine.GetScene().CreateGameObject("UpgradeButton");
        // The root stays inactive until Configure has handed over the fields; otherwise the button
        // could start without its texts and animator.
        m_root->SetActive(false);
        auto text = [&](const char* name) {
            return m_engine.GetScene()
                .CreateGameObject(name, &m_root->GetTransform())
                ->AddComponent<skid::ui::Text>();
        };
        UpgradeButton::Fields fields;
        fields.type = UPGRADE;
        fields.level = text("Level");
        fields.cost = text("Cost");
        fields.name = text("Name");
        fields.value = text("Value");
        fields.button = m_root->AddComponent<skid::ui::Button>();
        fields.ftueUpgradeArrow = m_engine.GetScene().CreateGameObject("Arrow", &m_root->GetTransform());
        auto* animator = m_root->AddComponent<skid::ui::Animator>();
        fields.uiAnimator = m_root->AddComponent<QNCore::UI::UIAnimator>();
        // Each state is added to both the animator and its wrapper, under the same name, so that
        // Look can report any of the five.
        for (const char* state :
             {UpgradeButton::ANIM_DEFAULT, UpgradeButton::ANIM_VIDEO_REWARD, UpgradeButton::ANIM_DISABLED,
              UpgradeButton::ANIM_MAX, UpgradeButton::ANIM_PRESS}) {
            animator->AddState({.name = state, .length = 0.1f});
            fields.uiAnimator->AddState(state);
        }
        // This copy shares its pointers with the button's own fields, which is how the tests see
        // the very texts and arrow that the button changes.
        m_fields = fields;
        auto* button = m_root->AddComponent<UpgradeButton>();
        button->Configure(fields);
        m_root->SetActive(true);
        m_engine.RunFrames(1);
        return button;
    }
    // A missing key reads as 0, so a check for 0 can't tell a reset counter from one that was
    // never written.
    int32_t Saved(const char* key) { return m_saveData->GetInt(key, SubKey(UPGRADE), 0); }
    int32_t Level() { return UpgradeManager::Instance()->GetLevel(UPGRADE); }
    bool Pressable() { return m_fields.button->IsInteractable(); }
    std::string Look() { return m_fields.uiAnimator->GetCurrentAnim(); }

    skid::GameObject* m_root = nullptr;
    UpgradeButton::Fields m_fields;
};

TEST_F(UpgradeButtonTest, BuyingAtExactlyTheBalanceTakesTheCoinsAndRaisesTheLevel) {
    // The balance equals the first cost, 10, so this fails if affordability were tested with
    // "greater than" instead of "at least".
    UpgradeButton* button = Visit(10);
    EXPECT_EQ(m_fields.cost->GetText(), "$10");
    // The stored level is 0 here: the text shows the level plus one.
    EXPECT_EQ(m_fields.level->GetText(), "Level 1");
    EXPECT_EQ(m_fields.value->GetText(), "90 km/h");
    EXPECT_EQ(m_fields.name->GetText(), "Upgrades.Speed.Name");
    EXPECT_EQ(Saved(UpgradeManager::AFFORD_COST_KEY), 1);
    ASSERT_TRUE(Pressable());
    EXPECT_EQ(Look(), UpgradeButton::ANIM_DEFAULT);

    EXPECT_TRUE(m_fields.button->Press());
    EXPECT_EQ(SimpleBank::Instance()->Money(), 0);
    EXPECT_EQ(Level(), 1);
    // The next cost is 10 + 10 = 20, and the purchase has left 10 - 10 = 0 coins, hence the button
    // can't be pressed again below.
    EXPECT_EQ(m_fields.cost->GetText(), "$20");
    EXPECT_EQ(m_fields.level->GetText(), "Level 2");
    EXPECT_EQ(Saved(UpgradeManager::AFFORD_COST_KEY), 0);
    EXPECT_TRUE(m_saveData->GetBool(UpgradeManager::PURCHASED_KEY, SubKey(UPGRADE), false));
    EXPECT_FALSE(Pressable());
    EXPECT_EQ(Look(), UpgradeButton::ANIM_PRESS) << "the press shows first";
    // The press state has a length of 0.1, so the button needs some frames before it moves on to
    // the look that matches its new state.
    m_engine.RunFrames(10);
    EXPECT_EQ(Look(), UpgradeButton::ANIM_DISABLED) << "then the look of a level out of reach";
    EXPECT_EQ(button->GetCostType(), UpgradeButton::CostType::MONEY) << "no free level without the flag";
}

TEST_F(UpgradeButtonTest, TheHintArrowShowsForAnAffordableUpgradeNotYetBought) {
    Visit(5);
    EXPECT_FALSE(m_fields.ftueUpgradeArrow->IsActiveSelf()) << "not affordable";
    Visit(15);
    EXPECT_TRUE(m_fields.ftueUpgradeArrow->IsActiveSelf());
    // Buying leaves 15 - 10 = 5 coins, marks the upgrade as purchased and sets the
    // affordable-visit count back to 0. From here the arrow depends on
    // attemptsWhilstAvailableBeforeUpgradeHint, which is 2, and no longer on the upgrade being
    // unbought.
    m_fields.button->Press();
    Visit(100);
    EXPECT_FALSE(m_fields.ftueUpgradeArrow->IsActiveSelf()) << "bought once, below the hint count";
    Visit(100);
    EXPECT_TRUE(m_fields.ftueUpgradeArrow->IsActiveSelf()) << "the second affordable visit reaches the count";
}

TEST_F(UpgradeButtonTest, TheVideoOfferComesOnTheThirdVisitWithoutTheCoinsOnceARaceIsPlayed) {
    // Unaffordable visits are not counted until gamesPlayedThisBootBeforeAdsOffered, here 1, has
    // been met, so this one doesn't bring the offer nearer.
    Visit(0);
    EXPECT_EQ(Saved(UpgradeManager::UNAFFORD_COST_KEY), 0) << "no race played this run yet";
    PlayRacesThisBoot(1);
    // Visits one and two raise the count to 1 and 2, both below the threshold of 3, so the button
    // still asks for coins it can't get.
    for (int visit = 1; visit <= 2; ++visit) {
        UpgradeButton* button = Visit(0);
        EXPECT_EQ(Saved(UpgradeManager::UNAFFORD_COST_KEY), visit);
        EXPECT_EQ(button->GetCostType(), UpgradeButton::CostType::MONEY);
        EXPECT_FALSE(Pressable());
    }
    UpgradeButton* button = Visit(0);
    EXPECT_EQ(button->GetCostType(), UpgradeButton::CostType::VIDEO);
    EXPECT_EQ(Look(), UpgradeButton::ANIM_VIDEO_REWARD);
    EXPECT_TRUE(Pressable());

    // Adding nothing leaves the balance at 0 but still makes the button refresh, and a refresh
    // must not count as a visit or withdraw the offer.
    SimpleBank::Instance()->AddMoney(0);  // a refresh leaves the offer standing
    EXPECT_EQ(button->GetCostType(), UpgradeButton::CostType::VIDEO);
    EXPECT_TRUE(Pressable());

    // Ten coins cover the first cost of 10, so the run of visits without the coins is broken.
    Visit(10);
    EXPECT_EQ(Saved(UpgradeManager::UNAFFORD_COST_KEY), 0) << "a visit with the coins starts the count again";
}

TEST_F(UpgradeButtonTest, AWatchedVideoGivesTheLevelFreeAndAnUnfinishedOneGivesNothing) {
    PlayRacesThisBoot(1);
    // With 2 already saved, the next visit without the coins is the third, which saves two calls
    // to Visit. The other tests that need an offer do the same.
    m_saveData->SetInt(UpgradeManager::UNAFFORD_COST_KEY, SubKey(UPGRADE), 2);
    // A balance of 4 is short of the cost of 10 but not zero, so the later check can show that the
    // free level took none of it.
    UpgradeButton* button = Visit(4);
    ASSERT_EQ(button->GetCostType(), UpgradeButton::CostType::VIDEO);

    m_fields.button->Press();
    // The requested location is the videoRewardAdLocation from the settings; one press makes
    // exactly one request.
    ASSERT_EQ(m_ads.rewardRequests, (std::vector<std::string>{"upgrade_speed"}));
    m_ads.Answer(VideoResult::Skipped);
    EXPECT_EQ(Level(), 0);
    EXPECT_EQ(button->GetCostType(), UpgradeButton::CostType::VIDEO) << "still on offer";

    // The same button is pressed again without a new visit, so a skipped video must leave it ready
    // for another request.
    m_fields.button->Press();
    m_ads.Answer(VideoResult::Finished);
    EXPECT_EQ(Level(), 1);
    EXPECT_EQ(SimpleBank::Instance()->Money(), 4) << "no coins taken";
    EXPECT_EQ(Saved(UpgradeManager::UNAFFORD_COST_KEY), 0);
    EXPECT_EQ(button->GetCostType(), UpgradeButton::CostType::MONEY);
    // Events().back() needs a non-empty list, so the test stops here if nothing was sent.
    ASSERT_FALSE(m_analytics.Events().empty());
    EXPECT_TRUE(QNCore::JsonValue(m_analytics.Events().back().params)["reward_used"].AsBool(false));
}

TEST_F(UpgradeButtonTest, WithNoVideoToShowTheOfferIsNotMadeAndTheCoinsStillBuyTheLevel) {
    // Both cases end in the same behaviour for different reasons: one has no ad service at all,
    // the other has one with nothing to play.
    const struct {
        const char* why;
        bool adNetwork;
        bool videoReady;
    } cases[] = {{"no ad network", false, false}, {"no video ready", true, false}};
    for (const auto& c : cases) {
        Link(c.adNetwork);
        if (!c.adNetwork) QNCore::Umbrella::Instance().InitialiseAdsUmbrella(nullptr);
        m_ads.rewardReady = c.videoReady;
        PlayRacesThisBoot(1);
        m_saveData->SetInt(UpgradeManager::UNAFFORD_COST_KEY, SubKey(UPGRADE), 2);
        UpgradeButton* button = Visit(0);
        EXPECT_EQ(button->GetCostType(), UpgradeButton::CostType::MONEY) << c.why;
        EXPECT_FALSE(Pressable()) << c.why;
        EXPECT_NE(Look(), UpgradeButton::ANIM_VIDEO_REWARD) << c.why;
        // The count goes from 2 to 3 although no offer is made, so the threshold is reached and
        // only the missing video holds the offer back.
        EXPECT_EQ(Saved(UpgradeManager::UNAFFORD_COST_KEY), 3) << "the visit still counts: " << c.why;

        // The balance goes from 0 to 10 while the button is on screen; it must become pressable
        // from the bank's change alone, without another visit.
        SimpleBank::Instance()->AddMoney(10);
        ASSERT_TRUE(Pressable()) << c.why;
        EXPECT_TRUE(m_fields.button->Press());
        EXPECT_EQ(Level(), 1) << c.why;
        EXPECT_TRUE(m_ads.rewardRequests.empty()) << c.why;
        // The next case has to start from level 0 and a cost of 10 again. Writing the save alone
        // is not enough: Register is what makes the manager take up the saved level.
        m_saveData->SetInt(UpgradeManager::UPGRADE_LEVEL_KEY, SubKey(UPGRADE), 0);
        UpgradeManager::Instance()->Register(UPGRADE, m_settings.document->upgrades->speedSettings.get(), 0);
    }
}

TEST_F(UpgradeButtonTest, AnOfferWhoseVideoIsGoneBySaysWhyAndGoesBackToCoins) {
    PlayRacesThisBoot(1);
    m_saveData->SetInt(UpgradeManager::UNAFFORD_COST_KEY, SubKey(UPGRADE), 2);
    UpgradeButton* button = Visit(0);
    ASSERT_EQ(button->GetCostType(), UpgradeButton::CostType::VIDEO);
    // The video disappears between the offer and the press, so the check made when the offer was
    // shown no longer holds.
    m_ads.rewardReady = false;
    m_fields.button->Press();
    EXPECT_EQ(Level(), 0);
    EXPECT_NE(m_engine.GetScene().FindObjectOfType<QNCore::UI::PopUpInfo>(), nullptr)
        << "the player is told why";
    EXPECT_EQ(button->GetCostType(), UpgradeButton::CostType::MONEY);
    // Once the offer is dropped the same button accepts coins, which shows that the failed press
    // didn't leave it stuck waiting for a video.
    SimpleBank::Instance()->AddMoney(10);
    EXPECT_TRUE(m_fields.button->Press()) << "the coins buy it";
    EXPECT_EQ(Level(), 1);
    EXPECT_EQ(SimpleBank::Instance()->Money(), 0);
}

TEST_F(UpgradeButtonTest, AtTheVisibleCapTheButtonShowsMaxOnEveryPathTheVideoIncluded) {
    PlayRacesThisBoot(1);
    m_saveData->SetInt(UpgradeManager::UNAFFORD_COST_KEY, SubKey(UPGRADE), 2);
    // Level 2 is one below the cap of 3, so one more level is still on offer when the button is
    // built.
    m_saveData->SetInt(UpgradeManager::UPGRADE_LEVEL_KEY, SubKey(UPGRADE), 2);
    UpgradeManager::Instance()->Register(UPGRADE, m_settings.document->upgrades->speedSettings.get(), 0);
    UpgradeButton* button = Visit(0);
    ASSERT_EQ(button->GetCostType(), UpgradeButton::CostType::VIDEO);
    m_fields.button->Press();

    // The last level is bought elsewhere while the video plays.
    UpgradeManager::Instance()->Upgrade(UPGRADE, false);
    // The reward arrives when the level is already 3. Granting it without looking at the cap again
    // would give level 4.
    m_ads.Answer(VideoResult::Finished);
    EXPECT_EQ(Level(), 3) << "the video gives no level past the cap";
    EXPECT_EQ(m_fields.level->GetText(), "UpgradeButtons.Max");
    EXPECT_EQ(m_fields.cost->GetText(), "UpgradeButtons.Max");
    EXPECT_FALSE(Pressable());
    EXPECT_EQ(Look(), UpgradeButton::ANIM_MAX);

    // With 1000 coins the cost can't be the reason for refusing, which leaves the cap as the only
    // one.
    button = Visit(1000);
    EXPECT_EQ(button->GetCostType(), UpgradeButton::CostType::MONEY) << "no offer for a finished upgrade";
    EXPECT_FALSE(Pressable());
    EXPECT_EQ(Look(), UpgradeButton::ANIM_MAX);
    EXPECT_FALSE(m_fields.ftueUpgradeArrow->IsActiveSelf());
    // Calling the handler directly goes round the button's disabled state, so the handler itself
    // has to refuse at the cap and take no coins.
    button->OnPressed();
    EXPECT_EQ(SimpleBank::Instance()->Money(), 1000);
    EXPECT_EQ(Level(), 3);
}

TEST_F(UpgradeButtonTest, AnUncappedLevelAtTheLimitShowsTheLimit) {
    m_settings.document->upgrades->speedSettings->levelCapSettings->isCapped = false;
    // The shown level is normally the stored one plus one. At INT32_MAX that sum would overflow,
    // so the text has to stay at 2147483647.
    m_saveData->SetInt(UpgradeManager::UPGRADE_LEVEL_KEY, SubKey(UPGRADE), INT32_MAX);
    UpgradeManager::Instance()->Register(UPGRADE, m_settings.document->upgrades->speedSettings.get(), 0);
    Visit(0);
    EXPECT_EQ(m_fields.level->GetText(), "Level 2147483647");
}

TEST_F(UpgradeButtonTest, APurchaseThatLeavesTheNextLevelOutOfReachOffersItForAVideo) {
    auto settings = testing::SettingsFromJson(SETTINGS);
    settings->upgrades->speedSettings->freeUpgradeAfterUpgrading = true;
    UpgradeManager::Instance()->UpdateUpgrade(UPGRADE, settings->upgrades->speedSettings.get());
    // Buying leaves 15 - 10 = 5 coins against a next cost of 20. The offer then comes straight
    // from freeUpgradeAfterUpgrading: no race has been played and no unaffordable visits have been
    // counted.
    UpgradeButton* button = Visit(15);
    m_fields.button->Press();
    EXPECT_EQ(Level(), 1);
    EXPECT_EQ(button->GetCostType(), UpgradeButton::CostType::VIDEO);
    EXPECT_TRUE(Pressable());

    // Starting a race without taking the offer must leave the saved count at 0, so that the offer
    // isn't carried over to a later visit.
    GameplayEvents::SendGameStartedEvent();
    EXPECT_EQ(Saved(UpgradeManager::UNAFFORD_COST_KEY), 0) << "an ignored offer does not persist";
}

}  // namespace
}  // namespace QNGameplay
