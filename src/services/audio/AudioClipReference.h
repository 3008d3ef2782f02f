#pragma once

#include "platform/audio/AudioClip.h"

namespace QNAudio {

// A clip as the designers list it, with its own volume.
struct AudioClipReference {
    skid::AudioClipPtr audioClip;  // may be missing: then nothing plays
    float volume = 1.0f;
};

}  // namespace QNAudio
