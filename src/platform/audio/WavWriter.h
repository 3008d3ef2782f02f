#pragma once

#include "platform/audio/AudioOutput.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace skid {

// Writes the mix as a 16-bit stereo PCM WAV file at the mixer's rate. The header's sizes are
// written when the file is closed (Close or the destructor).
class WavWriter final : public AudioOutput {
public:
    WavWriter() = default;
    ~WavWriter() override;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // False (with `problem` set) when the file cannot be created.
    bool Open(const std::filesystem::path& path, std::string& problem);
    bool IsOpen() const { return m_file != nullptr; }
    // False when a write failed on the way.
    bool Close();

    bool WantsSamples() const override { return true; }
    void Write(const float* stereo, int frames) override;
    uint64_t FramesWritten() const { return m_frames; }

private:
    void WriteHeader(uint32_t dataBytes);

    std::FILE* m_file = nullptr;
    uint64_t m_frames = 0;
    bool m_failed = false;
};

}  // namespace skid
