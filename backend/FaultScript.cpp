/*
 * Turns the text of a fault script into checked rules and picks the fault, if any, that a request
 * meets. Load hands a file's text to Replace, which has Parse check the whole list before it takes
 * the place of the old one, so a request sees either the old rules or the new ones, not a mixture.
 * Match walks that list under the same mutex and uses up counted rules as it goes, and Describe
 * reports what is left. Errors are written through the pointer without a null check, so callers
 * must pass a real string.
 */
#include "backend/FaultScript.h"

#include <fstream>
#include <sstream>

#include "core/json/JsonSerializer.h"

namespace QNBackend {

namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;

constexpr size_t MAX_SCRIPT_BYTES = size_t{1} << 20;
constexpr size_t MAX_RULES = 1000;
// milliseconds: the longest hang, delay or skew a rule may ask for (a day).
constexpr int64_t MAX_MILLISECONDS = 86400000;

struct KindName {
    const char* name;
    FaultKind kind;
};
// Read in both directions: ParseRule goes from text to kind, NameOf from kind to text. A new
// FaultKind needs a row here, or no script can ask for it.
constexpr KindName KIND_NAMES[] = {
    {"code", FaultKind::CODE},
    {"no_code", FaultKind::NO_CODE},
    {"empty_success", FaultKind::EMPTY_SUCCESS},
    {"outer_message", FaultKind::OUTER_MESSAGE},
    {"not_json", FaultKind::NOT_JSON},
    {"cut_before", FaultKind::CUT_BEFORE},
    {"cut_after", FaultKind::CUT_AFTER},
    {"hang", FaultKind::HANG},
    {"delay", FaultKind::DELAY},
    {"freeze", FaultKind::FREEZE},
    {"clock_skew", FaultKind::CLOCK_SKEW},
};
constexpr const char* RULE_MEMBERS[] = {"name",  "environment", "method", "path", "player",
                                        "count", "fault",       "code",   "ms"};

const char* NameOf(FaultKind kind) {
    for (const auto& entry : KIND_NAMES)
        if (entry.kind == kind) return entry.name;
    return "?";
}

// An absent member counts as success and leaves out untouched, so the empty default stands and
// Match does not test that condition. A member of another type, such as "path": 5, is refused.
bool OptionalText(const JsonValue& rule, const char* key, std::string& out, std::string* error) {
    const JsonValue* value = rule.Find(key);
    if (!value) return true;
    if (!value->IsString()) {
        *error = std::string("\"") + key + "\" must be a text";
        return false;
    }
    out = *value->GetString();
    return true;
}

std::optional<FaultRule> ParseRule(const JsonValue& value, size_t position, std::string* error) {
    if (!value.IsTable()) {
        *error = "a rule is not an object";
        return std::nullopt;
    }
    for (const auto& [key, member] : *value.GetTable()) {
        bool known = false;
        for (const char* allowed : RULE_MEMBERS) known = known || key == allowed;
        if (!known) {
            *error = "unknown member \"" + key + "\"";
            return std::nullopt;
        }
    }
    FaultRule rule;
    std::string kind;
    if (!OptionalText(value, "environment", rule.environment, error) ||
        !OptionalText(value, "method", rule.method, error) ||
        !OptionalText(value, "path", rule.path, error) ||
        !OptionalText(value, "player", rule.player, error) || !OptionalText(value, "fault", kind, error) ||
        !OptionalText(value, "name", rule.fault.name, error))
        return std::nullopt;
    // A rule without "fault" arrives here with an empty kind, which equals no row, so it is
    // refused like a misspelt one.
    bool found = false;
    for (const auto& entry : KIND_NAMES)
        if (kind == entry.name) {
            rule.fault.kind = entry.kind;
            found = true;
        }
    if (!found) {
        *error = "unknown fault \"" + kind + "\"";
        return std::nullopt;
    }
    // The position is zero-based, so an unnamed "hang" in third place becomes "hang#3" in the log.
    if (rule.fault.name.empty()) rule.fault.name = kind + "#" + std::to_string(position + 1);
    const JsonValue* count = value.Find("count");
    // Zero is refused because Match reads a remaining count of 0 as used up: such a rule could
    // never fire.
    if (count && (!count->IsInteger() || count->AsInt64() < 1)) {
        *error = "\"count\" must be a whole number from 1";
        return std::nullopt;
    }
    rule.remaining = count ? count->AsInt64() : -1;
    const JsonValue* code = value.Find("code");
    // Only the "code" fault must bring a status. The type test comes before the range tests, so
    // AsInt is read only from a value that is an int.
    if ((code && (!code->IsInt() || code->AsInt() < 0 || code->AsInt() > 599)) ||
        (!code && rule.fault.kind == FaultKind::CODE)) {
        *error = "\"code\" must be a status from 0 to 599";
        return std::nullopt;
    }
    // Without "code", an outer message gets 500 and the other kinds get 200; the "code" kind
    // cannot get here without one.
    rule.fault.code = code ? code->AsInt() : (rule.fault.kind == FaultKind::OUTER_MESSAGE ? 500 : 200);
    const JsonValue* ms = value.Find("ms");
    // A day is allowed either way for a clock skew, so -60000 passes there, while the same value
    // on a delay is refused.
    if (ms && (!ms->IsInteger() || ms->AsInt64() > MAX_MILLISECONDS || ms->AsInt64() < -MAX_MILLISECONDS ||
               (ms->AsInt64() < 0 && rule.fault.kind != FaultKind::CLOCK_SKEW))) {
        *error = "\"ms\" must be a whole number of at most a day (negative only for a clock skew)";
        return std::nullopt;
    }
    rule.fault.milliseconds = ms ? ms->AsInt64() : 0;
    return rule;
}

// An empty pattern matches every path. A star counts only as the last character: "/live/partial-*"
// compares the first 14 characters, so "/live/partial-online-data" matches and the 13 characters
// of "/live/partial" do not.
bool PathMatches(const std::string& pattern, const std::string& path) {
    if (pattern.empty()) return true;
    if (pattern.back() == '*')
        return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == path;
}

}  // namespace

