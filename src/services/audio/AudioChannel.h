#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/coroutine/Coroutine.h"
#include "platform/scene/Component.h"
#include "services/audio/AudioClipReference.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace QNAudio {

// One channel of the audio service: a source routed to one mixer group, with a base volume, a
// callback at the clip's end and a fade for pausing. Every wait runs in real time, like the mix.
class AudioChannel final : public skid::Component {
public:
    void Init(int mixerGroup);

    void SetVolume(float volume);
    float GetVolume() const { return m_baseVolume; }
    bool GetChannelPaused() const { return m_channelPaused; }
    void SetLooping(bool looping);

    // `delayFrames` at the mixer's rate.
    void Play(const AudioClipReference& clip, uint64_t delayFrames, bool force, bool looping,
              std::function<void()> callback, float pitch);
    void PlayOneShot(const AudioClipReference& clip, float volume, float pitch);
    void Stop();
    skid::AudioSource* GetAudioSource() const { return m_audioSource.get(); }
    int GetAudioMixerGroup() const { return m_audioMixerGroup; }
    // Fades to silence over `time` real seconds and then pauses; at once for a time of about 0.
    void Pause(float time);
    // Resumes and fades back to the base volume over `time` real seconds; at once for about 0.
    void Unpause(float time);
    void OnDestroy() override;

private:
    skid::Coroutine ClipEnd(double seconds);
    skid::Coroutine Fade(float target, float time);
    void StopPauseFade();

    float m_baseVolume = 1.0f;
    std::unique_ptr<skid::AudioSource> m_audioSource;
    std::function<void()> m_callback;
    int m_audioMixerGroup = -1;
    bool m_channelPaused = false;
    skid::CoroutineHandle m_pauseFn{};
    skid::CoroutineHandle m_clipEndFn{};
};

}  // namespace QNAudio
