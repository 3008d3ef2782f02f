#include "platform/window/WindowPointer.h"

#include <gtest/gtest.h>

namespace skid {
namespace {

TEST(WindowPointer, ReportsEveryEdgeSinceTheLastFrameInPixelsFromTheBottomLeft) {
    WindowPointer pointer;
    // A high-density screen: 270 x 480 points, 540 x 960 pixels.
    pointer.SetSurface({270.0f, 480.0f}, {540.0f, 960.0f});
    PointerState state;

    // A click shorter than a frame still gives its press and its release.
    pointer.ButtonDown({10.0f, 20.0f});
    pointer.ButtonUp({12.0f, 20.0f});
    state = pointer.Poll(state);
    EXPECT_TRUE(state.pressedThisFrame);
    EXPECT_TRUE(state.releasedThisFrame);
    EXPECT_FALSE(state.held);
    EXPECT_EQ(state.position, glm::vec2(24.0f, 920.0f));

    state = pointer.Poll(state);  // edges are gone the next frame
    EXPECT_FALSE(state.pressedThisFrame || state.releasedThisFrame);

    pointer.ButtonDown({100.0f, 400.0f});
    state = pointer.Poll(state);
    EXPECT_TRUE(state.pressedThisFrame && state.held);
    pointer.Moved({110.0f, 300.0f});
    pointer.ButtonDown({110.0f, 300.0f});  // a second down while held is no new press
    state = pointer.Poll(state);
    EXPECT_FALSE(state.pressedThisFrame);
    EXPECT_TRUE(state.held);
    EXPECT_EQ(state.position, glm::vec2(220.0f, 360.0f));

    // Focus lost mid-drag: the press ends where it was.
    pointer.Cancel();
    state = pointer.Poll(state);
    EXPECT_TRUE(state.releasedThisFrame);
    EXPECT_FALSE(state.held);
    EXPECT_EQ(state.position, glm::vec2(220.0f, 360.0f));
    pointer.ButtonUp({0.0f, 0.0f});  // its late release is no second one
    pointer.Cancel();
    EXPECT_FALSE(pointer.Poll(state).releasedThisFrame);
}

TEST(WindowPointer, IgnoresASurfaceWithoutSize) {
    WindowPointer pointer;
    pointer.SetSurface({0.0f, 0.0f}, {0.0f, 0.0f});  // a minimised window
    EXPECT_EQ(pointer.ToPixels({540.0f, 0.0f}), glm::vec2(540.0f, 960.0f));
}

}  // namespace
}  // namespace skid
