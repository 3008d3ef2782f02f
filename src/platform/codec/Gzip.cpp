#include "platform/codec/Gzip.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>

#include "platform/log/Log.h"

namespace skid {

namespace {

// 15 is the largest deflate window; +16 asks zlib for the gzip wrapper instead of the zlib one, and
// on inflate it accepts gzip only (no silent fallback to raw zlib data).
constexpr int GZIP_WINDOW_BITS = 15 + 16;
constexpr int MEMORY_LEVEL = 8;  // zlib's default
constexpr size_t BUFFER_BYTES = 64 * 1024;
// zlib counts input in uInt; larger inputs are fed in pieces of this many bytes.
constexpr size_t MAX_INPUT_PIECE = UINT_MAX;

class InputFeed {
public:
    explicit InputFeed(std::string_view bytes) : m_rest(bytes) {}

    // Hands zlib the next piece once it has used up the last one.
    void Refill(z_stream& stream) {
        if (stream.avail_in != 0 || m_rest.empty()) return;
        const size_t piece = std::min(m_rest.size(), MAX_INPUT_PIECE);
        stream.next_in = reinterpret_cast<const Bytef*>(m_rest.data());
        stream.avail_in = static_cast<uInt>(piece);
        m_rest.remove_prefix(piece);
    }
    bool Exhausted(const z_stream& stream) const { return stream.avail_in == 0 && m_rest.empty(); }

private:
    std::string_view m_rest;
};

// Inflates every member of the input into `out`; false as soon as anything is wrong.
bool InflateAll(z_stream& stream, std::string_view gzip, size_t maxOutput, std::string& out) {
    std::array<Bytef, BUFFER_BYTES> buffer;
    InputFeed feed(gzip);
    while (true) {
        feed.Refill(stream);
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = buffer.size() - stream.avail_out;
        if (produced > maxOutput - out.size()) return false;
        out.append(reinterpret_cast<const char*>(buffer.data()), produced);
        if (status == Z_STREAM_END) {
            if (feed.Exhausted(stream)) return true;
            // A gzip file may hold several members one after the other; anything else after a
            // member fails the next header check.
            inflateReset(&stream);
        } else if (status != Z_OK) {
            // Z_BUF_ERROR with fresh output space means the input ended inside the stream;
            // Z_DATA_ERROR is a failed check; Z_NEED_DICT and Z_MEM_ERROR end it the same way.
            return false;
        }
    }
}

// Inflates into `out` until it holds `length` bytes; then one more step with a one-byte window
// tells a stream that ends there (its trailer now checked) from a longer one.
bool InflatePrefix(z_stream& stream, std::string_view gzip, size_t length, std::string& out) {
    out.resize(length);
    InputFeed feed(gzip);
    size_t filled = 0;
    while (filled < length) {
        feed.Refill(stream);
        const size_t room = std::min(length - filled, static_cast<size_t>(UINT_MAX));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + filled);
        stream.avail_out = static_cast<uInt>(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        filled += room - stream.avail_out;
        if (status == Z_STREAM_END) {
            if (filled < length) return false;
            return true;
        }
        if (status != Z_OK) return false;
    }
    Bytef spare = 0;
    while (true) {
        feed.Refill(stream);
        stream.next_out = &spare;
        stream.avail_out = 1;
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END || stream.avail_out == 0) return true;  // checked, or longer
        if (status != Z_OK) return false;
    }
}

}  // namespace

std::optional<std::string> GzipDecompressPrefix(std::string_view gzip, size_t length) {
    z_stream stream{};
    if (inflateInit2(&stream, GZIP_WINDOW_BITS) != Z_OK) {
        Log::Error("Gzip: cannot start the decompressor (out of memory)");
        return std::nullopt;
    }
    std::string out;
    const bool complete = InflatePrefix(stream, gzip, length, out);
    inflateEnd(&stream);
    if (!complete) return std::nullopt;
    return out;
}

std::string GzipCompress(std::string_view bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, GZIP_WINDOW_BITS, MEMORY_LEVEL,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        Log::Error("Gzip: cannot start the compressor (out of memory)");
        return {};
    }
    std::string out;
    std::array<Bytef, BUFFER_BYTES> buffer;
    InputFeed feed(bytes);
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        feed.Refill(stream);
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        // Z_BUF_ERROR only says there was nothing to do this round; it is not an error.
        status = deflate(&stream, feed.Exhausted(stream) ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_ERROR) {
            Log::Error("Gzip: compressor state broken");
            out.clear();
            break;
        }
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
    }
    deflateEnd(&stream);
    return out;
}

std::optional<std::string> GzipDecompress(std::string_view gzip, size_t maxOutput) {
    z_stream stream{};
    if (inflateInit2(&stream, GZIP_WINDOW_BITS) != Z_OK) {
        Log::Error("Gzip: cannot start the decompressor (out of memory)");
        return std::nullopt;
    }
    std::string out;
    const bool complete = InflateAll(stream, gzip, maxOutput, out);
    inflateEnd(&stream);
    if (!complete) return std::nullopt;
    return out;
}

}  // namespace skid
