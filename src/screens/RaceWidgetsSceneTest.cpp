// The small race widgets on the engine's frame loop: typing, delayed switch-on, localised labels,
// the score display and a ranking row.
#include "core/Tessam.h"
#include "core/savedata/SaveDataManager.h"
#include "core/services/RecordingServices.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"
#include "progression/ProjectSaveDataInterface.h"
#include "race/RankedPlayer.h"
#include "screens/RankingCell.h"
#include "screens/ScoreManager.h"
#include "screens/ScoreWidget.h"
#include "screens/TextWriter.h"
#include "screens/TurnOnAfterTime.h"
#include "screens/UITextLookup.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace QNGameplay {
namespace {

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
    RaceWidgetsTest() {
        EXPECT_TRUE(m_saveData.Initialise(&m_buckets));
        QNCore::CoreAccessor::Services services;
        services.saveData = &m_saveData;
        auto& umbrella = QNCore::Umbrella::Instance();
        umbrella.InitialiseCoreUmbrella(services);
        umbrella.InitialiseLocalisationUmbrella(&m_localisation);
        umbrella.InitialiseAudioUmbrella(&m_audio);
        ScoreManager::Reset();
    }
    ~RaceWidgetsTest() override {
        ScoreManager::Reset();
        QNCore::Umbrella::Instance().Clear();
    }

    skid::ui::Text* NewText(const std::string& name, const std::string& text = {}) {
        return m_engine.GetScene().CreateGameObject(name)->AddComponent<skid::ui::Text>(text);
    }

    skid::testing::TempDir m_dir;
    skid::PreferenceStore m_store{m_dir.File("prefs.db")};
    ProjectSaveDataInterface m_buckets;
    QNCore::SaveData::SaveDataManager m_saveData{m_store};
    FakeLocalisation m_localisation;
    QNCore::RecordingAudio m_audio;
    skid::Engine m_engine;
};

