// The mixer's cost per 60-fps frame (800 stereo frames) by the number of voices, and making every
// clip of the game at start (time, and the clips' bytes).
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Synthesiser.h"
#include "scenes/SoundDesigns.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Measures the two audio costs apart from any output device. The mixing benchmark builds a
// two-level mixer and a set of looping sources that share one rendered clip, then times nothing
// but MixFrames into a reused buffer. The clip benchmark makes a whole sound bank anew in each
// iteration and adds up the samples it holds.
constexpr int FRAME_SAMPLES = 800;  // one frame at 60 fps and 48 kHz

void BM_MixOneFrame(benchmark::State& state) {
    const auto voices = static_cast<int>(state.range(0));
    skid::AudioMixer mixer;
    const int master = mixer.AddGroup("Master");
    const int effects = mixer.AddGroup("Effects", master);
    skid::Tone tone;
    tone.seconds = 1.0f;
    const skid::AudioClipPtr clip = skid::Synthesiser::MakeClip("tone", skid::Synthesiser(1).Render(tone));
    std::vector<std::unique_ptr<skid::AudioSource>> sources;
    // The sources are built on the mixer and declared after it, so they are destroyed first.
    for (int i = 0; i < voices; ++i) {
        auto source = std::make_unique<skid::AudioSource>(mixer);
        source->SetClip(clip);
        // The clip lasts one second, about sixty mixes at pitch 1, so without looping the voices
        // would fall silent early in the run.
        source->SetLoop(true);
        // Voice 0 plays at 0.75, voice 25 at about 1.0 and voice 127 at about 2.02.
        source->SetPitch(0.75f + 0.01f * static_cast<float>(i));  // resampled, as the game's voices are
        source->SetVolume(0.05f);
        source->SetOutputGroup(effects);
        source->Play();
        sources.push_back(std::move(source));
    }
    // Two floats per stereo frame, 1600 in all, while MixFrames is given the count of frames.
    std::vector<float> out(FRAME_SAMPLES * 2);
    for (auto _ : state) {
        mixer.MixFrames(out.data(), FRAME_SAMPLES);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices"] = voices;
}
BENCHMARK(BM_MixOneFrame)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_MakeEveryClip(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        const QNScenes::SoundBank bank = QNScenes::MakeSoundBank();
        // Assigned, not added, so the counter gives one bank's size and not the sum over the
        // iterations.
        bytes = bank.music->samples.size() * sizeof(float);
        for (const auto& [name, clip] : bank.gameSounds) bytes += clip->samples.size() * sizeof(float);
        for (auto name : QNAudio::AudioSoundList::FIELD_NAMES)
            if (const auto* ref = bank.interfaceSounds.Find(name); ref && ref->audioClip)
                bytes += ref->audioClip->samples.size() * sizeof(float);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_MakeEveryClip)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
