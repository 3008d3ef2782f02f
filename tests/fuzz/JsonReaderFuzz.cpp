// The JSON reader takes every server answer, settings document and save entry, so besides never
// crashing (the sanitizers watch that) it must agree with the writer: what it reads, the writer
// writes; the writer's text reads back as the same document; and once through, that text is settled
// (writing what was read back from it gives it again). A rejected input names its byte offset.
#include "RoundTripCheck.h"

#include "core/json/JsonSerializer.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using QNCore::JsonSerializer;

constexpr std::string_view OFFSET_MARK = " at offset ";

// The error ends in " at offset N" with N inside the text or just past its end.
bool NamesAnOffsetInside(const std::string& error, size_t textSize) {
    const size_t mark = error.rfind(OFFSET_MARK);
    if (mark == std::string::npos) return false;
    const char* first = error.data() + mark + OFFSET_MARK.size();
    const char* last = error.data() + error.size();
    size_t offset = 0;
    const auto [end, problem] = std::from_chars(first, last, offset);
    return problem == std::errc() && end == last && offset <= textSize;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto read = JsonSerializer::JsonDecode(text, &error);
    if (!read) {
        if (!NamesAnOffsetInside(error, size)) __builtin_trap();
        return 0;
    }

    const auto written = JsonSerializer::JsonEncode(*read);
    if (!written) __builtin_trap();
    const auto readBack = JsonSerializer::JsonDecode(*written);
    if (!readBack || !skid::fuzz::ReadsBackAsWritten(*read, *readBack)) __builtin_trap();

    const auto settled = JsonSerializer::JsonEncode(*readBack);
    if (!settled) __builtin_trap();
    const auto again = JsonSerializer::JsonDecode(*settled);
    if (!again || JsonSerializer::JsonEncode(*again) != settled) __builtin_trap();
    return 0;
}