TEST(TextWriterSteps, AppendWholeCharactersAndClosedOneLetterTags) {
    const struct {
        const char* message;
        size_t at;
        bool rich;
        size_t want;
    } cases[] = {
        {"abc", 0, true, 1},   {"<b>hi</b>!", 0, true, 9}, {"<b>hi</b>!", 0, false, 1},
        {"<b>hi", 0, true, 1}, {"<bb>x</b>", 0, true, 1},  {"é!", 0, true, 2},
        {"名前", 0, true, 3},  {"abc", 3, true, 0},        {"<i>a</b>", 0, true, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(TextWriter::NextStep(c.message, c.at, c.rich), c.want) << c.message;
}

TEST_F(RaceWidgetsTest, TheTypewriterTypesOneStepPerPauseWithTalkOnEveryOtherThenCallsBack) {
    skid::ui::Text* text = NewText("Writer", "old");
    auto* writer = text->GetGameObject().AddComponent<TextWriter>();
    writer->SetLetterPause(0.1f);
    writer->SetSound(true);
    int done = 0;
    writer->SetText("<b>Go</b>!", [&] { ++done; });
    EXPECT_EQ(text->GetText(), "");

    const std::vector<std::string> want = {"<b>Go</b>", "<b>Go</b>!"};
    for (const std::string& shown : want) {
        m_engine.RunFrames(6, 1.0 / 60.0);
        EXPECT_EQ(text->GetText(), shown);
    }
    m_engine.RunFrames(1);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(writer->IsTyping());
    EXPECT_EQ(m_audio.Played(), std::vector<std::string>{"Talk@2"});

    writer->SetText("abcdef");
    m_engine.RunFrames(7, 1.0 / 60.0);
    writer->FinishMessage();
    EXPECT_EQ(text->GetText(), "abcdef");
    m_engine.RunFrames(60);
    EXPECT_EQ(text->GetText(), "abcdef") << "typing stopped";
    writer->ClearMessage();
    EXPECT_EQ(text->GetText(), "");
}

TEST_F(RaceWidgetsTest, TheDelayedSwitchOnWaitsRealSecondsWhateverTheTimeScale) {
    skid::GameObject* target = m_engine.GetScene().CreateGameObject("Target");
    target->SetActive(false);
    auto* switcher = m_engine.GetScene().CreateGameObject("Switch")->AddComponent<TurnOnAfterTime>();
    switcher->SetTarget(target);
    switcher->SetTime(1.0f);
    skid::Time::SetTimeScaleAndStep(0.25f);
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
    object->SetActive(false);
    object->AddComponent<skid::ui::Text>("designer text");
    auto* label = object->AddComponent<UITextLookup>();
    label->SetStringKey("Missing.Key");
    label->SetDelegate(&listener);
    object->SetActive(true);
    EXPECT_EQ(object->GetComponent<skid::ui::Text>()->GetText(), "designer text");

    label->SetText("Menu.Play");
    EXPECT_EQ(object->GetComponent<skid::ui::Text>()->GetText(), "Play");
    object->GetComponent<skid::ui::Text>()->SetText("changed");
    label->SetText("Menu.Play");
    EXPECT_EQ(object->GetComponent<skid::ui::Text>()->GetText(), "changed") << "same key: no lookup";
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
    fittedCell->Configure({.nameText = fitted}, style);
    auto* fixedCell = m_engine.GetScene().CreateGameObject("FixedRow")->AddComponent<RankingCell>();
    fixedCell->Configure({.nameText = fixed}, style);
    auto* me = m_engine.GetScene().CreateGameObject("Me")->AddComponent<RankedPlayer>();
    me->Init("PLAYER", true);
    auto* rival = m_engine.GetScene().CreateGameObject("Rival")->AddComponent<RankedPlayer>();
    rival->Init("Zoe", false);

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
    fittedCell->Init(*rival, 1);
    EXPECT_EQ(fitted->GetText(), "Zoe");
}

TEST_F(RaceWidgetsTest, TheGameOverScoreTellsANewBestFromASessionBest) {
    QNCore::Tessam::SetInt(ScoreManager::BEST_SCORE_KEY, 50);
    ScoreManager::SetScore(30);
    ScoreManager::UpdateRecords();  // session best 30, best stays 50
    ASSERT_EQ(ScoreManager::GetSessionBestScore(), 30);

    const struct {
        int32_t score;
        bool bestTag, dailyTag, newRecordSound;
    } cases[] = {{40, false, true, false}, {60, true, false, true}, {10, false, false, false}};
    for (const auto& c : cases) {
        m_audio.Clear();
        ScoreManager::SetScore(c.score);
        skid::GameObject* root = m_engine.GetScene().CreateGameObject("GameOver");
        root->SetActive(false);
        skid::GameObject* best = m_engine.GetScene().CreateGameObject("Best");
        skid::GameObject* daily = m_engine.GetScene().CreateGameObject("Daily");
        skid::ui::Text* score = NewText("Score");
        skid::ui::Text* bestText = NewText("BestScore");
        auto* widget = root->AddComponent<ScoreWidget>();
        widget->SetWhere(ScoreWidget::TYPE::GAMEOVER);
        widget->SetTexts({score, bestText, nullptr});
        widget->SetTags(best, daily);
        widget->SetSuffix("m");
        widget->SetTally(false, false);
        const int32_t bestBefore = ScoreManager::GetBestScore();
        root->SetActive(true);
        m_engine.RunFrames(1);

        EXPECT_EQ(best->IsActiveInHierarchy(), c.bestTag) << c.score;
        EXPECT_EQ(daily->IsActiveInHierarchy(), c.dailyTag) << c.score;
        EXPECT_EQ(!m_audio.Played().empty(), c.newRecordSound) << c.score;
        EXPECT_EQ(score->GetText(), std::to_string(c.score) + "m");
        EXPECT_EQ(bestText->GetText(), std::to_string(bestBefore) + "m") << "old records shown";
        EXPECT_EQ(ScoreManager::GetBestScore(), std::max(bestBefore, c.score)) << "then updated";
    }
    EXPECT_EQ(m_saveData.GetInt(ScoreManager::BEST_SCORE_KEY, {}, 0), 60);
}

TEST_F(RaceWidgetsTest, AGameScoreFollowsTheScoreAndTalliesTheBestInRealTime) {
    QNCore::Tessam::SetInt(ScoreManager::BEST_SCORE_KEY, 100);
    skid::ui::Text* score = NewText("Score");
    skid::ui::Text* bestText = NewText("BestScore");
    skid::GameObject* root = m_engine.GetScene().CreateGameObject("Hud");
    root->SetActive(false);
    auto* widget = root->AddComponent<ScoreWidget>();
    widget->SetWhere(ScoreWidget::TYPE::GAME);
    widget->SetTexts({score, bestText, nullptr});
    root->SetActive(true);
    m_engine.RunFrames(1);
    EXPECT_EQ(score->GetText(), "0");
    EXPECT_NE(bestText->GetText(), "100") << "counting up";

    skid::Time::SetTimeScaleAndStep(0.25f);
    m_engine.RunFrames(static_cast<int>(ScoreWidget::TALLY_SECONDS * 60.0f) + 1, 1.0 / 60.0);
    EXPECT_EQ(bestText->GetText(), "100");
    ScoreManager::AddScore(7);
    EXPECT_EQ(score->GetText(), "7");
}

}  // namespace
}  // namespace QNGameplay
