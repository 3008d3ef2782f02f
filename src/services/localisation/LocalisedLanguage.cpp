/*
 * Turns a decoded JSON document into a language with an id, a version and texts, answers lookups
 * by dotted key, and builds the document again. Parse checks the outer fields and lets ParseGroup
 * fill two stores: a tree of TextGroup levels for texts, and one flat map of lists under their
 * full keys. GetString walks the tree, GetArray looks in the flat map, and ToJson joins both again
 * through WriteGroup.
 */
#include "services/localisation/LocalisedLanguage.h"

#include <limits>

namespace QNLocalisation {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;

namespace {

constexpr const char* KEY_LOCALE = "locale";
constexpr const char* KEY_VERSION = "version";
constexpr const char* KEY_TEXT = "text";

// The top level has an empty path, so its keys get no leading dot: "Tips" stays "Tips", while
// "Cheers" in "Results" becomes "Results.Cheers".
std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
}

// Calls itself for each nested group and stops at the first value of a wrong kind. By then into
// and arrays may be partly filled, so the caller must discard them on false, as Parse does.
bool ParseGroup(const JsonTable& table, const std::string& path, TextGroup& into,
                std::map<std::string, std::vector<std::string>, std::less<>>& arrays, std::string* error) {
    for (const auto& [key, value] : table) {
        const std::string fullKey = Join(path, key);
        if (const std::string* text = value.GetString()) {
            into.texts[key] = *text;
        } else if (const JsonList* list = value.GetList()) {
            std::vector<std::string> items;
            items.reserve(list->size());
            for (const JsonValue& item : *list) {
                if (!item.IsString()) {
                    if (error) *error = "the array \"" + fullKey + "\" holds something other than texts";
                    return false;
                }
                items.push_back(*item.GetString());
            }
            arrays[fullKey] = std::move(items);
            // The items are stored under the full key, so the level notes the list's own name
            // here. WriteGroup needs it to put the list back in its place.
            into.lists.insert(key);
        } else if (const JsonTable* group = value.GetTable()) {
            auto level = std::make_unique<TextGroup>();
            if (!ParseGroup(*group, fullKey, *level, arrays, error)) return false;
            into.groups[key] = std::move(level);
        } else {
            if (error) *error = "\"" + fullKey + "\" is neither a text, a list of texts nor a group";
            return false;
        }
    }
    return true;
}

// The group as its file gave it: each list goes back to the level it came from, so a list whose
// key has a dot in it, or sits beside a text named like its first part, reads back the same.
void WriteGroup(const TextGroup& group, const std::string& path,
                const std::map<std::string, std::vector<std::string>, std::less<>>& arrays, JsonTable& into) {
    for (const auto& [key, text] : group.texts) into.Set(key, JsonValue(text));
    for (const std::string& key : group.lists) {
        const auto found = arrays.find(Join(path, key));
        if (found == arrays.end()) continue;
        into.Set(key, JsonValue(JsonList(found->second.begin(), found->second.end())));
    }
    for (const auto& [key, level] : group.groups) {
        JsonTable table;
        WriteGroup(*level, Join(path, key), arrays, table);
        into.Set(key, JsonValue(std::move(table)));
    }
}

}  // namespace

// On failure the reason goes to error, which may be null. Whether the id fits the file name is
// left to the caller.
std::optional<LocalisedLanguage> LocalisedLanguage::Parse(const JsonValue& document, std::string* error) {
    auto fail = [&](const std::string& reason) -> std::optional<LocalisedLanguage> {
        if (error) *error = reason;
        return std::nullopt;
    };
    if (!document.IsTable()) return fail("the file is not a JSON object");
    const JsonValue* locale = document.Find(KEY_LOCALE);
    if (!locale || !locale->IsString() || locale->GetString()->empty())
        return fail("\"locale\" is missing or not a text");
    const JsonValue* version = document.Find(KEY_VERSION);
    // The range is checked before the cast to int below: 2147483648 is refused instead of turning
    // into another number.
    if (!version || !version->IsInteger() || version->AsInt64() < std::numeric_limits<int>::min() ||
        version->AsInt64() > std::numeric_limits<int>::max())
        return fail("\"version\" is missing or not a whole number");
    const JsonValue* text = document.Find(KEY_TEXT);
    if (!text || !text->IsTable()) return fail("\"text\" is missing or not an object");

    LocalisedLanguage language;
    language.m_id = *locale->GetString();
    language.m_version = static_cast<int>(version->AsInt64());
    if (!ParseGroup(*text->GetTable(), "", language.m_strings, language.m_arrays, error)) return std::nullopt;
    return language;
}

const std::string* LocalisedLanguage::GetString(std::string_view key) const {
    const TextGroup* group = &m_strings;
    size_t start = 0;
    // For "Feedback.Email.Body" the dots at 8 and 14 lead into the groups "Feedback" and "Email",
    // and the rest from 15, "Body", is looked up as a text. A missing group ends the walk with
    // null.
    for (size_t dot = key.find('.'); dot != std::string_view::npos; dot = key.find('.', start)) {
        auto next = group->groups.find(key.substr(start, dot - start));
        if (next == group->groups.end()) return nullptr;
        group = next->second.get();
        start = dot + 1;
    }
    // After a trailing dot, start equals the length of the key. That is still a valid position for
    // substr and gives an empty name.
    auto found = group->texts.find(key.substr(start));
    return found == group->texts.end() ? nullptr : &found->second;
}

const std::vector<std::string>* LocalisedLanguage::GetArray(std::string_view key) const {
    // The whole key is matched at once, so a dot inside a name and a dot between groups count the
    // same. An empty list is found and is not null.
    auto found = m_arrays.find(key);
    return found == m_arrays.end() ? nullptr : &found->second;
}

// Writes the three fields that Parse requires, so a saved language can be read again.
JsonValue LocalisedLanguage::ToJson() const {
    JsonTable text;
    WriteGroup(m_strings, "", m_arrays, text);
    JsonTable document;
    document.Set(KEY_LOCALE, JsonValue(m_id));
    document.Set(KEY_VERSION, JsonValue(m_version));
    document.Set(KEY_TEXT, JsonValue(std::move(text)));
    return JsonValue(std::move(document));
}

}  // namespace QNLocalisation
