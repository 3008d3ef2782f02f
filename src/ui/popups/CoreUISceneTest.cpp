/*
 * Exercises the core UI in a running engine scene, mostly through a small information popup built
 * in code. The fixture registers that template and puts the core UI and a recording analytics into
 * the Umbrella, so popups find their canvas as they do in the game. The tests then open popups,
 * press their button or close them through a service handle, and check callbacks, the count of
 * active popups and the session event's names.
 */
#include "ui/popups/CoreUI.h"

#include "core/services/RecordingServices.h"
#include "core/stats/UseStatsManager.h"
#include "core/umbrella/Umbrella.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/time/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "support/RecordingAnalytics.h"
#include "ui/popups/PopUpInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNCore::UI {
namespace {

using skid::GameObject;

// Where the manual clock starts; the tests move it on themselves, so results do not depend on the
// real time.
constexpr int64_t LAUNCH_MS = 1'766'000'000'000;

// The information popup as a designer would build it: a body text and an OK button that closes it.
void BuildInfoPopup(GameObject& root) {
    auto* popup = root.AddComponent<PopUpInfo>();
    GameObject* body = root.GetScene().CreateGameObject("Body", &root.GetTransform());
    popup->SetBodyTextField(body->AddComponent<skid::ui::Text>("Something went wrong."));
    GameObject* ok = root.GetScene().CreateGameObject("OkButton", &root.GetTransform());
    // The listener holds a plain pointer to its popup. The button is a child of the popup's object
    // and goes with it, so the pointer does not outlive its use.
    ok->AddComponent<skid::ui::Button>()->AddListener([popup] { popup->OnClosedPopUpPressed(); });
}

class CoreUITest : public ::testing::Test {
protected:
    CoreUITest() : m_clock(LAUNCH_MS) {
        m_engine.SetWallClock(&m_clock);
        m_engine.GetResources().RegisterTemplate(CoreUIInterface{}.infoPopupTemplate, BuildInfoPopup);
        m_coreUI = std::make_unique<CoreUI>(m_engine.GetScene(), CoreUIInterface{});
        // Needed before any popup is shown: PopUpBase asks the Umbrella's core UI for the canvas.
        Umbrella::Instance().InitialiseCoreUmbrella({.coreUI = m_coreUI.get()});
        Umbrella::Instance().InitialiseAnalyticsUmbrella(&m_analytics);
    }
    // The Umbrella was given plain pointers to members of this fixture. This body runs before
    // those members are destroyed, so it lets go of them in time.
    ~CoreUITest() override { Umbrella::Instance().Clear(); }

    PopUpInfo* TopInfoPopup() {
        GameObject* canvas = m_coreUI->GetCanvas();
        // A new popup is moved to the end of the canvas's children, so the last child is the one
        // on top. The result is null when there are no children or the last has no PopUpInfo.
        const size_t count = canvas->GetTransform().ChildCount();
        return count ? canvas->GetTransform().GetChild(count - 1)->GetGameObject().GetComponent<PopUpInfo>()
                     : nullptr;
    }

    skid::Engine m_engine;
    skid::ManualWallClock m_clock;
    RecordingAnalytics m_analytics;
    std::unique_ptr<CoreUI> m_coreUI;
};

TEST_F(CoreUITest, TheInformationPopupShowsItsTextOrTheOneGivenAndTellsWhenItIsClosed) {
    int closed = 0;
    Umbrella::Instance().Core().ShowPopUpInfo([&] { ++closed; }, "No video right now.");
    ASSERT_NE(TopInfoPopup(), nullptr);
    EXPECT_EQ(TopInfoPopup()->GetBodyText(), "No video right now.");
    EXPECT_TRUE(skid::ui::EventSystem::Current()->PressControl("OkButton"));
    // Checked before any tick: the template has no animator and so no outro, and the callback runs
    // during the press itself.
    EXPECT_EQ(closed, 1);
    // Destruction waits for the end of the frame; this tick removes the first popup before the
    // next is shown.
    m_engine.Tick(1.0 / 60.0);

    Umbrella::Instance().Core().ShowPopUpInfo({}, "");
    EXPECT_EQ(TopInfoPopup()->GetBodyText(), "Something went wrong.") << "no text given: the template's";
}

TEST_F(CoreUITest, AnInformationPopupThatCannotBeShownLetsItsCallerGoOn) {
    CoreUIInterface config;
    config.infoPopupTemplate = "Prefabs/Popups/NotThere";
    // A second core UI beside the fixture's. The Umbrella still points to the fixture's, so only
    // the configured template name differs for this call.
    CoreUI withoutTemplate(m_engine.GetScene(), config);
    int closed = 0;
    skid::LogCapture log;
    withoutTemplate.ShowPopUpInfo([&] { ++closed; }, "");
    // The callback has already run when ShowPopUpInfo returns, with no popup and no frame needed.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(log.Contains("could not be shown"));
}

TEST_F(CoreUITest, ItOpensPopupsForServicesByTemplateNameOnThePopupCanvasAndClosesThemOnce) {
    EXPECT_FALSE(m_coreUI->HasPopUpTemplate("Prefabs/Popups/NotThere"));
    EXPECT_EQ(m_coreUI->OpenPopUp("Prefabs/Popups/NotThere"), nullptr);
    const std::string name = m_coreUI->GetConfig().infoPopupTemplate;
    ASSERT_TRUE(m_coreUI->HasPopUpTemplate(name));

    std::unique_ptr<IOpenPopUp> opened = m_coreUI->OpenPopUp(name);
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(TopInfoPopup(), nullptr) << "on the popup canvas";
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 1);
    opened->Close();
    // The handle gave up its popup at the first call, so this one does nothing.
    opened->Close();
    // The count drops when the popup is destroyed, not when Close is called, so a frame has to
    // pass before it reads 0.
    m_engine.Tick(1.0 / 60.0);
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 0);

    // A popup gone by other means (its own button) is not reached again.
    std::unique_ptr<IOpenPopUp> again = m_coreUI->OpenPopUp(name);
    EXPECT_TRUE(skid::ui::EventSystem::Current()->PressControl("OkButton"));
    m_engine.Tick(1.0 / 60.0);
    // The button's close destroyed the popup in the frame above, so the handle's reference is
    // empty and the count does not fall below 0.
    again->Close();
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 0);
}

