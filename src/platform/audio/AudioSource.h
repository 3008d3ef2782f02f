#pragma once

#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <vector>

namespace skid {

class AudioMixer;

// One playing place of the mixer: a clip with volume, pitch (by resampling), looping and an output
// group, plus one-shots that play on top of it. Registered with its mixer for its lifetime, so the
// mixer must outlive it.
class AudioSource {
public:
    explicit AudioSource(AudioMixer& mixer);
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    void SetClip(AudioClipPtr clip) { m_clip = std::move(clip); }
    const AudioClipPtr& GetClip() const { return m_clip; }
    // Non-finite values are refused (the old value stays).
    void SetVolume(float volume);
    float GetVolume() const { return m_volume; }
    void SetPitch(float pitch);
    float GetPitch() const { return m_pitch; }
    void SetLoop(bool loop) { m_loop = loop; }
    bool GetLoop() const { return m_loop; }
    // A mixer group index; -1 sends the source straight to the output.
    void SetOutputGroup(int group) { m_group = group; }
    int GetOutputGroup() const { return m_group; }

    // Starts the clip from its beginning after `delayFrames` output frames (48 kHz).
    void Play(uint64_t delayFrames = 0);
    void Stop();
    void Pause();
    void UnPause();
    // The clip once on top of whatever plays, at this source's volume times `volumeScale`.
    void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f);

    // Playing or waiting for its delayed start, and not paused (as a player would ask).
    bool IsPlaying() const { return m_playing && !m_paused; }
    bool IsPaused() const { return m_paused; }
    bool HasVoices() const { return (m_playing && !m_paused) || !m_oneShots.empty(); }
    // Seconds into the clip.
    double GetTime() const { return m_position / AudioClip::SAMPLE_RATE; }

    // Adds `frames` stereo frames times `gain` into `out` and advances; with `out` null only
    // advances (the silent device).
    void Render(float* out, int frames, float gain);

private:
    struct OneShot {
        AudioClipPtr clip;
        double position;
        float volumeScale;
    };
    // Renders one clip at `step` samples per frame from `position`; false once it ran past its end.
    static bool RenderClip(const AudioClip& clip, double& position, double step, bool loop, float* out,
                           int from, int frames, float gain);

    AudioMixer& m_mixer;
    AudioClipPtr m_clip;
    float m_volume = 1.0f;
    float m_pitch = 1.0f;
    bool m_loop = false;
    int m_group = -1;
    bool m_playing = false;
    bool m_paused = false;
    uint64_t m_delayFrames = 0;
    double m_position = 0.0;
    std::vector<OneShot> m_oneShots;
};

}  // namespace skid
