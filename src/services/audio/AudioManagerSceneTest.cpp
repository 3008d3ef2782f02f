/*
 * Runs the audio manager inside a real engine whose mix is captured in memory, so the tests can
 * assert on samples, snapshot names and the state of sources. Each test calls Start, which builds
 * a manager over the fixture's save data and hands it the scene's interface component or none. The
 * mixer, the scene and the save data outlive that manager, so a second Start in one test sees the
 * switches as the first left them. Time passes only through RunFrames, and the expected values
 * take sixty frames to the second.
 */
#include "services/audio/AudioManager.h"

#include "ads/AdEvents.h"

#include "core/savedata/SaveDataManager.h"
#include "platform/audio/Synthesiser.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/time/Time.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace QNAudio {
namespace {

using skid::AudioMixerSnapshot;

// With every sample the same, a peak in the mix is simply this value times the volumes on its way,
// with no waveform to allow for.
skid::AudioClipPtr Constant(float value, double seconds) {
    return skid::Synthesiser::MakeClip(
        "c", std::vector<float>(static_cast<size_t>(seconds * skid::AudioClip::SAMPLE_RATE), value));
}

// The engine with a captured mix, the mixer's three groups, the four snapshots, a sound list and
// the save store on a file.
class AudioManagerTest : public ::testing::Test {
protected:
    // The channel numbers in the tests rest on the order of the AddGroup calls: Master is 0, Music
    // 1 and Effects 2.
    AudioManagerTest() {
        skid::AudioMixer& mixer = m_engine.GetAudio();
        mixer.SetOutput(&m_sink);
        const int master = mixer.AddGroup("Master");
        mixer.AddGroup("Music", master);
        mixer.AddGroup("Effects", master);
        AudioInterface::Fields fields;
        fields.audioMixer = &mixer;
        // The levels follow the group order, so {1, 1, 0} shuts only Effects. None shuts the
        // master as well, which is what silences sounds that go to the master directly.
        fields.allSnapshot = {"All", {1.0f, 1.0f, 1.0f}};
        fields.musicSnapshot = {"Music", {1.0f, 1.0f, 0.0f}};
        fields.sfxSnapshot = {"SFX", {1.0f, 0.0f, 1.0f}};
        fields.noneSnapshot = {"None", {0.0f, 0.0f, 0.0f}};
        // Both sounds reach the mix at 0.25 (0.5 * 0.5 and 0.25 * 1.0), so a peak cannot tell them
        // apart and tests compare the clips instead. The remaining fields stay without a clip on
        // purpose: the test of empty clips needs them.
        fields.audioSoundList.ButtonPositive = {Constant(0.5f, 0.1), 0.5f};
        fields.audioSoundList.ButtonNegative = {Constant(0.25f, 0.2), 1.0f};
        m_interface = m_engine.GetScene().CreateGameObject("Audio")->AddComponent<AudioInterface>(fields);
        OpenStore();
    }

    // Reopens the same file, as a restart of the game would. The manager is dropped first because
    // it points to the save data, which is built on the store; references from an earlier Start
    // are dead afterwards.
    void OpenStore() {
        m_manager.reset();
        m_saveData.reset();
        m_store = std::make_unique<skid::PreferenceStore>(m_dir.File("prefs.db"));
        m_saveData = std::make_unique<QNCore::SaveData::SaveDataManager>(*m_store);
        // A fatal assertion returns from its function, which a constructor does not allow; this is
        // why the opening is a void method of its own.
        ASSERT_TRUE(m_saveData->Initialise(nullptr));
    }

    // Replaces the manager of an earlier call, so a reference kept from that call must not be used
    // again.
    AudioManager& Start(bool withInterface = true) {
        m_manager = std::make_unique<AudioManager>(m_engine, m_saveData.get());
        m_manager->Initialise(withInterface ? m_interface : nullptr);
        return *m_manager;
    }

    // The largest sample over the next `frames` frames.
    float PeakOver(int frames) {
        // The position is taken before the frames run, so sound already captured cannot count
        // towards the peak.
        const size_t from = m_sink.Frames();
        m_engine.RunFrames(frames);
        return m_sink.Peak(from);
    }

    const std::string& Snapshot() { return m_engine.GetAudio().CurrentSnapshot(); }

