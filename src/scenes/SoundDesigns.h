#pragma once

#include "platform/audio/AudioMixer.h"
#include "services/audio/AudioInterface.h"

#include <map>
#include <string>

namespace skid {
class Scene;
}

namespace QNScenes {

// The mixer's groups, in the order the audio service's channels expect.
inline constexpr const char* MASTER_GROUP = "Master";
inline constexpr const char* MUSIC_GROUP = "Music";
inline constexpr const char* EFFECTS_GROUP = "Effects";

// Every clip the game plays, synthesised once per run: the interface sounds, the race's sounds
// and the music loop. Names without a design stay missing.
struct SoundBank {
    QNAudio::AudioSoundList interfaceSounds;
    std::map<std::string, skid::AudioClipPtr> gameSounds;
    skid::AudioClipPtr music;
};
const SoundBank& GetSoundBank();
// Makes a new bank (what the bank above does once; the benchmark times it).
SoundBank MakeSoundBank();

// Adds the groups to the engine's mixer (once) and gives the audio service its fields.
QNAudio::AudioInterface::Fields BuildAudioInterfaceFields(skid::AudioMixer& mixer);
// The game sound player and the game's clips, kept across loads.
void BuildGameSoundPlayer(skid::Scene& scene);

}  // namespace QNScenes