std::optional<std::vector<FaultRule>> FaultScript::Parse(const std::string& text, std::string* error) {
    std::string reason;
    auto script = QNCore::JsonSerializer::JsonDecode(text, &reason);
    if (!script || !script->IsTable()) {
        *error = script ? "the fault script is not an object" : "the fault script is not JSON: " + reason;
        return std::nullopt;
    }
    for (const auto& [key, member] : *script->GetTable())
        if (key != "rules") {
            *error = "unknown member \"" + key + "\"";
            return std::nullopt;
        }
    std::vector<FaultRule> rules;
    const JsonValue& list = (*script)["rules"];
    // A missing "rules" reads as null and is let through; the loop below then has nothing to parse
    // and the result is an empty list.
    if (!list.IsNull() && (!list.IsList() || list.Size() > MAX_RULES)) {
        *error = "\"rules\" must be a list of at most 1000 rules";
        return std::nullopt;
    }
    for (size_t i = 0; i < list.Size(); ++i) {
        auto rule = ParseRule(list[i], i, error);
        // ParseRule knows only the reason, so the place is put in front here, counted from 1: the
        // first rule's error starts with "rule 1: ".
        if (!rule) {
            *error = "rule " + std::to_string(i + 1) + ": " + *error;
            return std::nullopt;
        }
        rules.push_back(std::move(*rule));
    }
    return rules;
}

bool FaultScript::Replace(const std::string& text, std::string* error) {
    // Parsing happens before the lock is taken, so a long or bad script neither holds up Match nor
    // touches the rules in use. New rules start with their full counts.
    auto rules = Parse(text, error);
    if (!rules) return false;
    std::lock_guard lock(m_mutex);
    m_rules = std::move(*rules);
    return true;
}

bool FaultScript::Load(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = file.string() + ": cannot be read";
        return false;
    }
    // One byte more than the limit is asked for, which tells a file of exactly the limit
    // (accepted) from a larger one without reading the rest of it.
    std::string text(MAX_SCRIPT_BYTES + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > MAX_SCRIPT_BYTES) {
        *error = file.string() + ": larger than the limit";
        return false;
    }
    if (Replace(text, error)) return true;
    *error = file.string() + ": " + *error;
    return false;
}

std::optional<Fault> FaultScript::Match(const std::string& environment, const std::string& method,
                                        const std::string& path, const std::string& player) {
    // Held from the search to the decrement, so two requests at once cannot both take a rule's
    // last use.
    std::lock_guard lock(m_mutex);
    for (FaultRule& rule : m_rules) {
        if (rule.remaining == 0) continue;
        if (!rule.environment.empty() && rule.environment != environment) continue;
        if (!rule.method.empty() && rule.method != method) continue;
        if (!rule.player.empty() && rule.player != player) continue;
        if (!PathMatches(rule.path, path)) continue;
        // A use is spent only once every condition has held. Unlimited rules stay at -1, and a
        // rule that reaches 0 is passed over, which lets later rules answer.
        if (rule.remaining > 0) --rule.remaining;
        return rule.fault;
    }
    return std::nullopt;
}

std::string FaultScript::Describe() {
    std::lock_guard lock(m_mutex);
    // Reports the live "remaining" instead of the original "count". Parse does not know that
    // member, so this text is a report and not a script to load again.
    JsonList rules;
    for (const FaultRule& rule : m_rules) {
        rules.emplace_back(JsonTable{{"name", rule.fault.name},
                                     {"fault", NameOf(rule.fault.kind)},
                                     {"environment", rule.environment},
                                     {"method", rule.method},
                                     {"path", rule.path},
                                     {"player", rule.player},
                                     {"code", rule.fault.code},
                                     {"ms", rule.fault.milliseconds},
                                     {"remaining", rule.remaining}});
    }
    return QNCore::JsonSerializer::JsonEncode(JsonTable{{"rules", std::move(rules)}}).value_or("{}");
}

}  // namespace QNBackend
