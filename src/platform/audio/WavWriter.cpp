/*
 * Streams float stereo samples into a 16-bit PCM WAV file. Open puts down a header with a zero
 * data size, Write appends samples behind it and counts the frames, and Close seeks back to
 * overwrite that header with the real size. The header is equally long both times, so the rewrite
 * leaves the samples untouched. Failed writes set one shared flag, which Close logs and returns.
 */
#include "platform/audio/WavWriter.h"

#include "platform/audio/AudioClip.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace skid {

namespace {
// Must match what WriteHeader emits: 12 bytes of RIFF and WAVE, 24 of the fmt chunk, 8 of the data
// chunk's own header.
constexpr uint32_t HEADER_BYTES = 44;
constexpr uint16_t BITS = 16;

// Lowest byte first, as WAV requires on any host: 0x1234 in two bytes becomes 34 12.
void PutLE(std::vector<unsigned char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xff));
}
}  // namespace

WavWriter::~WavWriter() {
    Close();
}

bool WavWriter::Open(const std::filesystem::path& path, std::string& problem) {
    // Finishes a file still open from an earlier call before its handle is replaced.
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) {
        problem = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    m_frames = 0;
    m_failed = false;
    WriteHeader(0);
    return true;
}

void WavWriter::WriteHeader(uint32_t dataBytes) {
    std::vector<unsigned char> h;
    const uint32_t rate = AudioClip::SAMPLE_RATE;
    const uint32_t blockAlign = CHANNELS * BITS / 8;
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 leading bytes: 4000 data bytes give 4036.
    PutLE(h, HEADER_BYTES - 8 + dataBytes, 4);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLE(h, 16, 4);
    PutLE(h, 1, 2);  // PCM
    PutLE(h, CHANNELS, 2);
    PutLE(h, rate, 4);
    PutLE(h, rate * blockAlign, 4);
    PutLE(h, blockAlign, 2);
    PutLE(h, BITS, 2);
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    PutLE(h, dataBytes, 4);
    if (std::fwrite(h.data(), 1, h.size(), m_file) != h.size()) m_failed = true;
}

void WavWriter::Write(const float* stereo, int frames) {
    if (!m_file || frames <= 0) return;
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<size_t>(frames) * CHANNELS * 2);
    for (size_t i = 0; i < static_cast<size_t>(frames) * CHANNELS; ++i) {
        const float clamped = std::clamp(stereo[i], -1.0f, 1.0f);
        // Scaling by 32767 keeps both ends in range: 1.0 gives 32767 and -1.0 gives -32767.
        const auto value = static_cast<int16_t>(std::lround(clamped * 32767.0f));
        PutLE(bytes, static_cast<uint16_t>(value), 2);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) m_failed = true;
    m_frames += static_cast<uint64_t>(frames);
}

bool WavWriter::Close() {
    // With no file open this repeats the last outcome, so the destructor can follow an explicit
    // Close.
    if (!m_file) return !m_failed;
    // A RIFF size is 32 bits: past about 6 hours of stereo the header says as much as fits.
    const uint64_t bytes = std::min<uint64_t>(m_frames * CHANNELS * 2, 0xffffffffu - HEADER_BYTES);
    if (std::fseek(m_file, 0, SEEK_SET) != 0)
        m_failed = true;
    else
        WriteHeader(static_cast<uint32_t>(bytes));
    // Closing flushes buffered data, so a full disk may first show up here.
    if (std::fclose(m_file) != 0) m_failed = true;
    m_file = nullptr;
    if (m_failed) Log::Error("audio: the WAV file was not written whole");
    return !m_failed;
}

}  // namespace skid
