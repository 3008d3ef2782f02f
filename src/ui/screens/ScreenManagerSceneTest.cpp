/*
 * Checks the screen stack on an engine with a root canvas: what push, pop and the replace
 * operations leave on the stack, which screens show, and which are destroyed. The fixture
 * registers four plain screen templates and gives the manager its canvas; tests then drive the
 * ScreenManager singleton directly or through GameScreenManager. Stack order and visibility change
 * within the call and can be checked at once, while destroyed screens are looked for after a Tick,
 * through ObjectRefs that have turned false.
 */
#include "ui/screens/ScreenManager.h"

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "ui/screens/GameScreenManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace UI {
namespace {

using skid::ObjectRef;

// An engine with the root canvas and screen templates "Prefabs/Screens/A" to "D".
class ScreenStackTest : public ::testing::Test {
protected:
    ScreenStackTest() {
        skid::GameObject* canvasObject = m_engine.GetScene().CreateGameObject("Canvas");
        m_canvas = canvasObject->AddComponent<skid::ui::Canvas>();
        canvasObject->AddComponent<skid::ui::CanvasScaler>();
        for (const char* name : {"A", "B", "C", "D"})
            m_engine.GetResources().RegisterTemplate(
                std::string("Prefabs/Screens/") + name,
                [](skid::GameObject& root) { root.AddComponent<Screen>(); });
        Manager().SetRootCanvas(m_canvas);
    }

    // Dereferences the singleton without a check, so an engine must exist before this is called.
    static ScreenManager& Manager() { return *ScreenManager::Instance(); }
    static std::string Path(const char* name) { return std::string("Prefabs/Screens/") + name; }
    // Names of the stack, bottom first.
    static std::vector<std::string> Stack() {
        std::vector<std::string> names;
        // Expects live entries only: GetScreenStack can return null for a screen destroyed outside
        // the stack, and this would dereference it.
        for (Screen* screen : Manager().GetScreenStack()) names.push_back(screen->GetGameObject().GetName());
        return names;
    }
    // A destroyed screen counts as not shown, which lets tests ask about screens that may be gone.
    static bool Shown(const ObjectRef<Screen>& screen) {
        return screen && screen->GetGameObject().IsActiveInHierarchy();
    }

