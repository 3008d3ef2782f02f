/*
 * Runs the sound player inside an engine, with a capturing sink as the audio output and a
 * preference store in a temporary directory. The cases play sounds through GameSounds and read the
 * result from the player. They cover the turn-taking of the sources, the mute flags across two
 * engines on one store, and the music fade counted in frames.
 */
#include "gameplay/CWSoundManager.h"

#include "gameplay/GameSounds.h"
#include "platform/engine/Engine.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/time/Time.h"
#include "support/GameSoundsForTests.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

class CWSoundManagerTest : public ::testing::Test {
protected:
    CWSoundManagerTest() {
        m_engine.GetAudio().SetOutput(&m_sink);
        // Set before a test installs the player, because Init is where the saved flags are read.
        CWSoundManager::SetPreferenceStore(&m_store);
    }

    skid::testing::TempDir m_dir;
    // Declared after the directory and before the engine: members are destroyed in reverse, so the
    // store outlives the engine and is gone before its directory.
    skid::PreferenceStore m_store{m_dir.File("prefs.db")};
    skid::Engine m_engine;
    skid::CaptureAudioSink m_sink;
};

TEST_F(CWSoundManagerTest, EffectsTakeThePoolsSourcesInTurn) {
    CWSoundManager& player = skid::testing::InstallGameSounds(m_engine.GetScene(), 4);
    std::vector<int> used;
    // Five plays on four sources: the fifth shows the wrap back to source 0.
    for (int i = 0; i < 5; ++i) {
        used.push_back(player.CurrentSource());
        GameSounds::Play(GameSounds::BOOST);
    }
    EXPECT_EQ(used, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(player.TimesPlayed(GameSounds::BOOST), 5);
    EXPECT_TRUE(player.GetSource(0).HasVoices());
    m_engine.RunFrames(1);
    EXPECT_GT(m_sink.Peak(), 0.0f);
}

TEST_F(CWSoundManagerTest, MutedEffectsPlayNothingAndBothFlagsAreKept) {
    {
        CWSoundManager& player = skid::testing::InstallGameSounds(m_engine.GetScene());
        player.MuteEffects(true);
        GameSounds::Play(GameSounds::FINISH);
        GameSounds::Play("NoSuchClip");
        EXPECT_EQ(player.TimesPlayed(GameSounds::FINISH), 0);
        GameSounds::StartMusic();
        EXPECT_TRUE(player.IsMusicPlaying());
        player.MuteMusic(true);
        EXPECT_FALSE(player.IsMusicPlaying());
        player.MuteMusic(false);
        EXPECT_TRUE(player.IsMusicPlaying()) << "unmuting starts it again";
        // Effects were muted and music was not, so the two states trade places.
        player.MuteAllToggle();
        EXPECT_FALSE(player.IsEffectMuted());
        EXPECT_TRUE(player.IsMusicMuted());
        ASSERT_TRUE(m_store.Flush());
    }
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(m_store.GetInt(CWSoundManager::MUTE_EFFECTS_KEY, -1), 0);
    EXPECT_EQ(m_store.GetInt(CWSoundManager::MUTE_MUSIC_KEY, -1), 1);
    skid::Engine next;  // another run on the same store
    CWSoundManager& player = skid::testing::InstallGameSounds(next.GetScene());
    EXPECT_TRUE(player.IsMusicMuted());
    EXPECT_FALSE(player.IsEffectMuted());
    // The loaded flag lets PlayMusic set the clip but keeps it from starting the source.
    GameSounds::StartMusic();
    EXPECT_FALSE(player.IsMusicPlaying());
}

TEST_F(CWSoundManagerTest, TheMusicFadesOutInOneRealSecondEvenFrozenAndPlayingAgainRestoresIt) {
    CWSoundManager& player = skid::testing::InstallGameSounds(m_engine.GetScene());
    player.GetMusicSource()->SetLoop(true);
    m_engine.RunFrames(1);  // GameSounds takes the music volume when it starts
    GameSounds::StartMusic();
    const skid::AudioSource* music = player.GetMusicSource();
    // At time scale 0 a fade on scaled time would stand still. Here 30 frames bring the volume to
    // 0.5, so 60 frames make the full second.
    skid::Time::SetTimeScaleAndStep(0.0f);
    GameSounds::EndMusic();
    m_engine.RunFrames(30);
    EXPECT_NEAR(player.GetMusicVolume(), 0.5f, 1e-3f);
    GameSounds::StartMusic();  // while it plays: only the volume comes back
    EXPECT_EQ(player.GetMusicVolume(), 1.0f);
    EXPECT_GT(music->GetTime(), 0.0);
    // This fade counts its second from the beginning, because StartMusic cancelled the earlier
    // one: after 59 frames the music still plays, and the 60th ends it.
    GameSounds::EndMusic();
    m_engine.RunFrames(59);
    EXPECT_TRUE(player.IsMusicPlaying());
    m_engine.RunFrames(1);
    EXPECT_FALSE(player.IsMusicPlaying());
    EXPECT_EQ(player.GetMusicVolume(), 0.0f);
    // The scale is set by a static call, not on this test's engine, so it goes back to 1 here.
    skid::Time::SetTimeScaleAndStep(1.0f);
}

}  // namespace
}  // namespace QNGameplay
