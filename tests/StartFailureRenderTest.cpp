// The window when start-up refuses to go on: the player reads why instead of playing a session
// whose progress would be thrown away.

#include "scenes/GameScene.h"
#include "scenes/GameSession.h"
#include "support/GameWindowFixture.h"
#include "support/PixelChecks.h"
#include "support/TempDir.h"
#include "support/WindowTestScene.h"

#include <gtest/gtest.h>

#include <fstream>

namespace skid::testing {
namespace {

TEST(StartFailureRender, TheWindowSaysWhyTheGameCannotStart) {
    TempDir dir;
    std::ofstream(dir.Path() / "file") << "x";
    QNScenes::GameSession session({.dataDirectory = dir.Path() / "file" / "data",
                                   .assetsDirectory = SKIDLINE_ASSETS_DIR,
                                   .calendar = QNScenes::SessionCalendar::REAL});
    WindowScene scene(session.GetEngine());
    if (!scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_EQ(session.Start(), QNScenes::GameSession::StartResult::REFUSED);
    scene.RunFrames(3);
    EXPECT_EQ(scene.engine.GetScene().Find(QNScenes::ROOT_CANVAS_OBJECT), nullptr) << "no game was built";

    const Screenshot shot = scene.Capture();
    EXPECT_TRUE(shot.WritePng(ScreenshotPath("start_failure")));
    // Picture rows from the top: the title over the middle, the reason under it, white on the dark
    // background; the bottom of the window stays empty.
    const auto whiteIn = [&](int top, int bottom) {
        return ShareOf(shot, {40, top}, {500, bottom}, IsWhite);
    };
    EXPECT_GT(whiteIn(300, 380), 0.05f) << "the title";
    EXPECT_GT(whiteIn(470, 540), 0.03f) << "the reason";
    EXPECT_EQ(whiteIn(800, 950), 0.0f);
    session.Quit();
}

}  // namespace
}  // namespace skid::testing
