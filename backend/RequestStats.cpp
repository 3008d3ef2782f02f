/*
 * Counts requests per environment in a ring of one-minute slots and reads the ring back as an
 * hour's series. Add picks the slot by minute modulo 60 and resets it when it holds a different
 * minute. LastHour clears nothing: it compares each slot's stored minute with the one it wants and
 * reports a mismatch as an empty minute. Both work on the rings under the one mutex.
 */
#include "backend/RequestStats.h"

#include <algorithm>
#include <cmath>

namespace QNBackend {

namespace {

constexpr int64_t MINUTE_MS = 60000;
constexpr double SMALLEST_MS = 0.01;  // the first bucket's upper edge
constexpr double GROWTH = 1.1;        // each bucket 10% wider than the one before

}  // namespace

bool RequestStats::IsSuccess(int code) {
    return code == 200 || code == 201 || code == 203 || code == 205;
}

int RequestStats::BucketOf(double milliseconds) {
    // The negated comparison also sends NaN to bucket 0, before the logarithm and the cast.
    if (!(milliseconds > SMALLEST_MS)) return 0;
    // Rounding up makes a bucket's number match its upper edge: 1 ms is 100 times the smallest,
    // log 100 / log 1.1 is about 48.3, so it lands in bucket 49, whose edge is about 1.07 ms.
    const int bucket = static_cast<int>(std::ceil(std::log(milliseconds / SMALLEST_MS) / std::log(GROWTH)));
    return std::clamp(bucket, 0, BUCKETS - 1);
}

double RequestStats::UpperEdge(int bucket) {
    return SMALLEST_MS * std::pow(GROWTH, bucket);
}

void RequestStats::Add(const std::string& environment, int code, double milliseconds, int64_t nowMs) {
    const int64_t minute = nowMs / MINUTE_MS;
    std::lock_guard lock(m_mutex);
    Bucket& bucket = m_rings[environment][static_cast<size_t>(minute % MINUTES)];
    // Minutes 5 and 65 share slot 5, so the old counts must go before the new minute adds to them.
    if (bucket.minute != minute) bucket = Bucket{minute, 0, {}, {}};
    ++bucket.requests;
    ++bucket.histogram[static_cast<size_t>(BucketOf(milliseconds))];
    if (!IsSuccess(code)) ++bucket.errorCodes[code];
}

std::vector<RequestStats::Minute> RequestStats::LastHour(const std::string& environment,
                                                         int64_t nowMs) const {
    const int64_t current = nowMs / MINUTE_MS;
    std::vector<Minute> minutes;
    std::lock_guard lock(m_mutex);
    auto ring = m_rings.find(environment);
    for (int64_t minute = current - MINUTES + 1; minute <= current; ++minute) {
        Minute out;
        out.startMs = minute * MINUTE_MS;
        if (ring != m_rings.end()) {
            const Bucket& bucket = ring->second[static_cast<size_t>(minute % MINUTES)];
            if (bucket.minute == minute && bucket.requests > 0) {
                out.requests = bucket.requests;
                out.errorCodes = bucket.errorCodes;
                // The smallest time that 99% of the minute's requests took at most.
                const auto needed =
                    static_cast<int64_t>(std::ceil(0.99 * static_cast<double>(bucket.requests)));
                // For 50 requests 49.5 rounds up to 50, so the slowest one decides; the result is
                // its bucket's upper edge, not a measured time.
                int64_t seen = 0;
                for (int i = 0; i < BUCKETS; ++i) {
                    seen += bucket.histogram[static_cast<size_t>(i)];
                    if (seen >= needed) {
                        out.p99Ms = UpperEdge(i);
                        break;
                    }
                }
            }
        }
        minutes.push_back(std::move(out));
    }
    return minutes;
}

}  // namespace QNBackend