    // Members are destroyed from the bottom up: the manager goes before the save data and the
    // engine it refers to, and the store before the directory that holds its file. Keep that order
    // when adding one.
    skid::testing::TempDir m_dir;
    skid::Engine m_engine;
    skid::CaptureAudioSink m_sink;
    AudioInterface* m_interface = nullptr;
    std::unique_ptr<skid::PreferenceStore> m_store;
    std::unique_ptr<QNCore::SaveData::SaveDataManager> m_saveData;
    std::unique_ptr<AudioManager> m_manager;
};

TEST_F(AudioManagerTest, TheSwitchesChooseTheSnapshotAndAreKept) {
    AudioManager& audio = Start();
    EXPECT_TRUE(audio.GetMusicEnabled());
    EXPECT_TRUE(audio.GetSFXEnabled());  // a new install
    EXPECT_EQ(Snapshot(), "All");
    // The last case leaves both switches off, the opposite of a new install. If saving failed, the
    // defaults would come back as on and the checks after the reopening would notice.
    const struct {
        bool music, sfx;
        const char* snapshot;
    } cases[] = {{true, false, "Music"},
                 {false, true, "SFX"},
                 {false, false, "None"},
                 {true, true, "All"},
                 {false, false, "None"}};
    for (auto c : cases) {
        // The switches move one at a time, so the mixer can pass through a snapshot in between:
        // from music only to effects only it goes through None. Only the end of each pair is
        // checked.
        audio.SetMusicEnable(c.music);
        audio.SetSFXEnabled(c.sfx);
        EXPECT_EQ(Snapshot(), c.snapshot) << c.music << c.sfx;
    }
    m_saveData->Save();
    OpenStore();
    // Moves the mixer away from None, so that the None expected below can only come from the new
    // manager applying the saved switches.
    m_engine.GetAudio().TransitionTo({"All", {}});
    AudioManager& again = Start();
    EXPECT_FALSE(again.GetMusicEnabled());
    EXPECT_FALSE(again.GetSFXEnabled());
    EXPECT_EQ(Snapshot(), "None");
}

TEST_F(AudioManagerTest, AnAdSilencesAtOnceAndBringsBackTheSwitchesAsTheyAreThen) {
    AudioManager& audio = Start();
    audio.SetMusicEnable(false);
    audio.HandleAdStartedShow();
    EXPECT_EQ(Snapshot(), "None");
    // The switches change while the ad is up, and its start is signalled again after each group of
    // changes. Three starts and a single end still give All, so starts must not be counted.
    audio.SetSFXEnable(false);  // meanwhile
    audio.SetSFXEnable(true);
    audio.HandleAdStartedShow();
    audio.SetMusicEnable(true);
    audio.HandleAdStartedShow();
    audio.HandleAdShown("after_results");
    EXPECT_EQ(Snapshot(), "All");
    audio.SetMusicEnable(false);
    audio.HandleAdStartedShow();
    // A failed ad has to lift the silence just as a finished one does; with music off and effects
    // on that means SFX, not the All of the previous round.
    audio.HandleAdFailedShow();
    EXPECT_EQ(Snapshot(), "SFX");
}

TEST_F(AudioManagerTest, TheAdServicesNotificationsReachIt) {
    Start();
    // Raising the global events instead of calling the handlers shows that Initialise has
    // subscribed to all three.
    QNAds::AdEvents::AdStartedShow.Raise();
    EXPECT_EQ(Snapshot(), "None");
    QNAds::AdEvents::AdShown.Raise("after_results");
    EXPECT_EQ(Snapshot(), "All");
    QNAds::AdEvents::AdStartedShow.Raise();
    QNAds::AdEvents::AdFailedShow.Raise();
    EXPECT_EQ(Snapshot(), "All");
}

TEST_F(AudioManagerTest, ChannelsAreMadePerGroupAndKeptAcrossLoads) {
    AudioManager& audio = Start();
    ASSERT_EQ(audio.ChannelCount(), 3);
    // The name is the channel pattern filled with the mixer group's name and the channel's index.
    EXPECT_EQ(audio.GetChannel(1)->GetGameObject().GetName(), "Music Channel (1)");
    EXPECT_EQ(audio.GetAudioSourceForChannel(2)->GetOutputGroup(), 2);
    EXPECT_TRUE(m_engine.GetScene().IsKeptAcrossLoads(&audio.GetChannel(0)->GetGameObject()));
}

TEST_F(AudioManagerTest, PlayWithoutForceKeepsWhatPlaysAndWithForceReplacesIt) {
    AudioManager& audio = Start();
    audio.PlaySFX("ButtonPositive", 0.0f, true, false, {}, 2, 1.0f);
    EXPECT_FLOAT_EQ(PeakOver(1), 0.25f);  // the reference's volume 0.5
    audio.PlaySFX("ButtonNegative", 0.0f, false, false, {}, 2, 1.0f);
    EXPECT_FLOAT_EQ(PeakOver(1), 0.25f);
    // The peak is 0.25 for either sound, so only the clip shows that the unforced call left the
    // first one in place.
    EXPECT_EQ(audio.GetAudioSourceForChannel(2)->GetClip(),
              m_interface->GetAudioSoundList().ButtonPositive.audioClip);
    audio.PlaySFX("ButtonNegative", 0.0f, true, false, {}, 2, 1.0f);
    EXPECT_EQ(audio.GetAudioSourceForChannel(2)->GetClip(),
              m_interface->GetAudioSoundList().ButtonNegative.audioClip);
}

TEST_F(AudioManagerTest, ChannelsPastTheListPlayOnceAtFullVolumeThroughTheMaster) {
    // These are the nearest numbers on either side of the valid channels 0 to 2.
    for (int channel : {-1, 3}) {
        AudioManager& audio = Start();
        // The first round ends with both switches off and the second manager reads them from the
        // same save data, so they have to be turned on again here.
        audio.SetMusicEnable(true);
        audio.SetSFXEnable(true);
        // Looping and pitch 2 are passed to show that this path ignores them: at pitch 2 the sound
        // would last three frames, and looped it would not end. At pitch 1 its 0.1 s fill six
        // frames, the one above and five more, and the seventh is silent.
        audio.PlaySFX("ButtonPositive", 0.0f, true, true, {}, channel, 2.0f);
        EXPECT_EQ(m_engine.GetAudio().TemporarySourceCount(), 1) << channel;
        EXPECT_FLOAT_EQ(PeakOver(1), 0.5f) << channel;  // not the reference's 0.5
        EXPECT_FLOAT_EQ(PeakOver(5), 0.5f) << channel;  // the clip's 0.1 s at pitch 1
        EXPECT_EQ(PeakOver(1), 0.0f) << "not looped, channel " << channel;
        EXPECT_EQ(m_engine.GetAudio().TemporarySourceCount(), 0) << channel;
        audio.PlayOneShotSFX("ButtonPositive", 0.1f, channel, 1.0f);
        audio.SetMusicEnable(false);
        audio.SetSFXEnable(false);
        EXPECT_EQ(PeakOver(6), 0.0f) << "silent under none, channel " << channel;
        audio.Stop(channel);  // nothing to stop, nothing breaks
    }
}

TEST_F(AudioManagerTest, UnknownNamesAndEmptyClipsPlayNothing) {
    AudioManager& audio = Start();
    // The first name is no field of the list; the other two are fields without a clip. HasClip
    // must refuse both kinds.
    for (const char* name : {"NoSuchSound", "Example", "PrizeBoxCoins"}) {
        EXPECT_FALSE(audio.HasClip(name)) << name;
        audio.PlaySFX(name, 0.0f, true, false, {}, 2, 1.0f);
        audio.PlayOneShotSFX(name, 1.0f, -1, 1.0f);
        EXPECT_EQ(PeakOver(1), 0.0f) << name;
    }
    EXPECT_TRUE(audio.HasClip("ButtonPositive"));
}

TEST_F(AudioManagerTest, WithoutAnInterfaceEverySoundPlaysAtTheOriginAndTheSwitchesStayOn) {
    // Saved as off beforehand, so the check that effects read as on proves that the saved value is
    // not taken up without an interface.
    m_saveData->SetBool(AudioManager::SFX_ENABLED_KEY, {}, false);
    AudioManager& audio = Start(false);
    EXPECT_EQ(audio.ChannelCount(), 0);
    EXPECT_TRUE(audio.GetSFXEnabled());
    EXPECT_FALSE(audio.HasClip("ButtonPositive"));
    audio.SetMusicEnable(false);
    audio.HandleAdStartedShow();
    EXPECT_EQ(Snapshot(), "");  // the mixer was never moved
}

TEST_F(AudioManagerTest, TheDelayCountsSamplesAt44100Hz) {
    AudioManager& audio = Start();
    // The delay is 2205 samples at 44100 Hz, or 50 ms, which the mixer counts as 2400 of its own
    // frames.
    audio.PlaySFX("ButtonNegative", 44100.0f * 0.05f, true, false, {}, 2, 1.0f);  // 50 ms
    const size_t from = m_sink.Frames();
    m_engine.RunFrames(6);
    const auto& s = m_sink.Samples();
    // Samples are interleaved in pairs, so a frame's first sample sits at twice its index. Frame
    // 2399 is the last silent one and 2400 the first with sound.
    EXPECT_EQ(s[2 * (from + 2399)], 0.0f);
    EXPECT_FLOAT_EQ(s[2 * (from + 2400)], 0.25f);
}

TEST_F(AudioManagerTest, VolumeInTimeIsLinearAndExactlyThereOnTheFirstFrameAtTheEndEvenFrozen) {
    // At scale 0 game time stands still, so the second round passes only if the fade runs on real
    // time.
    for (float scale : {1.0f, 0.0f}) {
        AudioManager& audio = Start();
        skid::Time::SetTimeScaleAndStep(scale);
        skid::AudioSource& source = *audio.GetAudioSourceForChannel(2);
        source.SetVolume(1.0f);
        audio.SetChannelVolumeInTime(2, 0.0f, 1.0f);
        m_engine.RunFrames(30);
        EXPECT_NEAR(source.GetVolume(), 0.5f, 1e-4f) << scale;
        // After 59 of 60 frames about 1/60 of the volume is left; the next frame must land on
        // exactly 0, without a rounding remainder.
        m_engine.RunFrames(29);
        EXPECT_GT(source.GetVolume(), 0.0f) << scale;
        m_engine.RunFrames(1);
        EXPECT_EQ(source.GetVolume(), 0.0f) << scale;
        // No frame runs between the call and the check, so a time of zero or less has to take
        // effect inside the call.
        audio.SetChannelVolumeInTime(2, 0.7f, 0.0f);
        EXPECT_EQ(source.GetVolume(), 0.7f) << "time 0 sets it at once";
        audio.SetChannelVolumeInTime(2, 0.2f, -1.0f);
        EXPECT_EQ(source.GetVolume(), 0.2f);
        EXPECT_EQ(audio.GetChannel(2)->GetVolume(), 1.0f) << "the base volume stays";
    }
}

TEST_F(AudioManagerTest, PauseAndUnpauseFadeAndEndAsAPlayerExpects) {
    struct Step {
        bool pause;
        float time;
        int frames;
    };
    // In the third case the fade is at about 0.5 when the pause comes and still runs down to 0
    // during the 40 frames. In the last, the unpause stops it at 0.5, and 60 further frames would
    // expose a fade still running.
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool playing;
        float volume;
    } cases[] = {
        {"faded pause, faded unpause", {{true, 1.0f, 60}, {false, 1.0f, 60}}, true, 1.0f},
        {"faded pause", {{true, 1.0f, 60}}, false, 0.0f},
        {"pause at once leaves the fade", {{true, 1.0f, 30}, {true, 0.0f, 40}}, false, 0.0f},
        // Both mended: a faded unpause resumes a source paused at once, and an unpause at once ends
        // a running fade-out instead of being paused by it later.
        {"pause at once, faded unpause", {{true, 0.0f, 1}, {false, 1.0f, 60}}, true, 1.0f},
        {"fade-out cut by an unpause at once", {{true, 1.0f, 30}, {false, 0.0f, 60}}, true, 0.5f},
    };
    for (const auto& c : cases) {
        AudioManager& audio = Start();
        // Looped because the clip lasts 0.2 s and the cases up to two seconds; otherwise the
        // source would stop by itself and IsPlaying would say nothing about pausing.
        audio.PlaySFX("ButtonNegative", 0.0f, true, true, {}, 2, 1.0f);
        for (const Step& step : c.steps) {
            if (step.pause)
                audio.PauseChannel(2, step.time);
            else
                audio.UnpauseChannel(2, step.time);
            m_engine.RunFrames(step.frames);
        }
        skid::AudioSource& source = *audio.GetAudioSourceForChannel(2);
        EXPECT_EQ(source.IsPlaying(), c.playing) << c.name;
        // The tolerance is a little more than one frame's step of a one-second fade, 1/60 or about
        // 0.017.
        EXPECT_NEAR(source.GetVolume(), c.volume, 0.02f) << c.name;
        EXPECT_EQ(audio.GetChannel(2)->GetChannelPaused(), !c.steps.back().pause ? false : true) << c.name;
    }
}

TEST_F(AudioManagerTest, TheCallbackRunsOnceAtItsOwnClipsEndInRealTime) {
    AudioManager& audio = Start();
    skid::Time::SetTimeScaleAndStep(0.25f);  // slow motion stretches no wait
    int first = 0, second = 0;
    audio.PlaySFX(
        "ButtonNegative", 0.0f, true, false, [&] { ++first; }, 2, 1.0f);  // 0.2 s
    // Half of the first clip's twelve frames, so the forced sound below replaces it before its
    // end.
    m_engine.RunFrames(6);
    audio.PlaySFX(
        "ButtonPositive", 0.0f, true, false, [&] { ++second; }, 2, 2.0f);  // 0.05 s
    // The second clip's 0.1 s at pitch 2 take three frames: after two the callback is still due,
    // after four it has run. Waiting in game time at scale 0.25 would need twelve.
    m_engine.RunFrames(2);
    EXPECT_EQ(second, 0);
    m_engine.RunFrames(2);
    EXPECT_EQ(second, 1);
    // Long enough for the first clip's end to pass: a replaced sound's callback is dropped, and
    // the second does not run again.
    m_engine.RunFrames(60);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace QNAudio