    skid::Engine m_engine;
    // Owned by the engine's scene and valid only as long as m_engine.
    skid::ui::Canvas* m_canvas = nullptr;
};

TEST_F(ScreenStackTest, PushingHidesTheScreenBelowAndPoppingShowsItAgain) {
    ObjectRef<Screen> a = Manager().PushScreen(Path("A"));
    ObjectRef<Screen> b = Manager().PushScreen(Path("B"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->GetTransform().GetParent(), &m_canvas->GetTransform());
    EXPECT_FALSE(Shown(a));
    EXPECT_TRUE(Shown(b));
    EXPECT_EQ(Manager().GetCurrentScreen(), b.Get());

    // A is visible again as soon as the call returns; only the destruction of B waits for the
    // frame.
    Manager().PopScreen();
    EXPECT_TRUE(Shown(a));
    EXPECT_EQ(Manager().GetCurrentScreen(), a.Get());
    m_engine.Tick(1.0 / 60.0);
    EXPECT_FALSE(b) << "a popped screen is destroyed";
    EXPECT_EQ(Stack(), (std::vector<std::string>{"A"}));
}

TEST_F(ScreenStackTest, ReplacingPutsTheNewScreenInTheOldOnesPlace) {
    ObjectRef<Screen> a = Manager().PushScreen(Path("A"));
    // A still exists at this point, so B gets index 0 by being placed before it, not because the
    // canvas is empty.
    ObjectRef<Screen> b = Manager().ReplaceScreen(Path("B"), true);
    EXPECT_EQ(b->GetTransform().GetSiblingIndex(), 0) << "pushed behind: drawn where A was";
    EXPECT_EQ(Stack(), (std::vector<std::string>{"B"}));
    m_engine.Tick(1.0 / 60.0);
    EXPECT_FALSE(a);
    EXPECT_TRUE(Shown(b));
}

TEST_F(ScreenStackTest, ReplacingAtALevelLeavesThatManyScreensUnderTheNewOne) {
    // The stack starts as A, B, C. Level 0 clears it, level 1 leaves only A, and level 5 is more
    // than there are, so nothing is removed and D is simply pushed.
    const struct {
        int level;
        std::vector<std::string> stack;
        std::vector<bool> survives;  // A, B, C
    } cases[] = {
        {0, {"D"}, {false, false, false}},
        {1, {"A", "D"}, {true, false, false}},
        {5, {"A", "B", "C", "D"}, {true, true, true}},
    };
    for (const auto& c : cases) {
        // A new engine for each case, since every expected stack assumes an empty start: leftovers
        // of level 1 would otherwise lie under the A, B, C of level 5.
        skid::Engine engine;
        ScreenManager& manager = *ScreenManager::Instance();
        std::vector<ObjectRef<Screen>> old;
        for (const char* name : {"A", "B", "C"})
            old.emplace_back(manager.PushScreen(
                name, [](skid::GameObject& root) { root.AddComponent<Screen>(); }, false));
        ObjectRef<Screen> d = manager.ReplaceScreenAtStackLevel(
            "D", [](skid::GameObject& root) { root.AddComponent<Screen>(); }, c.level);
        engine.Tick(1.0 / 60.0);
        std::vector<std::string> names;
        for (Screen* screen : manager.GetScreenStack()) names.push_back(screen->GetGameObject().GetName());
        EXPECT_EQ(names, c.stack) << "level " << c.level;
        for (size_t i = 0; i < old.size(); ++i)
            EXPECT_EQ(static_cast<bool>(old[i]), c.survives[i]) << "level " << c.level << ", screen " << i;
        EXPECT_TRUE(Shown(d));
        // Covers both kinds of old screen: the destroyed ones and those still on the stack but
        // hidden under D.
        for (const auto& screen : old) EXPECT_FALSE(Shown(screen)) << "only the top screen shows";
    }
}

TEST_F(ScreenStackTest, MistakesAreLoggedAndLeaveTheStackAsItWas) {
    // Builds a copy with no Screen component, which the manager has to reject and destroy.
    m_engine.GetResources().RegisterTemplate("Prefabs/Screens/NotAScreen", [](skid::GameObject&) {});
    skid::LogCapture log;
    EXPECT_EQ(Manager().ReplaceScreen(Path("A")), nullptr);
    Manager().PopScreen();
    EXPECT_EQ(Manager().GetScreenStackCount(), 0);
    // Replace and pop log the same phrase, so this shows that at least one of them reported the
    // mistake.
    EXPECT_TRUE(log.Contains("no screen on the stack"));

    ObjectRef<Screen> a = Manager().PushScreen(Path("A"));
    EXPECT_EQ(Manager().PushScreen(Path("Missing")), nullptr);
    EXPECT_EQ(Manager().ReplaceScreen(Path("NotAScreen")), nullptr);
    // Gives the rejected copy a frame to be destroyed before the children of the canvas are
    // counted. The one that remains is A.
    m_engine.Tick(1.0 / 60.0);
    EXPECT_EQ(Stack(), (std::vector<std::string>{"A"}));
    EXPECT_TRUE(Shown(a));
    EXPECT_EQ(m_canvas->GetTransform().ChildCount(), 1u) << "the copy that was no screen is gone";
}

TEST_F(ScreenStackTest, TheGamesScreensGoByIdentifierUnderTheirExactResourceNames) {
    // Starts at 1, so no template is registered under "NONE" and the push of ScreenID::NONE at the
    // end has to fail.
    for (int id = 1; id <= 5; ++id) {
        const auto screenId = static_cast<ScreenID>(id);
        m_engine.GetResources().RegisterTemplate(
            GameScreenManager::GetScreenName(screenId),
            [screenId](skid::GameObject& root) { root.AddComponent<Screen>()->SetScreenID(screenId); });
    }
    EXPECT_EQ(GameScreenManager::GetScreenName(ScreenID::GAME_OVER), "Prefabs/Screens/GameOverScreenn");
    // 42 lies beyond the six names of the table and falls back to its first entry.
    EXPECT_EQ(GameScreenManager::GetScreenName(static_cast<ScreenID>(42)), "NONE");

    GameScreenManager::PushScreen(ScreenID::START_SCREEN);
    Screen* over = GameScreenManager::ReplaceScreen(ScreenID::GAME_OVER);
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(Manager().GetCurrentScreen()->GetScreenID(), ScreenID::GAME_OVER);
    GameScreenManager::PushScreen(ScreenID::LEVEL_SELECT);
    // The back button goes from the screen to the singleton and pops the level selection, which
    // uncovers the game-over screen that had replaced the start screen.
    Manager().GetCurrentScreen()->OnBackPressed();
    EXPECT_EQ(Manager().GetCurrentScreen(), over);
    EXPECT_EQ(GameScreenManager::PushScreen(ScreenID::NONE), nullptr);
}

TEST_F(ScreenStackTest, TheModelOfAScreenAnswersWithoutPuttingAScreenUp) {
    m_engine.GetResources().RegisterTemplate("Prefabs/Screens/Start", [](skid::GameObject& root) {
        root.AddComponent<Screen>()->SetScreenID(ScreenID::START_SCREEN);
    });
    Screen* model = Manager().GetScreenModel("Prefabs/Screens/Start");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetScreenID(), ScreenID::START_SCREEN);
    // The same pointer shows that the second request was answered from the kept copy.
    EXPECT_EQ(Manager().GetScreenModel("Prefabs/Screens/Start"), model);
    EXPECT_FALSE(model->GetGameObject().IsActiveInHierarchy());
    EXPECT_EQ(Manager().GetScreenStackCount(), 0);
    EXPECT_EQ(Manager().GetScreenModel("Prefabs/Screens/Missing"), nullptr);

    // The fixture leaves the scaler at its defaults, with a reference of 540 by 960. Twice as many
    // pixels on both axes is a scale of 2, so the canvas measures 1080 / 2 by 1920 / 2 units and
    // both answers agree.
    m_canvas->SetPixelSize({1080.0f, 1920.0f});
    EXPECT_EQ(Manager().GetCanvasRefResolution(), glm::vec2(540.0f, 960.0f));
    EXPECT_EQ(Manager().GetCanvasResolution(), glm::vec2(540.0f, 960.0f));
}

}  // namespace
}  // namespace UI
