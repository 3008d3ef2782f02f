#pragma once

#include "core/json/JsonValue.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace QNLocalisation {

// One level of a language's texts: the texts under their keys, and groups of further keys.
struct TextGroup {
    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, std::unique_ptr<TextGroup>, std::less<>> groups;
    // The keys of the lists at this level (the language keeps each list under its full key).
    std::set<std::string, std::less<>> lists;
};

// The texts of one language, as its file gives them: {"locale": id, "version": n, "text": {...}},
// where a value of "text" is a text, a list of texts (an array) or an object (a group). A text's
// key is its path of object keys joined with "."; an array is kept under its full dotted key.
class LocalisedLanguage {
public:
    // The language of a decoded file; none, with the reason in `error`, unless "locale" is a
    // non-empty string, "version" an integer and "text" an object holding only texts, lists of
    // texts and objects of the same.
    static std::optional<LocalisedLanguage> Parse(const QNCore::JsonValue& document, std::string* error);

    const std::string& ID() const { return m_id; }
    int Version() const { return m_version; }
    const TextGroup& Strings() const { return m_strings; }
    const std::map<std::string, std::vector<std::string>, std::less<>>& Arrays() const { return m_arrays; }

    // The text under a dotted key: every segment but the last names a group, the last a text.
    // None for a missing step or a group where a text should be.
    const std::string* GetString(std::string_view key) const;
    // None when there is no array under exactly this key.
    const std::vector<std::string>* GetArray(std::string_view key) const;

    // The file's document again: at each level its texts, lists and groups, each in key order.
    QNCore::JsonValue ToJson() const;

private:
    std::string m_id;
    int m_version = 0;
    TextGroup m_strings;
    std::map<std::string, std::vector<std::string>, std::less<>> m_arrays;
};

}  // namespace QNLocalisation
