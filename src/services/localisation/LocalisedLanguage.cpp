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

std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
}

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

void WriteGroup(const TextGroup& group, JsonTable& into) {
    for (const auto& [key, text] : group.texts) into.Set(key, JsonValue(text));
    for (const auto& [key, level] : group.groups) {
        JsonTable table;
        WriteGroup(*level, table);
        into.Set(key, JsonValue(std::move(table)));
    }
}

// The table that the dotted key's last segment belongs in, made as needed; none where a text
// stands in the way.
JsonTable* TableForKey(JsonTable& root, std::string_view key, std::string& lastSegment) {
    JsonTable* table = &root;
    size_t start = 0;
    for (size_t dot = key.find('.'); dot != std::string_view::npos; dot = key.find('.', start)) {
        const std::string segment(key.substr(start, dot - start));
        JsonValue* next = table->Find(segment);
        if (!next) next = &table->Set(segment, JsonValue(JsonTable()));
        table = next->GetTable();
        if (!table) return nullptr;
        start = dot + 1;
    }
    lastSegment = std::string(key.substr(start));
    return table;
}

}  // namespace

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
    for (size_t dot = key.find('.'); dot != std::string_view::npos; dot = key.find('.', start)) {
        auto next = group->groups.find(key.substr(start, dot - start));
        if (next == group->groups.end()) return nullptr;
        group = next->second.get();
        start = dot + 1;
    }
    auto found = group->texts.find(key.substr(start));
    return found == group->texts.end() ? nullptr : &found->second;
}

const std::vector<std::string>* LocalisedLanguage::GetArray(std::string_view key) const {
    auto found = m_arrays.find(key);
    return found == m_arrays.end() ? nullptr : &found->second;
}

JsonValue LocalisedLanguage::ToJson() const {
    JsonTable text;
    WriteGroup(m_strings, text);
    for (const auto& [key, items] : m_arrays) {
        std::string last;
        JsonTable* table = TableForKey(text, key, last);
        if (!table) continue;
        JsonList list(items.begin(), items.end());
        table->Set(last, JsonValue(std::move(list)));
    }
    JsonTable document;
    document.Set(KEY_LOCALE, JsonValue(m_id));
    document.Set(KEY_VERSION, JsonValue(m_version));
    document.Set(KEY_TEXT, JsonValue(std::move(text)));
    return JsonValue(std::move(document));
}

}  // namespace QNLocalisation
