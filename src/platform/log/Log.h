#pragma once

#include <spdlog/spdlog.h>

#include <string>
#include <vector>

namespace skid {

// The engine log. Development messages only: nothing in the game depends on what is written here,
// and no key, token or password is ever passed to it.
class Log {
public:
    template <typename... Args>
    static void Debug(spdlog::format_string_t<Args...> format, Args&&... args) {
        Logger().debug(format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    static void Info(spdlog::format_string_t<Args...> format, Args&&... args) {
        Logger().info(format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    static void Warn(spdlog::format_string_t<Args...> format, Args&&... args) {
        Logger().warn(format, std::forward<Args>(args)...);
    }
    template <typename... Args>
    static void Error(spdlog::format_string_t<Args...> format, Args&&... args) {
        Logger().error(format, std::forward<Args>(args)...);
    }

    // Messages below this level are dropped ("debug", "info", "warn", "error", "off").
    static void SetLevel(const std::string& level);

    static spdlog::logger& Logger();
};

// Collects the log lines written while it lives, for tests that check a failure was reported.
// Lines still go to the normal sink as well.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const;
    // True when some captured line contains the text.
    bool Contains(const std::string& text) const;

private:
    std::shared_ptr<spdlog::sinks::sink> m_sink;
};

}  // namespace skid
