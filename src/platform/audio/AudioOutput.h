#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skid {

// Where the mixer's stereo frames go. The mixer asks how many frames the output wants this frame;
// an output that wants no samples (the silent device) has the mixer only advance its sources.
class AudioOutput {
public:
    static constexpr int CHANNELS = 2;

    virtual ~AudioOutput() = default;
    // False: the mixer advances its sources by the frame's length without mixing.
    virtual bool WantsSamples() const = 0;
    // How many frames to mix now, given that `elapsedFrames` frames of real time passed.
    virtual int FramesWanted(int elapsedFrames) { return elapsedFrames; }
    // Interleaved stereo in [-1, 1], `frames` frames.
    virtual void Write(const float* stereo, int frames) = 0;
};

// The default output: no sound, paced by each frame's length.
class SilentAudioDevice final : public AudioOutput {
public:
    bool WantsSamples() const override { return false; }
    void Write(const float*, int) override {}
};

// Keeps every frame mixed, for tests.
class CaptureAudioSink final : public AudioOutput {
public:
    bool WantsSamples() const override { return true; }
    void Write(const float* stereo, int frames) override {
        m_samples.insert(m_samples.end(), stereo, stereo + static_cast<size_t>(frames) * CHANNELS);
    }
    const std::vector<float>& Samples() const { return m_samples; }
    size_t Frames() const { return m_samples.size() / CHANNELS; }
    // The largest absolute sample from frame `from` on.
    float Peak(size_t from = 0) const;
    void Clear() { m_samples.clear(); }

private:
    std::vector<float> m_samples;
};

}  // namespace skid
