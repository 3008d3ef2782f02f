/*
 * Looks clips up by name for the sound player and runs the music's start and its fade-out
 * coroutine. The static calls act on an existing GameSounds and do nothing without one.
 * m_musicVolume holds the full level: the fade scales down from it and PlayMusic restores it.
 * m_fade holds the running fade, which is cancelled before another begins or the music is started
 * again.
 */
#include "gameplay/GameSounds.h"

#include "gameplay/CWSoundManager.h"
#include "platform/time/Time.h"

namespace QNGameplay {

const std::vector<std::string>& GameSounds::ClipNames() {
    // Built once, on the first call, and then shared by all callers: 21 fixed names, five lists
    // with index 0 only, and Bumps0 to Bumps2, 29 in all.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list = {
            "ButtonIn", "Back",       "Blip",         "Pop",    "LevelUp",    "Light0",
            "Light1",   "WinFanfare", "StartRace",    "Whoosh", "StomperHit", "CarStarterLoop",
            "CarStart", "CarLoop",    "CarCrash",     "Bump",   "CarGround",  "Coin",
            "Boost",    "Finish",     "AICrossesLine"};
        for (const char* prefix : {"Skid", "Footsteps", "FragileBlocks", "Explosions", "Car2CarCollisions"})
            list.push_back(std::string(prefix) + "0");
        for (int i = 0; i < BUMP_COUNT; ++i) list.push_back(std::string(BUMPS) + std::to_string(i));
        return list;
    }();
    return names;
}

void GameSounds::SetClip(const std::string& name, skid::AudioClipPtr clip) {
    m_clips[name] = std::move(clip);
}

skid::AudioClipPtr GameSounds::GetClip(const std::string& name) const {
    const auto found = m_clips.find(name);
    return found == m_clips.end() ? nullptr : found->second;
}

void GameSounds::OnStart() {
    // Taken at the start, before a fade has lowered it; a level read in mid-fade would become the
    // new full volume.
    if (CWSoundManager* player = CWSoundManager::Instance()) m_musicVolume = player->GetMusicVolume();
}

void GameSounds::PlayMusic() {
    CWSoundManager* player = CWSoundManager::Instance();
    if (!player) return;
    player->SetMusicVolume(m_musicVolume);
    // A fade left running would lower the volume again on the next frame and stop the music at its
    // end.
    if (m_fade.Valid()) StopCoroutine(m_fade);
    m_fade = {};
    // Music that was still fading is still playing, so it carries on from its position.
    if (!player->IsMusicPlaying()) player->PlayMusic(m_musicMain, true);
}

void GameSounds::StopMusic() {
    if (m_fade.Valid()) StopCoroutine(m_fade);
    m_fade = StartCoroutine(FadeOutMusic());
}

skid::Coroutine GameSounds::FadeOutMusic() {
    // Real seconds: in slow motion, or frozen at time scale 0, a scaled fade would crawl or never end.
    const double began = skid::Time::unscaledTime();
    while (true) {
        co_await skid::NextFrame{};
        // Looked up again after each wait, since the player may have gone between frames.
        CWSoundManager* player = CWSoundManager::Find();
        if (!player) co_return;
        const double elapsed = skid::Time::unscaledTime() - began;
        // The small margin ends the fade on the intended frame when rounding leaves the elapsed
        // time just short of the full second.
        if (elapsed + 1e-6 >= MUSIC_FADE_SECONDS) break;
        player->SetMusicVolume(m_musicVolume * (1.0f - static_cast<float>(elapsed / MUSIC_FADE_SECONDS)));
    }
    // Cleared before the coroutine ends, so a later call does not try to stop a finished fade.
    m_fade = {};
    if (CWSoundManager* player = CWSoundManager::Find()) {
        player->SetMusicVolume(0.0f);
        player->StopMusic();
    }
}

void GameSounds::Play(const std::string& name) {
    GameSounds* sounds = Find();
    CWSoundManager* player = CWSoundManager::Find();
    if (!sounds || !player) return;
    player->PlayEffect(sounds->GetClip(name), 1.0f);
}

void GameSounds::StartMusic() {
    if (GameSounds* sounds = Find()) sounds->PlayMusic();
}

void GameSounds::EndMusic() {
    if (GameSounds* sounds = Find()) sounds->StopMusic();
}

}  // namespace QNGameplay
