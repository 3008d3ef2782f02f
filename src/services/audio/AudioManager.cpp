/*
 * Plays sounds by name or clip reference on numbered channels, one for each mixer group, and
 * decides what is heard by moving the mixer between snapshots. A name is looked up in the
 * delegate's sound list, and the clip found goes to an AudioChannel, or to a point sound when the
 * channel number has no channel. Two switches, music and effects, pick the snapshot, and ad events
 * override that choice for a while. Initialise has to run first: without a delegate no name is
 * found and no snapshot is applied.
 */
#include "services/audio/AudioManager.h"

#include "ads/AdEvents.h"
#include "core/savedata/SaveDataManager.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

#include <fmt/format.h>

#include <cmath>

namespace QNAudio {

namespace {
constexpr double END_TOLERANCE = 1e-6;  // real seconds, as in the channel's fades
}

AudioManager::AudioManager(skid::Engine& engine, QNCore::SaveData::SaveDataManager* saveData)
    : m_engine(engine), m_saveData(saveData), m_routines(engine.Coroutines()) {}

AudioManager::~AudioManager() = default;

// The saved switches are read before UpdateChannels, which picks the snapshot from them; a switch
// with no saved value counts as on. With a null delegate the ad subscriptions are still made, and
// their handlers then do nothing.
void AudioManager::Initialise(IDelegate* del) {
    m_delegate = del;
    SubscribeToAdEvents();
    if (!m_delegate) return;
    PopulateChannels();
    if (m_saveData) {
        m_musicEnabled = m_saveData->GetBool(MUSIC_ENABLED_KEY, {}, true);
        m_sfxEnabled = m_saveData->GetBool(SFX_ENABLED_KEY, {}, true);
    }
    UpdateChannels();
}

void AudioManager::SubscribeToAdEvents() {
    // Kept as connections: a second Initialise replaces them rather than hearing each ad twice.
    m_adStartedShow = QNAds::AdEvents::AdStartedShow.Subscribe([this] { HandleAdStartedShow(); });
    m_adShown =
        QNAds::AdEvents::AdShown.Subscribe([this](const std::string& location) { HandleAdShown(location); });
    m_adFailedShow = QNAds::AdEvents::AdFailedShow.Subscribe([this] { HandleAdFailedShow(); });
}

void AudioManager::PopulateChannels() {
    m_channels.clear();
    skid::AudioMixer* mixer = m_delegate->GetAudioMixer();
    if (!mixer) return;
    skid::Scene& scene = m_engine.GetScene();
    const std::vector<int> groups = mixer->FindMatchingGroups("");
    // The position in the list becomes the channel number that callers pass, so the order of the
    // mixer's groups matters: the first is the master.
    for (size_t i = 0; i < groups.size(); ++i) {
        const std::string name =
            fmt::format(fmt::runtime(CHANNEL_OBJECT_PATTERN), mixer->GroupName(groups[i]), i);
        skid::GameObject* object = scene.CreateGameObject(name);
        // The manager holds on to its channels between scenes, so their objects must not go away
        // with the scene that was loaded when they were made.
        scene.KeepAcrossLoads(object);
        auto* channel = object->AddComponent<AudioChannel>();
        channel->Init(groups[i]);
        m_channels.emplace_back(channel);
    }
}

void AudioManager::UpdateChannels() {
    if (!m_delegate || !m_delegate->GetAudioMixer()) return;
    // Both switches on gives the all snapshot and both off gives the none snapshot; with music on
    // and effects off, the music snapshot is used.
    const skid::AudioMixerSnapshot& snapshot = m_musicEnabled && m_sfxEnabled ? m_delegate->GetAllSnapshot()
                                               : m_musicEnabled               ? m_delegate->GetMusicSnapshot()
                                               : m_sfxEnabled                 ? m_delegate->GetSFXSnapshot()
                                                                              : m_delegate->GetNoneSnapshot();
    m_delegate->GetAudioMixer()->TransitionTo(snapshot);
}

// Changes the mixer but leaves the two switches alone, so a later UpdateChannels can bring back
// the player's own choice.
void AudioManager::MuteForAds() {
    if (!m_delegate || !m_delegate->GetAudioMixer()) return;
    m_delegate->GetAudioMixer()->TransitionTo(m_delegate->GetNoneSnapshot());
}

void AudioManager::HandleAdStartedShow() {
    MuteForAds();
}

// Ends the mute by choosing the snapshot from the switches again; a player who had turned music
// off still has it off after the ad.
void AudioManager::HandleAdShown(const std::string&) {
    UpdateChannels();
}

void AudioManager::HandleAdFailedShow() {
    UpdateChannels();
}

void AudioManager::SetMusicEnable(bool enable) {
    // The switch is set first because both calls below read it.
    m_musicEnabled = enable;
    UpdateChannels();
    SaveAudioSettings();
}

void AudioManager::SetSFXEnable(bool enable) {
    m_sfxEnabled = enable;
    UpdateChannels();
    SaveAudioSettings();
}

void AudioManager::SaveAudioSettings() {
    if (!m_saveData) return;
    m_saveData->SetBool(MUSIC_ENABLED_KEY, {}, m_musicEnabled);
    m_saveData->SetBool(SFX_ENABLED_KEY, {}, m_sfxEnabled);
}

const AudioSoundList* AudioManager::GetAudioSoundList() const {
    return m_delegate ? &m_delegate->GetAudioSoundList() : nullptr;
}

const AudioClipReference* AudioManager::FindClip(const std::string& name) const {
    const AudioSoundList* list = GetAudioSoundList();
    return list ? list->Find(name) : nullptr;
}

bool AudioManager::HasClip(const std::string& clip) {
    const AudioClipReference* ref = FindClip(clip);
    // A listed entry can lack its clip, so finding the name is not enough.
    return ref && ref->audioClip;
}

int AudioManager::MasterGroup() const {
    AudioChannel* master = GetChannel(CHANNEL_MASTER);
    return master ? master->GetAudioMixerGroup() : skid::AudioMixer::NO_GROUP;
}

AudioChannel* AudioManager::GetChannel(int channel) const {
    return IsChannel(channel) ? m_channels[static_cast<size_t>(channel)].Get() : nullptr;
}

skid::AudioSource* AudioManager::GetAudioSourceForChannel(int channel) const {
    AudioChannel* found = GetChannel(channel);
    return found ? found->GetAudioSource() : nullptr;
}

void AudioManager::Play(const AudioClipReference& clipRef, int channel, uint64_t delay, bool force,
                        bool looping, std::function<void()> callback, float pitch) {
    AudioChannel* found = GetChannel(channel);
    if (!found) {
        // Only the clip goes on from here: the delay, looping, callback and pitch belong to a
        // channel and are dropped, so the callback does not run.
        PlayClipAtPoint(clipRef);
        return;
    }
    // Rescales the delay from DELAY_SAMPLE_RATE to the mixer's rate so that it lasts the same
    // time. Were the mixer's rate twice the other, a delay of 100 would become 200 frames.
    const auto frames = static_cast<uint64_t>(
        std::llround(static_cast<double>(delay) * skid::AudioClip::SAMPLE_RATE / DELAY_SAMPLE_RATE));
    // The channel ignores this request, callback included, if it is already playing and force is
    // false.
    found->Play(clipRef, frames, force, looping, std::move(callback), pitch);
}

void AudioManager::PlayOneShot(const AudioClipReference& clip, int channel, float volume, float pitch) {
    AudioChannel* found = GetChannel(channel);
    if (!found) {
        PlayClipAtPoint(clip);
        return;
    }
    found->PlayOneShot(clip, volume, pitch);
}

void AudioManager::PlayClipAtPoint(const AudioClipReference& clip) {
    if (!clip.audioClip) return;
    // Full volume, no channel; through the master group, so the snapshot of an ad silences it too.
    m_engine.GetAudio().PlayClipAtPoint(clip.audioClip, 1.0f, MasterGroup());
}

void AudioManager::Stop(int channel) {
    if (AudioChannel* found = GetChannel(channel)) found->Stop();
}

void AudioManager::SetLooping(int channel, bool looping) {
    if (AudioChannel* found = GetChannel(channel)) found->SetLooping(looping);
}

// Changes the source's present volume and not the channel's base volume, so the next Play on the
// channel sets the volume from the base again.
void AudioManager::SetChannelVolumeInTime(int channel, float volume, float time) {
    AudioChannel* found = GetChannel(channel);
    if (!found || !found->GetAudioSource()) return;
    if (!std::isfinite(volume)) {
        skid::Log::Warn("audio: a channel volume of {} refused", volume);
        return;
    }
    // Written as a negation so that a NaN time also lands here; in the fade, no comparison with
    // NaN would be true and the loop would not end.
    if (!(time > 0.0f)) {
        found->GetAudioSource()->SetVolume(volume);
        return;
    }
    m_routines.Start(VolumeFade(found, volume, time));
}

// Moves in a straight line from the volume at the start, in unscaled time. From 1.0 to 0.2 over 2
// seconds, the volume after 0.5 seconds is 1.0 - 0.8 * 0.25 = 0.8.
skid::Coroutine AudioManager::VolumeFade(skid::ObjectRef<AudioChannel> channel, float volume, float time) {
    const float initial = channel->GetAudioSource()->GetVolume();
    const double began = skid::Time::unscaledTime();
    while (true) {
        co_await skid::NextFrame{};
        // The channel may be destroyed, or its source released by OnDestroy, while the fade waits
        // for a frame, so both are tested again after every wait.
        if (!channel || !channel->GetAudioSource()) co_return;
        const double elapsed = skid::Time::unscaledTime() - began;
        if (elapsed + END_TOLERANCE >= time) break;
        channel->GetAudioSource()->SetVolume(initial +
                                             (volume - initial) * static_cast<float>(elapsed / time));
    }
    // Sets the exact target, since the loop leaves before it applies a last step.
    channel->GetAudioSource()->SetVolume(volume);
}

void AudioManager::PauseChannel(int channel, float time) {
    if (AudioChannel* found = GetChannel(channel)) found->Pause(time);
}

void AudioManager::UnpauseChannel(int channel, float time) {
    if (AudioChannel* found = GetChannel(channel)) found->Unpause(time);
}

void AudioManager::PlaySFX(const std::string& clip, float delay, bool force, bool looping,
                           std::function<void()> finished, int channel, float pitch) {
    const AudioClipReference* ref = FindClip(clip);
    if (!ref) return;
    // Drops the fraction, so 250.7 becomes 250. NaN, infinite and negative delays become 0, as
    // converting them to an unsigned integer is undefined.
    const uint64_t samples = std::isfinite(delay) && delay > 0.0f ? static_cast<uint64_t>(delay) : 0;
    Play(*ref, channel, samples, force, looping, std::move(finished), pitch);
}

void AudioManager::PlayMusic(const std::string& clip, float delay, bool force, bool looping,
                             std::function<void()> finished, int channel, float pitch) {
    // Muting is the mixer's work: neither form looks at the switches.
    PlaySFX(clip, delay, force, looping, std::move(finished), channel, pitch);
}

// The channel multiplies this volume by the clip's own: 0.5 for a clip listed at 0.8 plays at 0.4.
void AudioManager::PlayOneShotSFX(const std::string& clip, float volume, int channel, float pitch) {
    const AudioClipReference* ref = FindClip(clip);
    if (!ref) return;
    PlayOneShot(*ref, channel, volume, pitch);
}

}  // namespace QNAudio
