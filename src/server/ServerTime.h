#pragma once

#include <cstdint>

namespace QNServer {

// Server-adjusted time: the device's calendar time (milliseconds since 1970-01-01 UTC, from the
// engine's wall clock) plus the offset learned from the server's last answer. Until the request
// queue learns one the offset is 0, so server time is device time.
class ServerTime {
public:
    int64_t GetServerAdjustedEpochTimeMills() const;
    // Server time minus device time, in milliseconds.
    int64_t GetUTCOffset() const { return m_lastServerTimeOffset; }
    void SetUTCOffset(int64_t offset) { m_lastServerTimeOffset = offset; }

private:
    int64_t m_lastServerTimeOffset = 0;
};

}  // namespace QNServer
