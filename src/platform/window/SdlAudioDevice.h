#pragma once

#include "platform/audio/AudioOutput.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace skid {

// SDL2's audio device, 48 kHz stereo 16-bit, fed from the main thread: each frame the mixer tops
// the device's queue up to about TARGET_SECONDS ahead (SDL_QueueAudio), so no state is shared with
// SDL's audio thread and nothing takes a lock.
class SdlAudioDevice final : public AudioOutput {
public:
    static constexpr double TARGET_SECONDS = 0.060;

    // None (logged) when no device opens; the caller keeps the silent one.
    static std::unique_ptr<SdlAudioDevice> Open();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    bool WantsSamples() const override { return true; }
    int FramesWanted(int elapsedFrames) override;
    void Write(const float* stereo, int frames) override;

    // Frames waiting in SDL's queue now.
    int QueuedFrames() const;
    int TargetFrames() const { return m_targetFrames; }
    // The queue's depth in frames before each top-up (for the figures of a run).
    const std::vector<int>& DepthSamples() const { return m_depths; }

private:
    SdlAudioDevice(uint32_t device, int targetFrames) : m_device(device), m_targetFrames(targetFrames) {}

    uint32_t m_device;
    int m_targetFrames;
    std::vector<int16_t> m_converted;
    std::vector<int> m_depths;
    bool m_queueFailed = false;
};

}  // namespace skid
