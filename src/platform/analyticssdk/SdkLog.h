#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace skid {

class Files;

// A value an analytics SDK takes: text, whole number, number, flag or nothing.
using SdkValue = std::variant<std::nullptr_t, std::string, int64_t, double, bool>;
using SdkFields = std::vector<std::pair<std::string, SdkValue>>;

// What an SDK stand-in received, one JSON object per line in "sdk_<name>.jsonl" in the data
// directory: "seq" (from 1 in this run), "time" (engine seconds), "call", then the call's fields.
// It writes flat objects only (a field may hold one more flat object), so it needs no codec. A log
// that cannot be written says so once and the game goes on.
class SdkLog {
public:
    SdkLog(const Files* files, std::string sdkName);

    static std::string FileName(std::string_view sdkName);
    void Write(std::string_view call, const SdkFields& fields, const SdkFields* nested = nullptr,
               std::string_view nestedName = {});
    // Scripted fault: every write fails as if the disk refused it.
    void SetUnwritable(bool unwritable) { m_unwritable = unwritable; }
    int64_t LinesWritten() const { return m_sequence; }

    static void AppendQuoted(std::string& out, std::string_view text);
    static void AppendValue(std::string& out, const SdkValue& value);

private:
    const Files* m_files;
    std::string m_name;
    int64_t m_sequence = 0;
    bool m_unwritable = false;
    bool m_reportedFailure = false;
};

}  // namespace skid
