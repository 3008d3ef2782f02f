/*
 * Plays effects on a ring of audio sources and music on one separate source. Init creates the
 * sources and loads the saved mute flags, so before it runs the play calls do nothing. The mute
 * calls change a flag in memory and write it through to the preference store when one is set. A
 * muted effect is dropped, while muted music still leaves its clip on the source.
 */
#include "gameplay/CWSoundManager.h"

#include "platform/log/Log.h"
#include "platform/storage/PreferenceStore.h"

#include <cmath>

namespace QNGameplay {

CWSoundManager::CWSoundManager(int sourceCount, int effectsGroup, int musicGroup, float initialPitch)
    : m_sourceCount(std::max(1, sourceCount)),
      m_mixerGroup(effectsGroup),
      m_musicMixerGroup(musicGroup),
      m_initialPitch(initialPitch) {}

CWSoundManager::~CWSoundManager() = default;

void CWSoundManager::Init() {
    skid::AudioMixer& mixer = GetEngine().GetAudio();
    for (int i = 0; i < m_sourceCount; ++i) {
        auto source = std::make_unique<skid::AudioSource>(mixer);
        source->SetOutputGroup(m_mixerGroup);
        m_sources.push_back(std::move(source));
    }
    m_musicSource = std::make_unique<skid::AudioSource>(mixer);
    m_musicSource->SetPitch(m_initialPitch);
    m_musicSource->SetOutputGroup(m_musicMixerGroup);
    if (s_preferences) {
        m_muteEffects = s_preferences->GetInt(MUTE_EFFECTS_KEY, 0) > 0;
        m_muteMusic = s_preferences->GetInt(MUTE_MUSIC_KEY, 0) > 0;
    }
}

void CWSoundManager::PlayEffect(const skid::AudioClipPtr& clip, float volume) {
    // A dropped effect neither moves the ring on nor counts as played.
    if (m_muteEffects || !clip || m_sources.empty()) return;
    skid::AudioSource& source = *m_sources[static_cast<size_t>(m_currentSource)];
    source.SetVolume(volume);
    source.PlayOneShot(clip);
    // With 4 sources the index runs 0, 1, 2, 3, 0, so a source is used again only after the others
    // have had their turn.
    m_currentSource = (m_currentSource + 1) % static_cast<int>(m_sources.size());
    ++m_timesPlayed[clip->name];
}

void CWSoundManager::PlayMusic(const skid::AudioClipPtr& clip, bool loop) {
    if (!clip || !m_musicSource) return;
    // The clip is set even while music is muted, so that MuteMusic(false) has something to start.
    m_musicSource->SetClip(clip);
    m_musicSource->SetLoop(loop);
    m_musicSource->SetOutputGroup(m_musicMixerGroup);
    if (!m_muteMusic) m_musicSource->Play();
}

void CWSoundManager::StopMusic() {
    if (m_musicSource) m_musicSource->Stop();
}

float CWSoundManager::GetMusicVolume() const {
    return m_musicSource ? m_musicSource->GetVolume() : 0.0f;
}

void CWSoundManager::SetMusicVolume(float volume) {
    if (m_musicSource) m_musicSource->SetVolume(volume);
}

bool CWSoundManager::IsMusicPlaying() const {
    return m_musicSource && m_musicSource->IsPlaying();
}

void CWSoundManager::MuteEffects(bool mute) {
    m_muteEffects = mute;
    StoreFlag(MUTE_EFFECTS_KEY, mute);
}

void CWSoundManager::MuteMusic(bool mute) {
    m_muteMusic = mute;
    StoreFlag(MUTE_MUSIC_KEY, mute);
    if (!m_musicSource) return;
    if (mute)
        m_musicSource->Stop();
    else if (m_musicSource->GetClip())
        m_musicSource->Play();
}

// Flips each flag from its own state: with effects muted and music on, the call leaves effects on
// and music muted.
void CWSoundManager::MuteAllToggle() {
    MuteEffects(!m_muteEffects);
    MuteMusic(!m_muteMusic);
}

void CWSoundManager::StoreFlag(const char* key, bool value) {
    if (!s_preferences) return;
    s_preferences->SetInt(key, value ? 1 : 0);
}

int CWSoundManager::TimesPlayed(const std::string& clip) const {
    const auto found = m_timesPlayed.find(clip);
    return found == m_timesPlayed.end() ? 0 : found->second;
}

}  // namespace QNGameplay
