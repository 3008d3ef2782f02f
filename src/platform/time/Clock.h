#pragma once

#include <chrono>
#include <cstdint>

namespace skid {

// A monotonic clock in seconds, for frame lengths. The window reads the real one; headless runs and
// tests use the manual one and decide every frame's length themselves.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double Seconds() const = 0;
};

class SystemClock final : public Clock {
public:
    double Seconds() const override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};

class ManualClock final : public Clock {
public:
    double Seconds() const override { return m_seconds; }
    void Advance(double seconds) { m_seconds += seconds; }

private:
    double m_seconds = 0.0;
};

// Calendar time: milliseconds since 1970-01-01 00:00 UTC. Injectable so tests and seeded headless
// runs control epoch time the way they control frame time.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual int64_t NowMilliseconds() const = 0;
};

class SystemWallClock final : public WallClock {
public:
    int64_t NowMilliseconds() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

class ManualWallClock final : public WallClock {
public:
    explicit ManualWallClock(int64_t milliseconds = 0) : m_milliseconds(milliseconds) {}
    int64_t NowMilliseconds() const override { return m_milliseconds; }
    void Set(int64_t milliseconds) { m_milliseconds = milliseconds; }
    void Advance(int64_t milliseconds) { m_milliseconds += milliseconds; }

private:
    int64_t m_milliseconds;
};

}  // namespace skid
