/*
 * Plays one main clip and a list of overlapping one-shots, adding them into a buffer shared with
 * other sources. The control methods only set state; Render does the work, handing each voice to
 * RenderClip with its own position. Positions are fractional sample indices that advance by the
 * pitch per output frame, so one mechanism covers resampling, looping and finding the end. Without
 * a buffer the same positions move by arithmetic alone.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioMixer.h"
#include "platform/log/Log.h"

#include <cmath>

namespace skid {

AudioSource::AudioSource(AudioMixer& mixer) : m_mixer(mixer) {
    // The mixer stores this raw pointer, so the destructor must take it out again.
    m_mixer.Register(this);
}

AudioSource::~AudioSource() {
    m_mixer.Unregister(this);
}

void AudioSource::SetVolume(float volume) {
    if (!std::isfinite(volume)) {
        Log::Warn("audio: a volume of {} refused; it stays {}", volume, m_volume);
        return;
    }
    m_volume = volume;
}

void AudioSource::SetPitch(float pitch) {
    if (!std::isfinite(pitch)) {
        Log::Warn("audio: a pitch of {} refused; it stays {}", pitch, m_pitch);
        return;
    }
    m_pitch = pitch;
}

void AudioSource::Play(uint64_t delayFrames) {
    // Without a clip nothing starts. Calling this during playback restarts the main clip, clears a
    // pause and leaves one-shots running, whereas Stop drops them too.
    m_playing = m_clip != nullptr;
    m_paused = false;
    m_position = 0.0;
    m_delayFrames = delayFrames;
}

void AudioSource::Stop() {
    m_playing = false;
    m_paused = false;
    m_position = 0.0;
    m_delayFrames = 0;
    m_oneShots.clear();
}

void AudioSource::Pause() {
    // An idle source cannot be paused, so a one-shot started on it later is not held back.
    if (m_playing || !m_oneShots.empty()) m_paused = true;
}

void AudioSource::UnPause() {
    m_paused = false;
}

void AudioSource::PlayOneShot(AudioClipPtr clip, float volumeScale) {
    if (!clip || clip->samples.empty()) return;
    if (!std::isfinite(volumeScale)) volumeScale = 1.0f;
    m_oneShots.push_back({std::move(clip), 0.0, volumeScale});
}

bool AudioSource::RenderClip(const AudioClip& clip, double& position, double step, bool loop, float* out,
                             int from, int frames, float gain) {
    const auto size = static_cast<double>(clip.samples.size());
    if (size == 0.0) return false;
    if (!out) {
        // The silent device: only where the clip ends matters.
        position += step * (frames - from);
        if (position < size) return true;
        if (!loop) return false;
        // Keeps the overshoot, fraction included: position 250 in a 100-sample loop becomes 50.
        position = std::fmod(position, size);
        return true;
    }
    const float* data = clip.samples.data();
    for (int i = from; i < frames; ++i) {
        // Checked before each read, since a large step can jump past the end and the index below
        // must stay inside the clip.
        if (position >= size) {
            if (!loop) return false;
            position = std::fmod(position, size);
        }
        // Linear interpolation between neighbours: a pitch other than 1 resamples the clip.
        const auto index = static_cast<size_t>(position);
        const float fraction = static_cast<float>(position - static_cast<double>(index));
        // The last sample blends towards the first one when looping, so the seam is smooth;
        // otherwise it blends with itself. Position 2.25 gives 75% of sample 2 and 25% of sample
        // 3.
        const size_t next = index + 1 < clip.samples.size() ? index + 1 : (loop ? 0 : index);
        const float sample = (data[index] + (data[next] - data[index]) * fraction) * gain;
        out[2 * i] += sample;
        out[2 * i + 1] += sample;
        position += step;
    }
    // A loop may return with its position past the end; the next call wraps it.
    return position < size || loop;
}

void AudioSource::Render(float* out, int frames, float gain) {
    if (m_paused || frames <= 0) return;
    // A pitch of zero or below holds the position still, so it never turns negative and the index
    // stays valid.
    const double step = m_pitch > 0.0f ? m_pitch : 0.0;
    const float mainGain = gain * m_volume;
    if (m_playing) {
        int from = 0;
        if (m_delayFrames > 0) {
            // The delay counts output frames, whatever the pitch. With 480 left and 960 to render,
            // the clip starts at frame 480 of this buffer; a longer delay uses up the whole call
            // and carries on in the next.
            const uint64_t wait = std::min<uint64_t>(m_delayFrames, static_cast<uint64_t>(frames));
            m_delayFrames -= wait;
            from = static_cast<int>(wait);
        }
        if (from < frames && !RenderClip(*m_clip, m_position, step, m_loop, out, from, frames, mainGain)) {
            m_playing = false;
            m_position = 0.0;
        }
    }
    for (size_t i = 0; i < m_oneShots.size();) {
        OneShot& shot = m_oneShots[i];
        // One-shots share the source's pitch and volume but skip its start delay and never loop.
        if (RenderClip(*shot.clip, shot.position, step, false, out, 0, frames, mainGain * shot.volumeScale))
            ++i;
        else
            m_oneShots.erase(m_oneShots.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace skid
