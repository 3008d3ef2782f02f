#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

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

    static std::string Line(const RequestRecord& record, int64_t timeMs);

private:
    explicit RequestLog(std::FILE* file) : m_file(file) {}

    std::mutex m_mutex;
    std::FILE* m_file;
};

}  // namespace QNBackend
