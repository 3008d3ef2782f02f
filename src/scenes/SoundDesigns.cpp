/*
 * Makes the game's sounds and music from tone descriptions and connects them to the mixer and the
 * sound players. A Tone is rendered to samples, scaled to a chosen peak and wrapped as a clip;
 * MakeSoundBank gathers the clips and GetSoundBank keeps one bank for the whole run.
 * BuildAudioInterfaceFields and BuildGameSoundPlayer both draw on that bank. The first adds the
 * mixer groups that the second looks up by name, so it has to run first.
 */
#include "scenes/SoundDesigns.h"

#include "gameplay/CWSoundManager.h"
#include "gameplay/GameSounds.h"
#include "platform/audio/Synthesiser.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

#include <vector>

namespace QNScenes {

namespace {
using skid::Synthesiser;
using skid::Tone;
using skid::Waveform;

constexpr uint64_t SOUND_SEED = 20261226;  // the noise of every design

// Snapshot levels: master, music, effects.
const std::vector<float> ALL_LEVELS = {0.85f, 0.7f, 1.0f};
// Muting is done on the channel's own level while the master stays up. The order of the values
// must match the order in which BuildAudioInterfaceFields adds the groups.
const std::vector<float> MUSIC_LEVELS = {0.85f, 0.7f, 0.0f};
const std::vector<float> SFX_LEVELS = {0.85f, 0.0f, 1.0f};
const std::vector<float> NONE_LEVELS = {0.0f, 0.0f, 0.0f};

constexpr int GAME_SOUND_SOURCES = 8;
constexpr float MUSIC_PITCH = 1.0f;

// The music loop: 120 beats a minute in sixteenths, eight bars.
constexpr float MUSIC_STEP_SECONDS = 0.125f;
constexpr float MUSIC_PEAK = 0.6f;
constexpr float EFFECT_PEAK = 0.8f;

// The release is 40% of the length, so a 0.09 second blip fades over 0.036 seconds. Callers that
// change seconds afterwards must set release again, as it isn't recomputed. Fields not set here
// keep the defaults of Tone.
Tone Blip(Waveform wave, float startHz, float endHz, float seconds, float gain = 0.5f) {
    Tone tone;
    tone.waveform = wave;
    tone.startHz = startHz;
    tone.endHz = endHz;
    tone.seconds = seconds;
    tone.gain = gain;
    tone.release = seconds * 0.4f;
    return tone;
}

// Takes the samples by value so that a fresh render or a moved buffer can be scaled in place and
// handed back.
std::vector<float> Peaked(std::vector<float> samples, float peak = EFFECT_PEAK) {
    Synthesiser::Normalise(samples, peak);
    return samples;
}

std::vector<float> Explosion(Synthesiser& synth) {
    Tone rumble = Blip(Waveform::NOISE, 1.0f, 1.0f, 0.9f, 0.8f);
    rumble.lowPassHz = 700.0f;
    rumble.decay = 0.5f;
    rumble.sustain = 0.2f;
    rumble.release = 0.3f;
    Tone thump = Blip(Waveform::SINE, 90.0f, 35.0f, 0.5f, 0.9f);
    // The longer rumble (0.9 seconds) is the base and the 0.5 second thump is mixed into its
    // start. Scaling comes after the mix, because it is the sum that has to meet the peak.
    std::vector<float> out = synth.Render(rumble);
    Synthesiser::MixInto(out, synth.Render(thump));
    return Peaked(std::move(out));
}

std::vector<float> Bump(Synthesiser& synth, float hz) {
    // The pitch falls to 40% of its start, so a 180 Hz bump ends at 72 Hz.
    Tone knock = Blip(Waveform::SINE, hz, hz * 0.4f, 0.14f, 0.8f);
    knock.noise = 0.25f;
    knock.lowPassHz = 1800.0f;
    return Peaked(synth.Render(knock), 0.6f);
}

std::vector<float> Whoosh(Synthesiser& synth) {
    Tone air = Blip(Waveform::NOISE, 1.0f, 1.0f, 0.7f, 0.7f);
    // Attack and release add up to the full 0.7 seconds, so the sound swells and then fades with
    // no steady part between.
    air.attack = 0.3f;
    air.decay = 0.0f;
    air.sustain = 1.0f;
    air.release = 0.4f;
    air.lowPassHz = 1400.0f;
    return Peaked(synth.Render(air), 0.6f);
}

std::vector<float> Boost(Synthesiser& synth) {
    Tone engine = Blip(Waveform::SAW, 110.0f, 520.0f, 0.45f, 0.6f);
    engine.noise = 0.3f;
    engine.lowPassHz = 2600.0f;
    return Peaked(synth.Render(engine), 0.7f);
}

// The tone gives only the timbre: its 1 Hz pitches are placeholders, since the pitches come from
// the notes.
std::vector<float> Fanfare(Synthesiser& synth, const std::vector<skid::SequenceStep>& notes, float step) {
    Tone brass = Blip(Waveform::TRIANGLE, 1.0f, 1.0f, step * 2.0f, 0.5f);
    brass.vibratoHz = 6.0f;
    brass.vibratoDepth = 0.15f;
    return Peaked(synth.Sequence(notes, step, brass));
}

std::vector<float> Music(Synthesiser& synth) {
    // A chord loop of A minor, F, C, G under a bass, a lead and closed hats.
    const int roots[] = {45, 41, 48, 43};
    // The three parts must fill the same number of steps, or they would drift apart in the mix. A
    // bar is 16 steps in each: 4 beats of 2 + 2, 8 lead notes of 2, and 16 hats of 1. Eight bars
    // at 0.125 seconds a step make a 16 second loop.
    std::vector<skid::SequenceStep> bass, lead, hats;
    const int leadPattern[] = {12, 15, 19, 15, 24, 19, 15, 19};
    for (int bar = 0; bar < 8; ++bar) {
        const int root = roots[bar % 4];
        for (int beat = 0; beat < 4; ++beat) {
            bass.push_back({root, 2});
            // The second half of the beat is an octave up on even beats and a fifth up on odd
            // ones. With root 45 the bar runs 45, 57, 45, 52 and then repeats.
            bass.push_back({root + (beat % 2 ? 7 : 12), 2});
        }
        // -1 is a rest. In odd bars the last two lead notes are left out, so the phrase pauses
        // before the next bar.
        for (int i = 0; i < 8; ++i) lead.push_back({bar % 2 && i >= 6 ? -1 : root + leadPattern[i], 2});
        // Hats fall on even steps, which gives eight a bar.
        for (int i = 0; i < 16; ++i) hats.push_back({i % 2 ? -1 : 100, 1});
    }
    Tone bassTone = Blip(Waveform::SAW, 1.0f, 1.0f, 0.24f, 0.45f);
    bassTone.lowPassHz = 500.0f;
    Tone leadTone = Blip(Waveform::SQUARE, 1.0f, 1.0f, 0.22f, 0.18f);
    leadTone.lowPassHz = 2200.0f;
    leadTone.vibratoHz = 5.0f;
    leadTone.vibratoDepth = 0.1f;
    Tone hatTone = Blip(Waveform::NOISE, 1.0f, 1.0f, 0.04f, 0.12f);
    hatTone.noise = 1.0f;
    std::vector<float> out = synth.Sequence(bass, MUSIC_STEP_SECONDS, bassTone);
    Synthesiser::MixInto(out, synth.Sequence(lead, MUSIC_STEP_SECONDS, leadTone));
    Synthesiser::MixInto(out, synth.Sequence(hats, MUSIC_STEP_SECONDS, hatTone));
    // Scaling once after mixing keeps the balance set by the three gains.
    return Peaked(std::move(out), MUSIC_PEAK);
}

skid::AudioClipPtr Clip(const std::string& name, std::vector<float> samples) {
    return Synthesiser::MakeClip(name, std::move(samples));
}
}  // namespace

SoundBank MakeSoundBank() {
    Synthesiser synth(SOUND_SEED);
    SoundBank bank;
    QNAudio::AudioSoundList& ui = bank.interfaceSounds;
    ui.ButtonPositive = {
        Clip("ButtonPositive", Peaked(synth.Render(Blip(Waveform::SINE, 660.0f, 990.0f, 0.09f)), 0.5f)),
        1.0f};
    ui.ButtonNegative = {
        Clip("ButtonNegative", Peaked(synth.Render(Blip(Waveform::TRIANGLE, 440.0f, 300.0f, 0.11f)), 0.5f)),
        1.0f};
    Tone click = Blip(Waveform::SQUARE, 1400.0f, 900.0f, 0.025f, 0.3f);
    click.lowPassHz = 3500.0f;
    ui.AutoButton = {Clip("AutoButton", Peaked(synth.Render(click), 0.35f)), 1.0f};
    ui.UpgradeButton = {Clip("UpgradeButton", Fanfare(synth, {{72}, {76}, {79}, {84, 2}}, 0.06f)), 0.8f};

    std::map<std::string, skid::AudioClipPtr>& game = bank.gameSounds;
    game[QNGameplay::GameSounds::BUTTON_IN] =
        Clip(QNGameplay::GameSounds::BUTTON_IN,
             Peaked(synth.Render(Blip(Waveform::SINE, 523.0f, 1046.0f, 0.16f)), 0.6f));
    Tone light = Blip(Waveform::SQUARE, 880.0f, 880.0f, 0.22f, 0.4f);
    light.lowPassHz = 4000.0f;
    game[QNGameplay::GameSounds::LIGHT] =
        Clip(QNGameplay::GameSounds::LIGHT, Peaked(synth.Render(light), 0.5f));
    // Starts as a copy of the light's tone, an octave higher (880 to 1760 Hz) and longer. The
    // release is set by hand because the copied one, 0.088 seconds, was worked out for a length of
    // 0.22.
    Tone go = light;
    go.startHz = go.endHz = 1760.0f;
    go.seconds = 0.6f;
    go.release = 0.3f;
    game[QNGameplay::GameSounds::START_RACE] =
        Clip(QNGameplay::GameSounds::START_RACE, Peaked(synth.Render(go), 0.6f));
    game[QNGameplay::GameSounds::WHOOSH] = Clip(QNGameplay::GameSounds::WHOOSH, Whoosh(synth));
    game[QNGameplay::GameSounds::BOOST] = Clip(QNGameplay::GameSounds::BOOST, Boost(synth));
    game[QNGameplay::GameSounds::FINISH] =
        Clip(QNGameplay::GameSounds::FINISH, Fanfare(synth, {{67}, {72}, {76}, {79, 3}}, 0.11f));
    game[QNGameplay::GameSounds::EXPLOSION] = Clip(QNGameplay::GameSounds::EXPLOSION, Explosion(synth));
    // Needs one pitch for each bump. If BUMP_COUNT grows and this list doesn't, the extra entries
    // are 0 Hz, with no compile error.
    const float bumpHz[QNGameplay::GameSounds::BUMP_COUNT] = {180.0f, 150.0f, 215.0f};
    for (int i = 0; i < QNGameplay::GameSounds::BUMP_COUNT; ++i) {
        const std::string name = std::string(QNGameplay::GameSounds::BUMPS) + std::to_string(i);
        game[name] = Clip(name, Bump(synth, bumpHz[i]));
    }
    Tone crash = Blip(Waveform::SQUARE, 320.0f, 110.0f, 0.16f, 0.5f);
    crash.noise = 0.5f;
    crash.lowPassHz = 2000.0f;
    game[QNGameplay::GameSounds::CAR_TO_CAR] =
        Clip(QNGameplay::GameSounds::CAR_TO_CAR, Peaked(synth.Render(crash), 0.6f));
    bank.music = Clip("MusicMain", Music(synth));
    return bank;
}

// The first call pays for the whole synthesis, later ones return the same bank. The reference
// stays valid until the program ends.
const SoundBank& GetSoundBank() {
    // Clips never change once made: one bank serves every boot of the run.
    static const SoundBank bank = MakeSoundBank();
    return bank;
}

QNAudio::AudioInterface::Fields BuildAudioInterfaceFields(skid::AudioMixer& mixer) {
    // A mixer that already has groups is left alone, so a second call adds no duplicates. The
    // master goes first because the other two need its index as their parent.
    if (mixer.GroupCount() == 0) {
        const int master = mixer.AddGroup(MASTER_GROUP);
        mixer.AddGroup(MUSIC_GROUP, master);
        mixer.AddGroup(EFFECTS_GROUP, master);
    }
    QNAudio::AudioInterface::Fields fields;
    // Only the address is kept, so the mixer must outlive whatever uses these fields.
    fields.audioMixer = &mixer;
    fields.allSnapshot = {"All", ALL_LEVELS};
    fields.musicSnapshot = {"Music", MUSIC_LEVELS};
    fields.sfxSnapshot = {"SFX", SFX_LEVELS};
    fields.noneSnapshot = {"None", NONE_LEVELS};
    fields.audioSoundList = GetSoundBank().interfaceSounds;
    return fields;
}

void BuildGameSoundPlayer(skid::Scene& scene) {
    // This one check covers both objects below, so GameSounds is expected to live as long as the
    // manager.
    if (QNGameplay::CWSoundManager::HasInstance()) return;  // kept from an earlier load
    skid::AudioMixer& mixer = scene.GetEngine().GetAudio();
    scene.CreateGameObject("CWSoundManager")
        ->AddComponent<QNGameplay::CWSoundManager>(GAME_SOUND_SOURCES, mixer.FindGroup(EFFECTS_GROUP),
                                                   mixer.FindGroup(MUSIC_GROUP), MUSIC_PITCH);
    // The result is dropped: the call is made for its effect, after the component exists. The same
    // goes for GameSounds below.
    QNGameplay::CWSoundManager::Instance();
    auto* sounds = scene.CreateGameObject("GameSounds")->AddComponent<QNGameplay::GameSounds>();
    const SoundBank& bank = GetSoundBank();
    for (const auto& [name, clip] : bank.gameSounds) sounds->SetClip(name, clip);
    sounds->SetMusicMain(bank.music);
    QNGameplay::GameSounds::Instance();
}

}  // namespace QNScenes
