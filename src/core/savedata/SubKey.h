#pragma once

#include <string>
#include <string_view>

namespace QNCore::SaveData {

// The per-item part of a save key ("agreed_" + SubKey("v2")). Its own type, constructed explicitly,
// so a sub-key and a default string cannot trade places in a call: the facade takes
// (key, default, sub-key) and the store (key, sub-key, default).
class SubKey {
public:
    SubKey() = default;
    explicit SubKey(std::string value) : m_value(std::move(value)) {}
    explicit SubKey(const char* value) : m_value(value ? value : "") {}

    const std::string& Value() const { return m_value; }
    bool Empty() const { return m_value.empty(); }

    // The entry name inside the bucket: the key followed directly by the sub-key.
    std::string EntryName(std::string_view key) const {
        std::string name(key);
        name += m_value;
        return name;
    }

private:
    std::string m_value;
};

}  // namespace QNCore::SaveData
