/*
 * Turns the real time of each game frame into whole audio frames and has the registered sources
 * add themselves into one stereo buffer for the output. Sources register themselves on
 * construction, so clips played at a point take the same path as sources owned elsewhere. Group
 * gains are looked up at mix time, so a changed gain or snapshot is heard from the next mix. When
 * the output wants no samples, sources only move forward, which still lets clips end on time.
 */
#include "platform/audio/AudioMixer.h"

#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

namespace skid {

// Converts a frame index to a sample index, so both channels count; a start past the end gives 0.
float CaptureAudioSink::Peak(size_t from) const {
    float peak = 0.0f;
    for (size_t i = from * CHANNELS; i < m_samples.size(); ++i)
        peak = std::max(peak, std::fabs(m_samples[i]));
    return peak;
}

// Defined here because the header only forward-declares AudioSource, while destroying the
// unique_ptr elements needs the complete type.
AudioMixer::AudioMixer() = default;

AudioMixer::~AudioMixer() {
    // Each temporary source unregisters itself as it dies, so m_sources must still exist at this
    // point.
    m_temporary.clear();
}

int AudioMixer::AddGroup(const std::string& name, int parent) {
    // An unknown parent makes a top group. A valid one has a lower index than the new group, which
    // is what lets EffectiveGain end.
    if (parent < NO_GROUP || parent >= GroupCount()) parent = NO_GROUP;
    m_groups.push_back({name, parent, 1.0f});
    return GroupCount() - 1;
}

std::vector<int> AudioMixer::FindMatchingGroups(const std::string& pattern) const {
    std::vector<int> found;
    for (int i = 0; i < GroupCount(); ++i)
        if (m_groups[static_cast<size_t>(i)].name.find(pattern) != std::string::npos) found.push_back(i);
    return found;
}

int AudioMixer::FindGroup(const std::string& name) const {
    for (int i = 0; i < GroupCount(); ++i)
        if (m_groups[static_cast<size_t>(i)].name == name) return i;
    return NO_GROUP;
}

void AudioMixer::SetGroupGain(int group, float gain) {
    // A bad index or non-finite gain leaves the levels as they were; a negative gain becomes 0.
    if (group < 0 || group >= GroupCount() || !std::isfinite(gain)) return;
    m_groups[static_cast<size_t>(group)].gain = std::max(0.0f, gain);
}

float AudioMixer::GetGroupGain(int group) const {
    return group >= 0 && group < GroupCount() ? m_groups[static_cast<size_t>(group)].gain : 1.0f;
}

float AudioMixer::EffectiveGain(int group) const {
    float gain = 1.0f;
    // Parents come before their children, so the walk up always ends.
    for (int g = group; g >= 0 && g < GroupCount(); g = m_groups[static_cast<size_t>(g)].parent)
        gain *= m_groups[static_cast<size_t>(g)].gain;
    return gain;
}

void AudioMixer::TransitionTo(const AudioMixerSnapshot& snapshot) {
    for (int i = 0; i < GroupCount(); ++i) {
        const auto index = static_cast<size_t>(i);
        // Going through SetGroupGain means a non-finite snapshot entry keeps that group's old
        // gain. Entries beyond the last group are ignored.
        SetGroupGain(i, index < snapshot.groupGains.size() ? snapshot.groupGains[index] : 1.0f);
    }
    m_snapshot = snapshot.name;
}

void AudioMixer::PlayClipAtPoint(AudioClipPtr clip, float volume, int group) {
    if (!clip || clip->samples.empty()) return;
    auto source = std::make_unique<AudioSource>(*this);
    source->SetClip(std::move(clip));
    source->SetVolume(volume);
    source->SetOutputGroup(group);
    source->Play();
    m_temporary.push_back(std::move(source));
}

void AudioMixer::Register(AudioSource* source) {
    m_sources.push_back(source);
}

void AudioMixer::Unregister(AudioSource* source) {
    std::erase(m_sources, source);
}

int AudioMixer::VoiceCount() const {
    int count = 0;
    for (const AudioSource* source : m_sources) count += source->HasVoices() ? 1 : 0;
    return count;
}

void AudioMixer::Mix(double realSeconds) {
    if (!std::isfinite(realSeconds) || realSeconds < 0.0) realSeconds = 0.0;
    m_pendingFrames += realSeconds * AudioClip::SAMPLE_RATE;
    const auto elapsed = static_cast<int>(std::floor(m_pendingFrames));
    // Carries the fraction over so no time is lost: frames of 1/144 s are 333.33 audio frames, and
    // the leftover thirds add up to an extra one about every third call.
    m_pendingFrames -= elapsed;
    if (!m_output->WantsSamples()) {
        Advance(elapsed);
    } else {
        // The output may ask for a different count than the time that passed; a negative answer
        // counts as 0.
        const int frames = std::max(0, m_output->FramesWanted(elapsed));
        m_buffer.resize(static_cast<size_t>(frames) * AudioOutput::CHANNELS);
        MixFrames(m_buffer.data(), frames);
        if (frames > 0) m_output->Write(m_buffer.data(), frames);
    }
    // Must follow the rendering, since that is what ends a temporary source's voices.
    RemoveFinishedTemporaries();
}

void AudioMixer::Advance(int frames) {
    for (AudioSource* source : m_sources) source->Render(nullptr, frames, 1.0f);
}

void AudioMixer::MixFrames(float* out, int frames) {
    if (frames <= 0) return;
    // Sources add to the buffer, so it has to start silent.
    std::fill(out, out + static_cast<size_t>(frames) * AudioOutput::CHANNELS, 0.0f);
    for (AudioSource* source : m_sources) {
        if (!source->HasVoices()) continue;
        source->Render(out, frames, EffectiveGain(source->GetOutputGroup()));
    }
    // Clamping waits until the whole sum is known: two sources at 0.75 give 1.5, which becomes 1.
    for (size_t i = 0; i < static_cast<size_t>(frames) * AudioOutput::CHANNELS; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void AudioMixer::RemoveFinishedTemporaries() {
    std::erase_if(m_temporary, [](const std::unique_ptr<AudioSource>& s) { return !s->HasVoices(); });
}

}  // namespace skid
