/*
 * Decodes and encodes UTF-8 one code point at a time. Reading asks DescribeLead for the sequence
 * length and the allowed second byte, then checks and adds the following bytes one by one. Writing
 * picks the shortest form for the value and does no checking of its own.
 */
#include "core/json/JsonUtf8.h"

namespace QNCore {

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The sequence length a lead byte announces and the range its second byte must fall in; the
// narrowed ranges after E0, ED, F0 and F4 exclude overlong forms, surrogates and values above
// U+10FFFF. Length 0 marks a byte that never starts a sequence.
struct LeadByte {
    int length;
    unsigned char secondMin;
    unsigned char secondMax;
};

// E0 and ED are tested before the wider E1 to EF range, which would otherwise give ED the full
// second-byte range and let surrogates through.
LeadByte DescribeLead(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

char32_t ReadUtf8CodePoint(std::string_view text, size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    ++pos;
    if (lead < 0x80) return lead;
    const LeadByte form = DescribeLead(lead);
    if (form.length == 0) return REPLACEMENT_CHARACTER;

    // Keeps the payload bits of the lead byte: the mask is 0x1F for length 2, 0x0F for 3 and 0x07
    // for 4.
    char32_t codePoint = lead & (0x7F >> form.length);
    for (int i = 1; i < form.length; ++i) {
        if (pos >= text.size()) return REPLACEMENT_CHARACTER;
        const auto byte = static_cast<unsigned char>(text[pos]);
        const bool fits = i == 1 ? byte >= form.secondMin && byte <= form.secondMax : IsContinuation(byte);
        // pos stays on the byte that did not fit, so the next call reads it as a lead: E2 41 gives
        // U+FFFD, then "A".
        if (!fits) return REPLACEMENT_CHARACTER;
        // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
        codePoint = (codePoint << 6) | (byte & 0x3F);
        ++pos;
    }
    return codePoint;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        // U+00E9 becomes C3 A9.
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

}  // namespace QNCore