// The use statistics' session event, reading the popup canvas through the UI model.
TEST_F(CoreUITest, TheSessionEventNamesTheTopmostPopupAndScreenOnThePopupCanvas) {
    // In the first case both popups report the popup canvas's order, 100, and the later sibling
    // wins. In the second, "First" reports 101 from its own canvas and beats 100 although it comes
    // earlier.
    const struct {
        const char* label;
        int ownCanvasOrderOfFirst;  // < 0: the first popup has no canvas of its own
        const char* wantPopUp;
    } cases[] = {
        {"the same canvas for both: the later one", -1, "Second"},
        {"a higher order of its own beats being later", CoreUI::POPUP_CANVAS_SORTING_ORDER + 1, "First"},
    };
    for (const auto& c : cases) {
        // Drops the previous case's event, since exactly one is expected below.
        m_analytics.Clear();
        skid::Scene& scene = m_engine.GetScene();
        GameObject* canvas = m_coreUI->GetCanvas();
        GameObject* screen = scene.CreateGameObject("GameScreen", &canvas->GetTransform());
        GameObject* hiddenScreen = scene.CreateGameObject("StartScreen", &canvas->GetTransform());
        hiddenScreen->AddComponent<skid::ui::Canvas>()->SetSortingOrder(50);
        // Inactive, so it must not be named although it comes after "GameScreen" among the
        // children.
        hiddenScreen->SetActive(false);
        PopUpInfo* first = PopUpBase::ShowPopup<PopUpInfo>(m_coreUI->GetConfig().infoPopupTemplate);
        first->GetGameObject().SetName("First");
        if (c.ownCanvasOrderOfFirst >= 0)
            first->GetGameObject().AddComponent<skid::ui::Canvas>()->SetSortingOrder(c.ownCanvasOrderOfFirst);
        PopUpInfo* second = PopUpBase::ShowPopup<PopUpInfo>(m_coreUI->GetConfig().infoPopupTemplate);
        second->GetGameObject().SetName("Second");

        // A new manager for each case, started at the clock's current time, so every session is
        // the two seconds advanced below.
        Stats::UseStatsManager stats(m_clock.NowMilliseconds());
        stats.Initialise(nullptr);
        stats.SetCanvasPlacementReader(CoreUI::ReadCanvasPlacement);
        m_clock.Advance(2'000);
        // Pausing is what sends the session event; the popups and the screen have to be in place
        // by now.
        stats.DoOnApplicationPause(true);

        ASSERT_EQ(m_analytics.Events().size(), 1u) << c.label;
        const AnalyticsParams& params = m_analytics.Events()[0].params;
        ASSERT_NE(params.Find("pop_up_name"), nullptr) << c.label;
        EXPECT_EQ(params.Find("pop_up_name")->AsString(), c.wantPopUp) << c.label;
        ASSERT_NE(params.Find("screen_name"), nullptr) << c.label;
        EXPECT_EQ(params.Find("screen_name")->AsString(), "GameScreen")
            << c.label << ": hidden screens do not count";

        // Destroyed directly instead of closed; OnDestroy still takes the popups off the count.
        // The tick then carries the destruction out, so the next case starts without these objects
        // on the canvas.
        for (GameObject* object : {screen, hiddenScreen, &first->GetGameObject(), &second->GetGameObject()})
            scene.Destroy(object);
        m_engine.Tick(1.0 / 60.0);
    }
}

}  // namespace
}  // namespace QNCore::UI
