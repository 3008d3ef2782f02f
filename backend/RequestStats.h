#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace QNBackend {

// Requests per minute of the last hour, per environment, for the operator's overview: how many,
// their 99th-percentile time and the count of each code that is not a success. Latencies go into
// a log-scale histogram (10% wide buckets), so the percentile is within a tenth of the truth and
// the memory is fixed whatever the load.
class RequestStats {
public:
    struct Minute {
        int64_t startMs = 0;  // the minute's start, ms since 1970 UTC
        int64_t requests = 0;
        double p99Ms = 0;
        std::map<int, int64_t> errorCodes;
    };

    void Add(const std::string& environment, int code, double milliseconds, int64_t nowMs);
    // The 60 minutes up to and including the current one, oldest first (empty minutes included).
    std::vector<Minute> LastHour(const std::string& environment, int64_t nowMs) const;

    static bool IsSuccess(int code);

    static constexpr int MINUTES = 60;
    static constexpr int BUCKETS = 200;

private:
    struct Bucket {
        int64_t minute = -1;  // minutes since 1970; -1: unused
        int64_t requests = 0;
        std::array<int64_t, BUCKETS> histogram{};
        std::map<int, int64_t> errorCodes;
    };
    using Ring = std::array<Bucket, MINUTES>;

    static int BucketOf(double milliseconds);
    static double UpperEdge(int bucket);

    mutable std::mutex m_mutex;
    std::map<std::string, Ring> m_rings;
};

}  // namespace QNBackend
