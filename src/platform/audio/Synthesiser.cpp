/*
 * Builds sound clips sample by sample. Render runs an oscillator or noise through a low-pass
 * filter, an envelope and a gain; Sequence renders one such note per step and sums them into a
 * single buffer. The noise generator's state carries over from one render to the next, so the
 * order of calls on a Synthesiser affects the noise in its clips. Finished samples become a shared
 * clip through MakeClip.
 */
#include "platform/audio/Synthesiser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace skid {

namespace {
constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

float Oscillator(Waveform waveform, float phase) {  // phase in [0, 1)
    switch (waveform) {
        case Waveform::SINE:
            return std::sin(TWO_PI * phase);
        case Waveform::SQUARE:
            return phase < 0.5f ? 1.0f : -1.0f;
        case Waveform::TRIANGLE:
            // Starts at 1, falls to -1 at phase 0.5 and climbs back.
            return 4.0f * std::fabs(phase - 0.5f) - 1.0f;
        case Waveform::SAW:
            return 2.0f * phase - 1.0f;
        case Waveform::NOISE:
            // Render takes noise from the generator instead, so this value is not used there.
            return 0.0f;
    }
    return 0.0f;
}

// With the default tone, 0.03 s is halfway through the decay, giving 1 - 0.3 * 0.5 = 0.85. At
// 0.175 s half of the release is left, giving 0.7 * 0.5 = 0.35.
float Envelope(const Tone& tone, float t) {
    if (t < tone.attack) return tone.attack > 0.0f ? t / tone.attack : 1.0f;
    t -= tone.attack;
    float level =
        tone.decay > 0.0f && t < tone.decay ? 1.0f - (1.0f - tone.sustain) * t / tone.decay : tone.sustain;
    const float untilEnd = tone.seconds - tone.attack - t;
    if (tone.release > 0.0f && untilEnd < tone.release) level *= std::max(0.0f, untilEnd / tone.release);
    return level;
}
}  // namespace

float Synthesiser::NextNoise() {
    // xorshift64*: fixed algorithm, so the same seed makes the same clip on every machine.
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    const uint64_t value = m_state * 2685821657736338717ull;
    // The top 24 bits divided by 2^23 lie in [0, 2), so the result lies in [-1, 1). The state must
    // never be 0, as the shifts would keep it there; the constructor swaps a zero seed for 1.
    return static_cast<float>(value >> 40) / static_cast<float>(1u << 23) - 1.0f;
}

float Synthesiser::NoteHz(int midiNote) {
    return 440.0f * std::pow(2.0f, static_cast<float>(midiNote - 69) / 12.0f);
}

std::vector<float> Synthesiser::Render(const Tone& tone) {
    const float rate = AudioClip::SAMPLE_RATE;
    const auto count = static_cast<size_t>(std::max(0.0f, tone.seconds) * rate);
    std::vector<float> out(count);
    // Keeping both ends at 1 Hz or more avoids a division by zero and keeps the ratio positive for
    // pow.
    const float start = std::max(1.0f, tone.startHz);
    const float ratio = std::max(1.0f, tone.endHz) / start;
    // An alpha of 1 makes the filter below pass each sample through unchanged.
    const float alpha = tone.lowPassHz > 0.0f ? 1.0f - std::exp(-TWO_PI * tone.lowPassHz / rate) : 1.0f;
    float phase = 0.0f;
    float filtered = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate;
        const float along = tone.seconds > 0.0f ? t / tone.seconds : 0.0f;
        // Equal times cover equal musical intervals: from 440 to 880 Hz, the halfway point is
        // about 622 Hz, not 660.
        float hz = start * std::pow(ratio, along);
        if (tone.vibratoDepth != 0.0f)
            hz *= std::pow(2.0f, tone.vibratoDepth * std::sin(TWO_PI * tone.vibratoHz * t) / 12.0f);
        phase += hz / rate;
        // Dropping whole cycles keeps the phase in the range Oscillator expects.
        phase -= std::floor(phase);
        // Drawn for every sample even when the tone has no noise, so a note uses up the same
        // number of values whatever its waveform.
        const float noise = NextNoise();
        float sample = tone.waveform == Waveform::NOISE ? noise : Oscillator(tone.waveform, phase);
        sample = sample * (1.0f - tone.noise) + noise * tone.noise;
        filtered += alpha * (sample - filtered);
        out[i] = filtered * Envelope(tone, t) * tone.gain;
    }
    return out;
}

std::vector<float> Synthesiser::Sequence(const std::vector<SequenceStep>& steps, float stepSeconds,
                                         const Tone& tone) {
    std::vector<float> out;
    size_t at = 0;
    const auto stepSamples = static_cast<size_t>(std::max(0.0f, stepSeconds) * AudioClip::SAMPLE_RATE);
    for (const SequenceStep& step : steps) {
        const int length = std::max(1, step.steps);
        if (step.note >= 0) {
            Tone note = tone;
            note.startHz = note.endHz = NoteHz(step.note);
            // A note is cut to its slot, while a shorter tone leaves silence before the next step.
            note.seconds = std::min(tone.seconds, stepSeconds * static_cast<float>(length));
            MixInto(out, Render(note), at);
        }
        at += stepSamples * static_cast<size_t>(length);
    }
    // Pads for a final rest or a last note shorter than its slot, so the length covers all the
    // steps.
    if (out.size() < at) out.resize(at);
    return out;
}

void Synthesiser::MixInto(std::vector<float>& into, const std::vector<float>& add, size_t offset) {
    // Growth fills with zeros, and overlapping parts add up without clamping.
    if (into.size() < offset + add.size()) into.resize(offset + add.size());
    for (size_t i = 0; i < add.size(); ++i) into[offset + i] += add[i];
}

void Synthesiser::Normalise(std::vector<float>& samples, float peak) {
    float loudest = 0.0f;
    for (float s : samples) loudest = std::max(loudest, std::fabs(s));
    // Silence has no loudest sample to scale by, and dividing by 0 would spoil the clip.
    if (loudest <= 0.0f) return;
    for (float& s : samples) s *= peak / loudest;
}

AudioClipPtr Synthesiser::MakeClip(std::string name, std::vector<float> samples) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->samples = std::move(samples);
    return clip;
}

}  // namespace skid
