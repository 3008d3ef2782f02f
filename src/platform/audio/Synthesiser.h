#pragma once

#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <string>
#include <vector>

namespace skid {

enum class Waveform { SINE, SQUARE, TRIANGLE, SAW, NOISE };

// One synthesised note: an oscillator swept from `startHz` to `endHz`, mixed with noise, shaped by
// an attack-decay-sustain-release envelope and a one-pole low-pass filter.
struct Tone {
    Waveform waveform = Waveform::SINE;
    float startHz = 440.0f;
    float endHz = 440.0f;       // the sweep is exponential from start to end over the note
    float seconds = 0.2f;       // the whole note, release included
    float attack = 0.005f;      // seconds
    float decay = 0.05f;        // seconds
    float sustain = 0.7f;       // level after the decay, 0..1
    float release = 0.05f;      // seconds at the note's end
    float noise = 0.0f;         // share of noise mixed in, 0..1
    float lowPassHz = 0.0f;     // 0: no filter
    float vibratoHz = 0.0f;     // pitch wobble rate
    float vibratoDepth = 0.0f;  // pitch wobble in semitones
    float gain = 0.5f;
};

// One step of a sequence: a note (MIDI number; negative rests) for `steps` steps.
struct SequenceStep {
    int note;
    int steps = 1;
};

// A small synthesiser for the game's sounds, made at start: oscillators, noise from its own seeded
// generator (the same seed gives the same clip), envelopes, a filter and a step sequencer.
class Synthesiser {
public:
    explicit Synthesiser(uint64_t seed = 1) : m_state(seed ? seed : 1) {}

    std::vector<float> Render(const Tone& tone);
    // Each step's note played with `tone` (its pitch from the note), `stepSeconds` apart.
    std::vector<float> Sequence(const std::vector<SequenceStep>& steps, float stepSeconds, const Tone& tone);
    static float NoteHz(int midiNote);

    // Sums `add` into `into` from sample `offset` on (growing it as needed).
    static void MixInto(std::vector<float>& into, const std::vector<float>& add, size_t offset = 0);
    // Scales so the loudest sample is `peak`.
    static void Normalise(std::vector<float>& samples, float peak);
    static AudioClipPtr MakeClip(std::string name, std::vector<float> samples);

private:
    float NextNoise();
    uint64_t m_state;
};

}  // namespace skid
