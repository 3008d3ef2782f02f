#pragma once

#include "platform/audio/AudioMixer.h"
#include "platform/scene/Component.h"
#include "services/audio/AudioSoundList.h"

namespace QNAudio {

// What the audio service is given: the mixer (its groups in the order master, music, effects),
// the four snapshots and the interface sounds.
class IAudioDelegate {
public:
    virtual ~IAudioDelegate() = default;
    virtual skid::AudioMixer* GetAudioMixer() = 0;
    virtual const skid::AudioMixerSnapshot& GetAllSnapshot() = 0;
    virtual const skid::AudioMixerSnapshot& GetNoneSnapshot() = 0;
    virtual const skid::AudioMixerSnapshot& GetMusicSnapshot() = 0;
    virtual const skid::AudioMixerSnapshot& GetSFXSnapshot() = 0;
    virtual const AudioSoundList& GetAudioSoundList() = 0;
};

// The start-up scene's audio set-up, filled by the scene builder.
class AudioInterface final : public skid::Component, public IAudioDelegate {
public:
    struct Fields {
        skid::AudioMixer* audioMixer = nullptr;
        skid::AudioMixerSnapshot allSnapshot;
        skid::AudioMixerSnapshot noneSnapshot;
        skid::AudioMixerSnapshot musicSnapshot;
        skid::AudioMixerSnapshot sfxSnapshot;
        AudioSoundList audioSoundList;
    };
    explicit AudioInterface(Fields fields) : m_fields(std::move(fields)) {}

    skid::AudioMixer* GetAudioMixer() override { return m_fields.audioMixer; }
    const skid::AudioMixerSnapshot& GetAllSnapshot() override { return m_fields.allSnapshot; }
    const skid::AudioMixerSnapshot& GetNoneSnapshot() override { return m_fields.noneSnapshot; }
    const skid::AudioMixerSnapshot& GetMusicSnapshot() override { return m_fields.musicSnapshot; }
    const skid::AudioMixerSnapshot& GetSFXSnapshot() override { return m_fields.sfxSnapshot; }
    const AudioSoundList& GetAudioSoundList() override { return m_fields.audioSoundList; }

private:
    Fields m_fields;
};

}  // namespace QNAudio
