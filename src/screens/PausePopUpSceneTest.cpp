/*
 * Checks that the pause popup stops the time while it is up and leaves the right time scale and
 * physics step behind. The time settings are global, so each test sets its own values first and
 * the fixture puts normal speed back at the end. Closing needs a frame to finish before the values
 * are read.
 */
#include "screens/PausePopUp.h"

#include "gameplay/GameplayEvents.h"
#include "platform/time/Time.h"
#include "race/GameController.h"
#include "support/RaceTestScene.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

void BuildPlainPopup(skid::GameObject& root) {
    root.AddComponent<PausePopUp>();
}

class PausePopUpTest : public testing::RaceTestScene {
protected:
    PausePopUpTest() {
        m_engine.GetResources().RegisterTemplate(PausePopUp::RESOURCE_NAME, BuildPlainPopup);
        // Restart looks for an existing controller and skips the race restart when there is none.
        GameController::Instance();
    }
    ~PausePopUpTest() override { skid::Time::SetTimeScaleAndStep(1.0f); }
};

// Resume only closes the popup; the time comes back when it is destroyed, so both ways out end in
// the same restore. The case at scale 0 shows that an earlier freeze is given back as it was, not
// turned into normal speed.
TEST_F(PausePopUpTest, TheTimeFoundComesBackExactlyHoweverThePopupGoes) {
    const struct {
        float scale;
        float step;  // not always scale x 0.02 s: a tutorial freeze keeps the step it had
        bool destroyedWithoutClosing;
    } cases[] = {{0.25f, 0.005f, false}, {1.0f, 0.02f, true}, {0.0f, 0.02f, false}};
    for (const auto& c : cases) {
        skid::Time::SetTimeScale(c.scale);
        skid::Time::SetFixedDeltaTime(c.step);
        PausePopUp* popup = PausePopUp::Show();
        ASSERT_NE(popup, nullptr);
        EXPECT_FLOAT_EQ(skid::Time::timeScale(), 0.0f);
        Frames(30);
        EXPECT_FLOAT_EQ(skid::Time::timeScale(), 0.0f) << "frozen while it is up";
        if (c.destroyedWithoutClosing)
            GetScene().Destroy(&popup->GetGameObject());
        else
            popup->OnResumePressed();
        Frames(1);
        EXPECT_EQ(QNCore::UI::PopUpBase::NumPopupsActive(), 0);
        EXPECT_FLOAT_EQ(skid::Time::timeScale(), c.scale) << c.scale;
        EXPECT_FLOAT_EQ(skid::Time::fixedDeltaTime(), c.step) << c.scale;
    }
}

TEST_F(PausePopUpTest, RestartStartsTheRaceAgainAtNormalSpeedOnce) {
    int restarts = 0;
    skid::Connection onRestart = GameplayEvents::RestartedGame.Subscribe([&] { ++restarts; });
    skid::Time::SetTimeScaleAndStep(0.25f);
    PausePopUp* popup = PausePopUp::Show();
    // The first press restarts and begins closing, so the second one returns early.
    popup->OnRestartPressed();
    popup->OnRestartPressed();
    EXPECT_EQ(restarts, 1);
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(skid::Time::fixedDeltaTime(), 0.02f);
    // The popup is destroyed in this frame. It has already unfrozen, so the 0.25 it found is not
    // put back over the new race's speed.
    Frames(1);
    EXPECT_EQ(QNCore::UI::PopUpBase::NumPopupsActive(), 0);
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), 1.0f) << "not the paused race's slow motion";
}

}  // namespace
}  // namespace QNGameplay
