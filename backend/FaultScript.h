#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json/JsonValue.h"

namespace QNBackend {

// What a fault does to one request.
enum class FaultKind {
    CODE,  // answers the rule's code in the envelope (202, 421, 423, 426, 428, 503, 401, 404, 0), unapplied
    NO_CODE,        // answers a status without "code", unapplied
    EMPTY_SUCCESS,  // answers 200 with no hits and no creation key, unapplied
    OUTER_MESSAGE,  // answers the outer form {"status", "message"} with the rule's code, unapplied
    NOT_JSON,       // answers a body that is not JSON, unapplied
    CUT_BEFORE,     // drops the connection without applying
    CUT_AFTER,      // applies and commits, then drops the connection
    HANG,           // holds the connection for the rule's ms (or until the server stops), then drops it
    DELAY,          // waits the rule's ms, then answers normally
    FREEZE,         // answers normally with "extra_data" {"freeze_requests": true}
    CLOCK_SKEW,     // answers normally with "time" moved by the rule's ms
};

struct Fault {
    std::string name;  // for the request log: the rule's "name", or its kind and position
    FaultKind kind = FaultKind::CODE;
    int code = 0;
    int64_t milliseconds = 0;
};

struct FaultRule {
    std::string environment;
    std::string method;
    std::string path;
    std::string player;
    int64_t remaining = -1;  // uses left; -1: unlimited
    Fault fault;
};

// A list of rules, tried in order; the first that matches a request (environment, method, path and
// player, each only when the rule names it; a path ending in "*" matches by prefix) and has uses
// left answers it. The script is JSON:
//
//   {"rules": [{"environment": "live", "method": "POST", "path": "/live/partial-online-data",
//               "player": "<id>", "count": 1, "fault": "cut_after"},
//              {"fault": "code", "code": 503, "path": "/test/*"}]}
//
// "count" is how many requests the rule answers (absent: every one). Faults: "code" (with "code"),
// "no_code", "empty_success", "outer_message" (with "code", default 500), "not_json", "cut_before",
// "cut_after", "hang" (with "ms", 0 or absent: until the server stops), "delay" (with "ms"),
// "freeze", "clock_skew" (with "ms", may be negative). Unknown members are refused, so a typing
// error cannot leave a rule that never fires.
class FaultScript {
public:
    // An empty script (no rules) when text is "{}"; none with the reason for a bad one.
    static std::optional<std::vector<FaultRule>> Parse(const std::string& text, std::string* error);

    FaultScript() = default;
    // False (and the old rules kept) for a bad script.
    bool Replace(const std::string& text, std::string* error);
    bool Load(const std::filesystem::path& file, std::string* error);

    std::optional<Fault> Match(const std::string& environment, const std::string& method,
                               const std::string& path, const std::string& player);

    // The rules with the uses they have left, as JSON text (for the operator).
    std::string Describe();

private:
    std::mutex m_mutex;
    std::vector<FaultRule> m_rules;
};

}  // namespace QNBackend
