// The small widgets the screens are built from, on the engine's frame loop: the delayed switch-on,
// the localised label and a ranking row.

#include "cars/RankedPlayer.h"
#include "core/umbrella/Umbrella.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"
#include "screens/RankingCell.h"
#include "screens/TurnOnAfterTime.h"
#include "screens/UITextLookup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace QNGameplay {
namespace {

// Backs the localisation service with a plain map, so that each test decides which keys have a
// text. A key that is not in the map gives an empty string, which RankingCell takes as no
// translation.
class FakeLocalisation final : public QNCore::ILocalisation {
public:
    std::string GetLocalisedString(const std::string& key) override {
        auto found = texts.find(key);
        return found != texts.end() ? found->second : std::string{};
    }
    std::map<std::string, std::string> texts;
};

class RaceWidgetsTest : public ::testing::Test {
protected:
    RaceWidgetsTest() { QNCore::Umbrella::Instance().InitialiseLocalisationUmbrella(&m_localisation); }
    // The umbrella was given the fake's address, and a destructor's body runs before its members
    // go, so the umbrella is cleared while the fake still exists.
    ~RaceWidgetsTest() override { QNCore::Umbrella::Instance().Clear(); }

    skid::ui::Text* NewText(const std::string& name, const std::string& text = {}) {
        return m_engine.GetScene().CreateGameObject(name)->AddComponent<skid::ui::Text>(text);
    }

    // Declared before the engine, so it is destroyed after it and outlasts the components of the
    // scene.
    FakeLocalisation m_localisation;
    skid::Engine m_engine;
};

TEST_F(RaceWidgetsTest, TheDelayedSwitchOnWaitsRealSecondsWhateverTheTimeScale) {
    skid::GameObject* target = m_engine.GetScene().CreateGameObject("Target");
    target->SetActive(false);
    auto* switcher = m_engine.GetScene().CreateGameObject("Switch")->AddComponent<TurnOnAfterTime>();
    switcher->SetTarget(target);
    switcher->SetTime(1.0f);
    skid::Time::SetTimeScaleAndStep(0.25f);
    // 50 frames of 1/60 s are about 0.83 real seconds, short of the 1 s wait, and the next 15
    // bring it to about 1.08. At a time scale of 0.25 the same 65 frames are only about 0.27
    // scaled seconds, so a switch counting scaled time would still be off at the end.
    m_engine.RunFrames(50, 1.0 / 60.0);
    EXPECT_FALSE(target->IsActiveInHierarchy());
    m_engine.RunFrames(15, 1.0 / 60.0);
    EXPECT_TRUE(target->IsActiveInHierarchy());
}

TEST_F(RaceWidgetsTest, ALocalisedLabelShowsItsKeysTextAndKeepsItsOwnForAnUnknownKey) {
    m_localisation.texts = {{"GameScreen.Level", "Level {0}"}, {"Menu.Play", "Play"}};
    struct Listener : UITextLookup::IListener {
        int told = 0;
        void OnTextLocalised() override { ++told; }
    } listener;

    skid::GameObject* object = m_engine.GetScene().CreateGameObject("Label");
    // The object stays inactive during the set-up, so the key and the listener are in place before
    // the label first becomes active.
    object->SetActive(false);
    object->AddComponent<skid::ui::Text>("designer text");
    auto* label = object->AddComponent<UITextLookup>();
    label->SetStringKey("Missing.Key");
    label->SetDelegate(&listener);
    object->SetActive(true);
    EXPECT_EQ(object->GetComponent<skid::ui::Text>()->GetText(), "designer text");

    label->SetText("Menu.Play");
    EXPECT_EQ(object->GetComponent<skid::ui::Text>()->GetText(), "Play");
    // The text is changed without the label's knowledge, so a second lookup of the same key would
    // show itself by bringing "Play" back.
    object->GetComponent<skid::ui::Text>()->SetText("changed");
    label->SetText("Menu.Play");
    EXPECT_EQ(object->GetComponent<skid::ui::Text>()->GetText(), "changed") << "same key: no lookup";
    // Counted over the unknown key, the new key and the repeated key together: just one of the
    // three may notify.
    EXPECT_EQ(listener.told, 1);
}

TEST_F(RaceWidgetsTest, ARankingRowNamesThePlayerInTheirLanguageAndKeepsAFittedNameReadable) {
    skid::ui::Text* fitted = NewText("Fitted");
    fitted->SetResizeTextForBestFit(true);
    fitted->SetResizeTextMinSize(16);
    fitted->SetResizeTextMaxSize(26);
    skid::ui::Text* fixed = NewText("Fixed");
    fixed->SetFontSize(26);
    RankingCell::Style style;
    style.fontSizeChangePerPosition = 1;
    style.localPlayerNameKey = "GameScreen.You";
    auto* fittedCell = m_engine.GetScene().CreateGameObject("FittedRow")->AddComponent<RankingCell>();
    // Configure reads the text's current size as its base, so the sizes above have to be set
    // first.
    fittedCell->Configure({.nameText = fitted}, style);
    auto* fixedCell = m_engine.GetScene().CreateGameObject("FixedRow")->AddComponent<RankingCell>();
    fixedCell->Configure({.nameText = fixed}, style);
    auto* me = m_engine.GetScene().CreateGameObject("Me")->AddComponent<RankedPlayer>();
    me->Init("PLAYER", true);
    auto* rival = m_engine.GetScene().CreateGameObject("Rival")->AddComponent<RankedPlayer>();
    rival->Init("Zoe", false);

    // Both names start from 26 and lose 1 per place, so position 9 gives 17 for both. At position
    // 19 the result is 7: the fixed name takes it, while the fitted one stops at its smallest
    // size, 16.
    const struct {
        int position;
        int fittedLargest;  // the fitted name's largest automatic size
        int fixedSize;
    } cases[] = {{0, 26, 26}, {3, 23, 23}, {9, 17, 17}, {19, 16, 7}};
    for (const auto& c : cases) {
        fittedCell->Init(*me, c.position);
        fixedCell->Init(*me, c.position);
        EXPECT_EQ(fitted->GetResizeTextMaxSize(), c.fittedLargest) << "place " << c.position + 1;
        EXPECT_EQ(fixed->GetFontSize(), c.fixedSize) << "place " << c.position + 1;
    }
    EXPECT_EQ(fitted->GetText(), "PLAYER") << "texts without the key keep the entry's own name";
    m_localisation.texts["GameScreen.You"] = "Tu";
    fittedCell->Init(*me, 0);
    EXPECT_EQ(fitted->GetText(), "Tu");
    // The key has a text by now, but a rival's row does not use it and shows the entry's own name.
    fittedCell->Init(*rival, 1);
    EXPECT_EQ(fitted->GetText(), "Zoe");
}

}  // namespace
}  // namespace QNGameplay
