/*
 * Builds the shared stderr logger on first use and lets captures attach a second, in-memory sink
 * to it for as long as they live.
 */
#include "platform/log/Log.h"

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>

namespace skid {

namespace {
// Once a capture holds this many lines, each new one pushes out the oldest.
constexpr size_t CAPTURE_LINES = 4096;
}

spdlog::logger& Log::Logger() {
    // Created on first use and never destroyed, so logging from static destructors stays safe.
    static spdlog::logger* s_logger = [] {
        auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        auto* logger = new spdlog::logger("skidline", std::move(sink));
        logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        logger->set_level(spdlog::level::info);
        return logger;
    }();
    return *s_logger;
}

void Log::SetLevel(const std::string& level) {
    // A name spdlog does not know becomes "off", which silences the log.
    Logger().set_level(spdlog::level::from_str(level));
}

LogCapture::LogCapture() : m_sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(CAPTURE_LINES)) {
    m_sink->set_pattern("[%l] %v");
    Log::Logger().sinks().push_back(m_sink);
}

LogCapture::~LogCapture() {
    auto& sinks = Log::Logger().sinks();
    // Removes this capture's own sink by pointer, so stderr and other captures stay attached.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), m_sink), sinks.end());
}

std::vector<std::string> LogCapture::Lines() const {
    // The cast holds because the constructor stores a ring buffer sink here.
    return std::static_pointer_cast<spdlog::sinks::ringbuffer_sink_mt>(m_sink)->last_formatted();
}

bool LogCapture::Contains(const std::string& text) const {
    for (const auto& line : Lines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace skid
