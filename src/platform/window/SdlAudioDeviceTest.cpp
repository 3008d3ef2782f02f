/*
 * Plays a short clip through the mixer into an SDL device whose output lands in a file, then
 * counts the clip's samples in that file. The queue's depth is watched while it plays, so both the
 * top-up amount and the converted data are checked.
 */
#include "platform/window/SdlAudioDevice.h"

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Synthesiser.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace skid {
namespace {

// SDL's disk driver writes what reaches the device to a file, at the device's own pace.
TEST(SdlAudioDevice, APlayedClipReachesTheDeviceAndTheQueueStaysNearItsTarget) {
    testing::TempDir dir;
    const std::string file = dir.File("device.raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    {
        // SDL picks its driver when the audio subsystem starts, so both variables must be set
        // before this.
        std::unique_ptr<SdlAudioDevice> device = SdlAudioDevice::Open();
        ASSERT_TRUE(device) << SDL_GetError();
        AudioMixer mixer;
        mixer.SetOutput(device.get());
        AudioSource source(mixer);
        source.SetClip(Synthesiser::MakeClip("half", std::vector<float>(4800, 0.5f)));  // 0.1 s
        source.Play();
        int largest = 0;
        // Thirty frames mix half a second, well past the clip's end.
        for (int frame = 0; frame < 30; ++frame) {
            mixer.Mix(1.0 / 60);
            largest = std::max(largest, device->QueuedFrames());
            SDL_Delay(16);  // the device consumes in real time
        }
        EXPECT_LE(largest, device->TargetFrames());
        EXPECT_GT(largest, 0);
        EXPECT_FALSE(source.IsPlaying());
        mixer.SetOutput(nullptr);
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    // Destroying the device above ended the writing, so the file can be read whole.
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    int sounding = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        int16_t sample = 0;
        std::memcpy(&sample, &bytes[i], 2);
        // 0.5 * 32767 is 16383.5, which Write rounds to 16384; silence is 0 and is not counted.
        sounding += sample == 16384 ? 1 : 0;
    }
    EXPECT_EQ(sounding, 4800 * 2) << "every sample of the clip, both channels, from " << bytes.size()
                                  << " bytes";
}

}  // namespace
}  // namespace skid
