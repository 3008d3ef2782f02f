#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace skid {

// gzip streams (RFC 1952) on zlib, for HTTP bodies and cache files.

// The bytes as one gzip member: default level, no file name, modification time 0, so the same input
// always gives the same output. Empty only if zlib fails (out of memory; logged).
std::string GzipCompress(std::string_view bytes);

// The bytes of a gzip stream of one or more members, or none when the stream is truncated, fails a
// check (header, CRC-32, length), has anything but another member after a member, or would inflate
// to more than `maxOutput` bytes. Memory stays within maxOutput plus one 64 KiB buffer, so a small
// bomb cannot make it allocate gigabytes. Nothing is logged: the caller names the source.
std::optional<std::string> GzipDecompress(std::string_view gzip, size_t maxOutput);

// The first `length` bytes a gzip stream inflates to, for containers that name their payload's
// length: none when the stream yields fewer bytes or breaks before them. No more than `length`
// bytes are inflated; a stream that ends right after them must also pass its trailer checks, while
// a longer one is cut there unread.
std::optional<std::string> GzipDecompressPrefix(std::string_view gzip, size_t length);

}  // namespace skid
