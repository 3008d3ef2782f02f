#include "services/audio/AudioChannel.h"

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/math/Mathf.h"
#include "platform/time/Time.h"

#include <cmath>

namespace QNAudio {

namespace {
// Real seconds: float sums of frame lengths fall a hair short of a whole second.
constexpr double END_TOLERANCE = 1e-6;
}  // namespace

void AudioChannel::Init(int mixerGroup) {
    m_audioMixerGroup = mixerGroup;
    m_audioSource = std::make_unique<skid::AudioSource>(GetEngine().GetAudio());
    m_audioSource->SetOutputGroup(mixerGroup);
}

void AudioChannel::SetVolume(float volume) {
    if (!std::isfinite(volume)) {
        skid::Log::Warn("audio: channel volume {} refused; it stays {}", volume, m_baseVolume);
        return;
    }
    m_baseVolume = volume;
}

void AudioChannel::SetLooping(bool looping) {
    if (m_audioSource) m_audioSource->SetLoop(looping);
}

void AudioChannel::Play(const AudioClipReference& clip, uint64_t delayFrames, bool force, bool looping,
                        std::function<void()> callback, float pitch) {
    if (!clip.audioClip || !m_audioSource) return;
    if (m_audioSource->IsPlaying() && !force) return;
    m_audioSource->SetClip(clip.audioClip);
    m_audioSource->SetPitch(pitch);
    m_callback = std::move(callback);
    m_audioSource->SetVolume(m_baseVolume * clip.volume);
    m_audioSource->SetLoop(looping);
    // A later play owns the clip-end wait: the earlier clip's wait would run this clip's callback
    // early, and then this clip's own wait would run it again.
    if (m_clipEndFn.Valid()) StopCoroutine(m_clipEndFn);
    m_clipEndFn = {};
    const float usedPitch = m_audioSource->GetPitch();
    if (usedPitch > 0.0f) {
        const double seconds = clip.audioClip->Length() / usedPitch +
                               static_cast<double>(delayFrames) / skid::AudioClip::SAMPLE_RATE;
        m_clipEndFn = StartCoroutine(ClipEnd(seconds));
    }
    m_audioSource->Play(delayFrames);
}

skid::Coroutine AudioChannel::ClipEnd(double seconds) {
    co_await skid::WaitRealSeconds{static_cast<float>(seconds)};
    m_clipEndFn = {};
    if (m_callback) {
        // A copy: the callback may play again on this channel and replace itself.
        std::function<void()> callback = m_callback;
        callback();
    }
}

void AudioChannel::PlayOneShot(const AudioClipReference& clip, float volume, float pitch) {
    if (!clip.audioClip || !m_audioSource) return;
    m_audioSource->PlayOneShot(clip.audioClip, clip.volume * volume);
    m_audioSource->SetPitch(pitch);
}

void AudioChannel::Stop() {
    if (m_audioSource) m_audioSource->Stop();
}

void AudioChannel::StopPauseFade() {
    if (m_pauseFn.Valid()) StopCoroutine(m_pauseFn);
    m_pauseFn = {};
}

void AudioChannel::Pause(float time) {
    m_channelPaused = true;
    if (!m_audioSource) return;
    if (skid::Mathf::Approximately(time, 0.0f)) {
        m_audioSource->Pause();
        return;
    }
    StopPauseFade();
    m_pauseFn = StartCoroutine(Fade(0.0f, time));
}

void AudioChannel::Unpause(float time) {
    m_channelPaused = false;
    if (!m_audioSource) return;
    if (skid::Mathf::Approximately(time, 0.0f)) {
        // An unpause ends the pause: a fade-out still running would pause the source again.
        StopPauseFade();
        m_audioSource->UnPause();
        return;
    }
    StopPauseFade();
    m_pauseFn = StartCoroutine(Fade(m_baseVolume, time));
}

skid::Coroutine AudioChannel::Fade(float target, float time) {
    skid::AudioSource& source = *m_audioSource;
    const float start = source.GetVolume();
    // Any fade towards sound resumes a paused source, not only one at volume 0: a pause at once
    // followed by a faded unpause would otherwise stay silent.
    if (target > 0.0f) source.UnPause();
    const double began = skid::Time::unscaledTime();
    while (true) {
        co_await skid::NextFrame{};
        const double elapsed = skid::Time::unscaledTime() - began;
        if (elapsed + END_TOLERANCE >= time || skid::Mathf::Approximately(source.GetVolume(), target)) break;
        source.SetVolume(start + (target - start) * static_cast<float>(elapsed / time));
    }
    source.SetVolume(target);
    if (target <= 0.0f) source.Pause();
    m_pauseFn = {};
}

void AudioChannel::OnDestroy() {
    m_audioSource.reset();
}

}  // namespace QNAudio
