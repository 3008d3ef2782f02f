#pragma once

#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/RequestRecord.h"

namespace QNBackend {

// The request log: one JSON object per line and request, appended and flushed as each answer goes
// out: time, environment, method, path, player, signature (valid, invalid or absent), code, fault,
// ms, and the mutation indexes applied, refused and skipped. Keys and signatures never appear.
class RequestLog {
public:
    // None (logged) when the file cannot be opened for appending.
    static std::unique_ptr<RequestLog> Open(const std::filesystem::path& file);
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    void Write(const RequestRecord& record, int64_t timeMs);
    // The last lines written (at most RECENT_LINES), oldest first, without their line ends.
    std::vector<std::string> Recent(size_t count);

    static constexpr size_t RECENT_LINES = 1000;

    static std::string Line(const RequestRecord& record, int64_t timeMs);

private:
    explicit RequestLog(std::FILE* file) : m_file(file) {}

    std::mutex m_mutex;
    std::FILE* m_file;
    std::deque<std::string> m_recent;
};

}  // namespace QNBackend
