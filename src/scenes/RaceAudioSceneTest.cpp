// A whole headless race through the mixer: audible as it comes, silent with both switches saved off.

#include "boot/Bootstrap.h"
#include "gameplay/GameplayEvents.h"
#include "platform/audio/AudioOutput.h"
#include "scenes/GameSession.h"
#include "services/audio/AudioManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace QNScenes {
namespace {

// The largest sample of one autopilot race from the boot, and the frames it took.
float RacePeak(const std::filesystem::path& dataDir, size_t& frames) {
    GameSession session(
        {.dataDirectory = dataDir, .assetsDirectory = SKIDLINE_ASSETS_DIR, .seed = 7, .autopilot = true});
    skid::CaptureAudioSink sink;
    session.GetEngine().GetAudio().SetOutput(&sink);
    EXPECT_EQ(session.Start(), GameSession::StartResult::PLAYING);
    bool finished = false;
    skid::Connection onRaceOver =
        QNGameplay::GameplayEvents::RaceOver.Subscribe([&](int) { finished = true; });
    session.TickUntil([&] { return finished; }, 60 * 120);
    EXPECT_TRUE(finished);
    session.Tick(60);
    session.GetEngine().GetAudio().SetOutput(nullptr);
    frames = sink.Frames();
    return sink.Peak();
}

TEST(RaceAudio, ARaceIsAudibleAndSilentWithBothSwitchesSavedOff) {
    skid::testing::TempDir dir;
    size_t frames = 0;
    EXPECT_GT(RacePeak(dir.Path() / "on", frames), 0.1f);
    EXPECT_GT(frames, 48000u * 5u) << "the mix follows real time";
    {
        GameSession session({.dataDirectory = dir.Path() / "off", .assetsDirectory = SKIDLINE_ASSETS_DIR});
        ASSERT_EQ(session.Start(), GameSession::StartResult::PLAYING);
        QNAudio::AudioManager* audio = QNCore::Bootstrap::Instance()->GetAudioManager();
        audio->SetMusicEnable(false);
        audio->SetSFXEnable(false);
        session.GetEngine().SetPaused(true);
    }
    EXPECT_EQ(RacePeak(dir.Path() / "off", frames), 0.0f);
}

}  // namespace
}  // namespace QNScenes
