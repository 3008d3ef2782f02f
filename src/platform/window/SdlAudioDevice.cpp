/*
 * Pushes the game's sound into an SDL device queue. A top-up takes two steps: FramesWanted
 * measures the queue and answers with the shortfall, then Write converts float frames to 16-bit
 * and queues them. The device and the audio subsystem are started together in Open and released
 * together in the destructor.
 */
#include "platform/window/SdlAudioDevice.h"

#include "platform/audio/AudioClip.h"
#include "platform/log/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace skid {

namespace {
constexpr int BYTES_PER_FRAME = AudioOutput::CHANNELS * 2;
constexpr size_t MAX_DEPTH_SAMPLES = 1 << 20;  // about 4.5 hours of frames at 60 fps
constexpr Uint16 DEVICE_BUFFER_FRAMES = 1024;
}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warn("audio: SDL's audio did not start ({}); the game stays silent", SDL_GetError());
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = AudioClip::SAMPLE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = CHANNELS;
    want.samples = DEVICE_BUFFER_FRAMES;
    want.callback = nullptr;  // queued from the main thread
    SDL_AudioSpec have{};
    // The last 0 allows no change of format, so SDL converts for the hardware itself and Write can
    // rely on the layout asked for.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        Log::Warn("audio: no audio device opened ({}); the game stays silent", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Log::Info("audio: {} at {} Hz, {} channels", SDL_GetCurrentAudioDriver(), have.freq, int{have.channels});
    // SDL opens a device paused; without this the queue would never drain.
    SDL_PauseAudioDevice(device, 0);
    // 0.060 s at 48000 Hz is 2880 frames.
    const auto target = static_cast<int>(std::lround(TARGET_SECONDS * AudioClip::SAMPLE_RATE));
    return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(device, target));
}

SdlAudioDevice::~SdlAudioDevice() {
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudioDevice::QueuedFrames() const {
    return static_cast<int>(SDL_GetQueuedAudioSize(m_device) / BYTES_PER_FRAME);
}

int SdlAudioDevice::FramesWanted(int) {
    const int queued = QueuedFrames();
    if (m_depths.size() < MAX_DEPTH_SAMPLES) m_depths.push_back(queued);
    // With a target of 2880, 2000 queued frames ask for 880 more; a queue above the target asks
    // for none.
    return std::max(0, m_targetFrames - queued);
}

void SdlAudioDevice::Write(const float* stereo, int frames) {
    if (frames <= 0) return;
    m_converted.resize(static_cast<size_t>(frames) * CHANNELS);
    // Clamping first keeps loud mixes from overflowing 16 bits; 0.5 becomes 16383.5 and rounds to
    // 16384.
    for (size_t i = 0; i < m_converted.size(); ++i)
        m_converted[i] = static_cast<int16_t>(std::lround(std::clamp(stereo[i], -1.0f, 1.0f) * 32767.0f));
    const auto bytes = static_cast<Uint32>(m_converted.size() * sizeof(int16_t));
    if (SDL_QueueAudio(m_device, m_converted.data(), bytes) != 0 && !m_queueFailed) {
        m_queueFailed = true;  // once: a lost device fails every frame
        Log::Warn("audio: queueing failed: {}", SDL_GetError());
    }
}

}  // namespace skid
