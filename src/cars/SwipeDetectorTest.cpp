/*
 * Checks swipe recognition twice: the classifier alone on a table of drags, then the whole path
 * from a scripted pointer through engine frames to the bound action. Both tests rely on the
 * component's default limits of 45 degrees, 60 pixels and 1500 pixels per second.
 */
#include "cars/SwipeDetector.h"

#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNGameplay {
namespace {

using Swipe = SwipeDetector::Swipe;

TEST(SwipeDetector, ClassifiesFastLongSwipesByTheNearestScreenDirection) {
    SwipeDetector detector;
    // The rows vary one limit at a time; (50, 0) in 0.01 s runs at 5000 pixels per second, so its
    // length alone rules it out.
    const struct {
        glm::vec2 delta;
        float seconds;
        Swipe want;
        const char* why;
    } cases[] = {
        {{-100.0f, 0.0f}, 0.05f, Swipe::LEFT, "2000 px/s to the left"},
        {{-100.0f, 0.0f}, 0.1f, Swipe::NONE, "1000 px/s is too slow"},
        {{100.0f, 10.0f}, 0.05f, Swipe::RIGHT, "right, a little up"},
        {{0.0f, 100.0f}, 0.05f, Swipe::UP, ""},
        {{20.0f, -100.0f}, 0.05f, Swipe::DOWN, "down, a little right"},
        {{50.0f, 0.0f}, 0.01f, Swipe::NONE, "fast but shorter than 60 px"},
        {{100.0f, 100.0f}, 0.05f, Swipe::NONE, "exactly diagonal: 45 degrees from both"},
        {{-100.0f, 0.0f}, 0.0f, Swipe::NONE, "no duration: no speed, no swipe"},
        {{-100.0f, 0.0f}, -0.1f, Swipe::NONE, "time running backwards"},
    };
    for (const auto& c : cases) EXPECT_EQ(detector.Classify(c.delta, c.seconds), c.want) << c.why;
}

TEST(SwipeDetector, AReleaseRunsTheBoundAction) {
    skid::Engine engine;
    auto* detector = engine.GetScene().CreateGameObject("Swipes")->AddComponent<SwipeDetector>();
    std::vector<std::string> actions;
    detector->m_onSwipeLeft = [&] { actions.push_back("left"); };
    detector->m_onSwipeRight = [&] { actions.push_back("right"); };
    // Down stays unbound; the others record their names, so a wrong direction would show in the
    // list.
    detector->m_onSwipeUp = [&] { actions.push_back("up"); };
    skid::ScriptedPointer& pointer = engine.GetScriptedPointer();

    pointer.Press({300.0f, 300.0f});
    // The press is seen in this frame and the release three frames later: 3 x 0.02 s, about 1667
    // pixels per second.
    engine.RunFrames(1, 0.02);
    pointer.MoveTo({200.0f, 300.0f});
    engine.RunFrames(2, 0.02);
    pointer.Release();
    engine.RunFrames(1, 0.02);  // 100 px in 0.06 s
    pointer.Press({300.0f, 300.0f});
    pointer.Release();
    engine.RunFrames(1, 0.02);  // pressed and released in one frame: no time, no swipe
    EXPECT_EQ(actions, std::vector<std::string>{"left"});
}

}  // namespace
}  // namespace QNGameplay
