/*
 * Turns each request's record into one line of JSON, appends it to a file and keeps the newest
 * lines in memory. Open makes the instances, so each holds an open stream until the destructor
 * closes it. Write formats the line before it takes the mutex, then adds it to the file and the
 * queue under that lock, so both keep the same order. Recent reads only the queue and so never
 * returns lines from an earlier run.
 */
#include "backend/RequestLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>

#include "core/json/JsonSerializer.h"
#include "platform/log/Log.h"

namespace QNBackend {

namespace {

using QNCore::JsonList;
using QNCore::JsonTable;

JsonList Indexes(const std::vector<int64_t>& indexes) {
    JsonList list;
    for (int64_t index : indexes) list.emplace_back(index);
    return list;
}

const char* SignatureText(RequestRecord::Signature signature) {
    switch (signature) {
        case RequestRecord::Signature::VALID:
            return "valid";
        case RequestRecord::Signature::INVALID:
            return "invalid";
        case RequestRecord::Signature::ABSENT:
            break;
    }
    return "absent";
}

}  // namespace

std::unique_ptr<RequestLog> RequestLog::Open(const std::filesystem::path& file) {
    // O_APPEND puts each write at the file's current end. Mode 0600 applies only when the file is
    // created here; an existing one keeps its mode.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    std::FILE* stream = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (!stream) {
        // When fdopen fails no stream owns the descriptor, so it must be closed by hand.
        if (fd >= 0) ::close(fd);
        skid::Log::Error("backend: cannot open the request log {}", file.string());
        return nullptr;
    }
    return std::unique_ptr<RequestLog>(new RequestLog(stream));
}

RequestLog::~RequestLog() {
    std::fclose(m_file);
}

std::string RequestLog::Line(const RequestRecord& record, int64_t timeMs) {
    // "ms" keeps three decimals: 1.23456 is scaled to 1234.56, rounded to 1235 and stored as
    // 1.235.
    const JsonTable line{{"time", timeMs},
                         {"environment", record.environment},
                         {"method", record.method},
                         {"path", record.path},
                         {"player", record.player},
                         {"signature", SignatureText(record.signature)},
                         {"code", record.code},
                         {"fault", record.fault},
                         {"replayed", record.replayed},
                         {"ms", std::round(record.milliseconds * 1000.0) / 1000.0},
                         {"applied", Indexes(record.applied)},
                         {"refused", Indexes(record.refused)},
                         {"skipped", Indexes(record.skipped)}};
    return QNCore::JsonSerializer::JsonEncode(line).value_or("{}");
}

void RequestLog::Write(const RequestRecord& record, int64_t timeMs) {
    std::string line = Line(record, timeMs);
    std::lock_guard lock(m_mutex);
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fputc('\n', m_file);
    std::fflush(m_file);
    m_recent.push_back(std::move(line));
    // Each call adds one line, so dropping one is enough to hold the limit.
    if (m_recent.size() > RECENT_LINES) m_recent.pop_front();
}

std::vector<std::string> RequestLog::Recent(size_t count) {
    std::lock_guard lock(m_mutex);
    // With 5 lines kept, a count of 2 starts at index 3; a count of 5 or more starts at 0.
    const size_t first = m_recent.size() > count ? m_recent.size() - count : 0;
    return std::vector<std::string>(m_recent.begin() + static_cast<std::ptrdiff_t>(first), m_recent.end());
}

}  // namespace QNBackend
