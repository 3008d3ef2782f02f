#pragma once

#include "core/services/Services.h"
#include "platform/coroutine/CoroutineScheduler.h"
#include "platform/events/Event.h"
#include "platform/scene/Object.h"
#include "services/audio/AudioChannel.h"
#include "services/audio/AudioInterface.h"

#include <functional>
#include <string>
#include <vector>

namespace QNCore::SaveData {
class SaveDataManager;
}

namespace QNAudio {

// The audio service: interface sounds on one channel per mixer group, and the player's two
// switches, music and sound effects, carried out by moving the mixer between four snapshots. While
// an ad is on screen everything is silent.
class AudioManager final : public QNCore::IAudio {
public:
    static constexpr int CHANNEL_ONESHOT = -1;
    static constexpr int CHANNEL_MASTER = 0;
    static constexpr int CHANNEL_MUSIC = 1;
    static constexpr int CHANNEL_SFX = 2;
    static constexpr const char* CHANNEL_OBJECT_PATTERN = "{0} Channel ({1})";
    static constexpr const char* MUSIC_ENABLED_KEY = "MUSIC_ENABLED";
    static constexpr const char* SFX_ENABLED_KEY = "SFX_ENABLED";
    // The interface's delays count samples at this rate; the mixer runs at its own.
    static constexpr double DELAY_SAMPLE_RATE = 44100.0;

    // `saveData` may be none: the switches then read as on and are not written.
    AudioManager(skid::Engine& engine, QNCore::SaveData::SaveDataManager* saveData);
    ~AudioManager() override;

    using IDelegate = IAudioDelegate;

    void Initialise(IDelegate* del);

    bool GetMusicEnabled() const { return m_musicEnabled; }
    bool GetSFXEnabled() const { return m_sfxEnabled; }
    void SetMusicEnable(bool enable);
    void SetSFXEnable(bool enable);
    const AudioSoundList* GetAudioSoundList() const;

    void Play(const AudioClipReference& clipRef, int channel, uint64_t delay, bool force, bool looping,
              std::function<void()> callback, float pitch);
    void PlayOneShot(const AudioClipReference& clip, int channel, float volume, float pitch);
    void PlayClipAtPoint(const AudioClipReference& clip);
    void Stop(int channel) override;
    void SetLooping(int channel, bool looping);
    AudioChannel* GetChannel(int channel) const;
    skid::AudioSource* GetAudioSourceForChannel(int channel) const;
    int ChannelCount() const { return static_cast<int>(m_channels.size()); }
    void SetChannelVolumeInTime(int channel, float volume, float time);
    void PauseChannel(int channel, float time);
    void UnpauseChannel(int channel, float time);

    // The ad service's notifications (its start, its end, its failure).
    void HandleAdStartedShow();
    void HandleAdShown(const std::string& location);
    void HandleAdFailedShow();

    // IAudio: by the name of a sound-list field; an unknown name plays nothing.
    void PlaySFX(const std::string& clip, float delay, bool force, bool looping,
                 std::function<void()> finished, int channel, float pitch) override;
    void PlayMusic(const std::string& clip, float delay, bool force, bool looping,
                   std::function<void()> finished, int channel, float pitch) override;
    void PlayOneShotSFX(const std::string& clip, float volume, int channel, float pitch) override;
    bool SFXEnabled() override { return m_sfxEnabled; }
    bool MusicEnabled() override { return m_musicEnabled; }
    void SetSFXEnabled(bool enabled) override { SetSFXEnable(enabled); }
    void SetMusicEnabled(bool enabled) override { SetMusicEnable(enabled); }
    bool HasClip(const std::string& clip) override;

private:
    void SubscribeToAdEvents();
    void PopulateChannels();
    void UpdateChannels();
    void MuteForAds();
    void SaveAudioSettings();
    const AudioClipReference* FindClip(const std::string& name) const;
    bool IsChannel(int channel) const { return channel >= 0 && channel < ChannelCount(); }
    int MasterGroup() const;
    skid::Coroutine VolumeFade(skid::ObjectRef<AudioChannel> channel, float volume, float time);

    skid::Engine& m_engine;
    QNCore::SaveData::SaveDataManager* m_saveData;
    skid::RoutineHost m_routines;
    IAudioDelegate* m_delegate = nullptr;
    std::vector<skid::ObjectRef<AudioChannel>> m_channels;
    skid::Connection m_adStartedShow;
    skid::Connection m_adShown;
    skid::Connection m_adFailedShow;
    bool m_musicEnabled = true;
    bool m_sfxEnabled = true;
};

}  // namespace QNAudio
