/*
 * Builds each log line as JSON text by hand and appends it to the SDK's file. Write joins the
 * fixed head, the call's fields and an optional nested object in one string, which the Append
 * helpers extend in place. The whole line goes out in a single append, and the sequence number
 * advances only if that succeeds.
 */
#include "platform/analyticssdk/SdkLog.h"

#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "platform/time/Time.h"

#include <cmath>
#include <cstdio>

namespace skid {

SdkLog::SdkLog(const Files* files, std::string sdkName) : m_files(files), m_name(std::move(sdkName)) {}

std::string SdkLog::FileName(std::string_view sdkName) {
    std::string name = "sdk_";
    name += sdkName;
    name += ".jsonl";
    return name;
}

void SdkLog::AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    // Unsigned, because a negative char would pass the c < 0x20 test; bytes from 0x80 up, as in
    // UTF-8 text, are copied unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void SdkLog::AppendValue(std::string& out, const SdkValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        AppendQuoted(out, *text);
    } else if (const auto* whole = std::get_if<int64_t>(&value)) {
        out += std::to_string(*whole);
    } else if (const auto* number = std::get_if<double>(&value)) {
        if (!std::isfinite(*number)) {
            out += "null";  // JSON has no infinities
        } else {
            char buffer[32];
            // Seventeen significant digits let a double be read back exactly; 0.1 is written as
            // 0.10000000000000001.
            std::snprintf(buffer, sizeof buffer, "%.17g", *number);
            out += buffer;
        }
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        out += *flag ? "true" : "false";
    } else {
        out += "null";
    }
}

namespace {
// Puts a comma before each field, so the output can directly follow a member already written.
void AppendFields(std::string& out, const SdkFields& fields) {
    for (const auto& [key, value] : fields) {
        out += ',';
        SdkLog::AppendQuoted(out, key);
        out += ':';
        SdkLog::AppendValue(out, value);
    }
}
}  // namespace

void SdkLog::Write(std::string_view call, const SdkFields& fields, const SdkFields* nested,
                   std::string_view nestedName) {
    // The number is provisional: after a failed write the next line uses it again, so the written
    // numbers have no gaps.
    std::string line = "{\"seq\":" + std::to_string(m_sequence + 1) + ",\"time\":";
    AppendValue(line, Time::time());
    line += ",\"call\":";
    AppendQuoted(line, call);
    AppendFields(line, fields);
    if (nested) {
        line += ',';
        AppendQuoted(line, nestedName);
        line += ":{";
        std::string inner;
        AppendFields(inner, *nested);
        // The check matters, since append throws when the start position 1 lies beyond an empty
        // string.
        if (!inner.empty()) line.append(inner, 1);  // without the leading comma
        line += '}';
    }
    line += "}\n";
    const bool written = !m_unwritable && m_files && m_files->AppendData(FileName(m_name), line);
    if (!written) {
        // Only the warning is limited to once; later calls still try to write.
        if (!m_reportedFailure)
            Log::Warn("analytics SDK {}: its log cannot be written; it goes on without one", m_name);
        m_reportedFailure = true;
        return;
    }
    ++m_sequence;
}

}  // namespace skid
