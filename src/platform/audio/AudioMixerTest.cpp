/*
 * Checks mixing, resampling, WAV writing and synthesis by exact frame counts and sample values.
 * Constant-valued clips make the expected output easy to compute, and a capturing sink keeps what
 * the mixer writes. Mix takes seconds, so the expected numbers follow from 48000 frames per
 * second. Sources are declared after their mixer, so they unregister before it is destroyed.
 */
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Synthesiser.h"
#include "platform/audio/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

namespace skid {
namespace {

// Interpolating between equal neighbours changes nothing, so the level stays exact at any pitch.
AudioClipPtr Constant(float value, int frames, const char* name = "c") {
    return Synthesiser::MakeClip(name, std::vector<float>(static_cast<size_t>(frames), value));
}

// Frames of the capture whose left sample is not silent.
int SoundingFrames(const CaptureAudioSink& sink) {
    int count = 0;
    // Samples are interleaved, so frame i has its left sample at 2 * i.
    for (size_t i = 0; i < sink.Frames(); ++i) count += sink.Samples()[2 * i] != 0.0f ? 1 : 0;
    return count;
}

struct MixerFixture : ::testing::Test {
    // The mixer keeps only a pointer to the sink, which stays owned by the fixture.
    MixerFixture() { mixer.SetOutput(&sink); }
    AudioMixer mixer;
    CaptureAudioSink sink;
};

TEST_F(MixerFixture, PitchResamplesSoAClipAtPitchTwoLastsHalfAsLong) {
    const struct {
        float pitch;
        int frames;
    } cases[] = {{1.0f, 4800}, {2.0f, 2400}, {0.5f, 9600}};
    // The clip's 4800 samples last 4800 / pitch frames. The 0.25 s mixed is 12000 frames, enough
    // for even the longest case of 9600 to finish.
    for (auto c : cases) {
        sink.Clear();
        AudioSource source(mixer);
        source.SetClip(Constant(0.5f, 4800));
        source.SetPitch(c.pitch);
        source.Play();
        mixer.Mix(0.25);
        EXPECT_EQ(SoundingFrames(sink), c.frames) << c.pitch;
        EXPECT_FALSE(source.IsPlaying()) << c.pitch;
    }
}

TEST_F(MixerFixture, GroupGainsMultiplyDownTheTreeAndSnapshotsSetThem) {
    const int master = mixer.AddGroup("Master");
    const int music = mixer.AddGroup("Music", master);
    // Levels go by group index: the first is for Master, the second for Music.
    mixer.TransitionTo({"half", {0.5f, 0.5f}});
    AudioSource source(mixer);
    source.SetClip(Constant(0.8f, 100));
    source.SetVolume(0.5f);
    source.SetOutputGroup(music);
    source.Play();
    mixer.Mix(1.0 / 480);  // 100 frames
    ASSERT_EQ(sink.Frames(), 100u);
    // Clip 0.8, source volume 0.5, and 0.25 from Music's 0.5 times Master's 0.5, which makes 0.1.
    EXPECT_FLOAT_EQ(sink.Samples()[0], 0.8f * 0.5f * 0.25f);
    EXPECT_EQ(mixer.CurrentSnapshot(), "half");
    EXPECT_EQ(mixer.FindMatchingGroups(""), (std::vector<int>{master, music}));
}

TEST_F(MixerFixture, SumsClampAndNonFiniteSettingsAreRefused) {
    AudioSource a(mixer), b(mixer);
    for (AudioSource* s : {&a, &b}) {
        s->SetClip(Constant(0.75f, 480));
        s->Play();
    }
    a.SetVolume(std::numeric_limits<float>::quiet_NaN());
    a.SetPitch(std::numeric_limits<float>::infinity());
    EXPECT_EQ(a.GetVolume(), 1.0f);
    EXPECT_EQ(a.GetPitch(), 1.0f);
    mixer.Mix(0.01);
    // With the refused settings still at 1, the two clips sum to 1.5 and the mixer clamps that to
    // 1.
    EXPECT_EQ(sink.Peak(), 1.0f);
}

TEST_F(MixerFixture, DelayedStartPauseResumeAndOneShotsOnTop) {
    AudioSource source(mixer);
    source.SetClip(Constant(0.25f, 4800));
    source.Play(480);
    mixer.Mix(0.02);  // 960 frames: silent for the first 480
    EXPECT_EQ(sink.Samples()[2 * 479], 0.0f);
    EXPECT_FLOAT_EQ(sink.Samples()[2 * 480], 0.25f);
    source.PlayOneShot(Constant(0.5f, 96), 0.5f);
    sink.Clear();
    mixer.Mix(0.01);
    EXPECT_FLOAT_EQ(sink.Samples()[0], 0.5f);     // 0.25 + 0.5 × 0.5
    // Index 200 is the left sample of frame 100, past the one-shot's 96 frames.
    EXPECT_FLOAT_EQ(sink.Samples()[200], 0.25f);  // the one-shot has ended
    source.Pause();
    sink.Clear();
    // A paused source adds nothing, yet the sink still receives 480 frames of zeros.
    mixer.Mix(0.01);
    EXPECT_EQ(sink.Peak(), 0.0f);
    source.UnPause();
    EXPECT_TRUE(source.IsPlaying());
}

TEST(AudioMixer, TheSilentDeviceAdvancesSourcesToTheirEndWithoutMixing) {
    AudioMixer mixer;
    AudioSource source(mixer);
    source.SetClip(Constant(0.5f, 4800));  // 0.1 s
    source.Play();
    mixer.PlayClipAtPoint(Constant(0.5f, 4800));
    EXPECT_EQ(mixer.TemporarySourceCount(), 1);
    // Each call advances 800 frames, so five reach 4000 of the 4800 samples and the sixth reaches
    // the end.
    for (int i = 0; i < 5; ++i) mixer.Mix(1.0 / 60);
    EXPECT_TRUE(source.IsPlaying());
    mixer.Mix(1.0 / 60);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(mixer.TemporarySourceCount(), 0);
}

TEST(AudioMixer, LoopingSourcesWrapAndNeverEnd) {
    AudioMixer mixer;
    CaptureAudioSink sink;
    mixer.SetOutput(&sink);
    AudioSource source(mixer);
    source.SetClip(Constant(0.5f, 100));
    source.SetLoop(true);
    source.Play();
    mixer.Mix(0.5);
    EXPECT_TRUE(source.IsPlaying());
    // 0.5 s is 24000 frames, or 240 passes through the 100-sample clip, with no silent frame at
    // the wraps.
    EXPECT_EQ(SoundingFrames(sink), 24000);
}

TEST(WavWriter, WritesA16BitStereoFileWithItsSizes) {
    const auto path = std::filesystem::temp_directory_path() / "skid-wav-writer-test.wav";
    {
        WavWriter writer;
        std::string problem;
        ASSERT_TRUE(writer.Open(path, problem)) << problem;
        const float frames[] = {1.0f, -1.0f, 0.5f, 2.0f};
        writer.Write(frames, 2);
        EXPECT_TRUE(writer.Close());
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(path);
    // A 44-byte header, then 2 frames of 2 channels at 2 bytes each, 8 bytes of data.
    ASSERT_EQ(bytes.size(), 44u + 8u);
    // Reads an n-byte little-endian number, lowest byte first, as WAV headers and samples store
    // them.
    auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
        return v;
    };
    // The RIFF size leaves out the first 8 bytes of the file: 52 - 8 = 44.
    EXPECT_EQ(le(4, 4), 36u + 8u);
    EXPECT_EQ(le(22, 2), 2u);
    EXPECT_EQ(le(24, 4), 48000u);
    EXPECT_EQ(le(34, 2), 16u);
    EXPECT_EQ(le(40, 4), 8u);
    EXPECT_EQ(static_cast<int16_t>(le(44, 2)), 32767);
    EXPECT_EQ(static_cast<int16_t>(le(46, 2)), -32767);
    // Byte 50 starts the fourth sample, written as 2.0.
    EXPECT_EQ(static_cast<int16_t>(le(50, 2)), 32767);  // clamped
}

TEST(WavWriter, AnUnwritablePathIsReported) {
    WavWriter writer;
    std::string problem;
    EXPECT_FALSE(writer.Open("/nonexistent-dir/x.wav", problem));
    // The message has to name the path that failed.
    EXPECT_NE(problem.find("/nonexistent-dir/x.wav"), std::string::npos);
}

TEST(Synthesiser, TheSameSeedMakesTheSameNoiseAndSequencesKeepTheirSteps) {
    Tone noise;
    noise.waveform = Waveform::NOISE;
    noise.seconds = 0.01f;
    // Each side uses a fresh generator, because rendering advances the noise state.
    EXPECT_EQ(Synthesiser(3).Render(noise), Synthesiser(3).Render(noise));
    EXPECT_NE(Synthesiser(3).Render(noise), Synthesiser(4).Render(noise));
    Tone tone;
    tone.seconds = 0.1f;
    // The steps last 1 + 2 + 1 = 4 units of 0.125 s, 0.5 s in all. The rest spans 0.125 s to 0.375
    // s, and the first note ends at 0.1 s, so 0.2 s is exactly silent.
    const auto steps = Synthesiser(1).Sequence({{60}, {-1, 2}, {64}}, 0.125f, tone);
    EXPECT_EQ(steps.size(), static_cast<size_t>(0.5 * 48000));
    EXPECT_EQ(steps[static_cast<size_t>(0.2 * 48000)], 0.0f);  // the rest
    EXPECT_NEAR(Synthesiser::NoteHz(69), 440.0f, 1e-3f);
}

}  // namespace
}  // namespace skid
