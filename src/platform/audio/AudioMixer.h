#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"

#include <memory>
#include <string>
#include <vector>

namespace skid {

class AudioSource;

// A gain per mixer group: the levels one snapshot sets.
struct AudioMixerSnapshot {
    std::string name;
    std::vector<float> groupGains;  // by group index; a missing entry is 1
};

// Our mixer: groups in a tree (a group's gain multiplies its parent's), snapshots that set every
// group's gain, the registered sources and the temporary ones of clips played at a point. It mixes
// once per frame, on the main thread, for the real time that passed (the time scale never slows
// sound), into its output.
class AudioMixer {
public:
    static constexpr int NO_GROUP = -1;

    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Adds a group under `parent` (NO_GROUP for a top group) and answers its index.
    int AddGroup(const std::string& name, int parent = NO_GROUP);
    int GroupCount() const { return static_cast<int>(m_groups.size()); }
    const std::string& GroupName(int group) const { return m_groups[static_cast<size_t>(group)].name; }
    // Indices of the groups whose name contains `pattern` (every group for an empty one), in order.
    std::vector<int> FindMatchingGroups(const std::string& pattern) const;
    int FindGroup(const std::string& name) const;
    void SetGroupGain(int group, float gain);
    float GetGroupGain(int group) const;
    // The group's gain times its parents'; 1 for NO_GROUP.
    float EffectiveGain(int group) const;

    // Moves every group to the snapshot's levels at once.
    void TransitionTo(const AudioMixerSnapshot& snapshot);
    const std::string& CurrentSnapshot() const { return m_snapshot; }

    // The clip once through a temporary source on `group`, removed when it ends.
    void PlayClipAtPoint(AudioClipPtr clip, float volume = 1.0f, int group = NO_GROUP);
    int TemporarySourceCount() const { return static_cast<int>(m_temporary.size()); }

    // Not owned; none returns to the silent device.
    void SetOutput(AudioOutput* output) { m_output = output ? output : &m_silent; }
    AudioOutput& GetOutput() const { return *m_output; }

    // One frame of `realSeconds`.
    void Mix(double realSeconds);
    // Mixes exactly `frames` frames into `out` (interleaved stereo, overwritten), clamped to [-1, 1].
    void MixFrames(float* out, int frames);
    int VoiceCount() const;

    void Register(AudioSource* source);
    void Unregister(AudioSource* source);

private:
    struct Group {
        std::string name;
        int parent;
        float gain;
    };
    void Advance(int frames);
    void RemoveFinishedTemporaries();

    std::vector<Group> m_groups;
    std::string m_snapshot;
    std::vector<AudioSource*> m_sources;
    std::vector<std::unique_ptr<AudioSource>> m_temporary;
    SilentAudioDevice m_silent;
    AudioOutput* m_output = &m_silent;
    double m_pendingFrames = 0.0;  // real time not yet mixed, in frames
    std::vector<float> m_buffer;
};

}  // namespace skid
