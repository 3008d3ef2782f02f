#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace QNCore {

class JsonValue;

// The members of a JSON object, in the order they were first set: the writer's text (and every
// signature computed over it) follows that order. Small tables are searched in place; larger ones
// keep a key index so lookups stay constant-time. Include core/json/JsonValue.h to use it.
class JsonTable {
public:
    using Member = std::pair<std::string, JsonValue>;
    using const_iterator = std::vector<Member>::const_iterator;

    JsonTable();
    JsonTable(std::initializer_list<Member> members);  // a repeated key keeps its first position
    // The members in their order, as if each were Set in turn: a repeated key keeps its first
    // position and takes its last value. Takes the members without copying them.
    static JsonTable FromMembers(std::vector<Member> members);
    JsonTable(const JsonTable& other);
    JsonTable(JsonTable&& other) noexcept;
    JsonTable& operator=(const JsonTable& other);
    JsonTable& operator=(JsonTable&& other) noexcept;
    ~JsonTable();

    // Replaces the value of an existing key where it stands, or appends the key at the end.
    JsonValue& Set(std::string key, JsonValue value);
    // True when the key was there.
    bool Remove(std::string_view key);
    void Clear();
    void Reserve(size_t members);

    const JsonValue* Find(std::string_view key) const;
    JsonValue* Find(std::string_view key);
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }

    // Defined out of line: a member's size is only known once JsonValue is complete.
    size_t Size() const;
    bool Empty() const;
    // Members in order; the key and value of member i < Size().
    const std::string& KeyAt(size_t i) const;
    const JsonValue& ValueAt(size_t i) const;
    JsonValue& ValueAt(size_t i);
    const_iterator begin() const;
    const_iterator end() const;

    // Same members in the same order.
    friend bool operator==(const JsonTable& a, const JsonTable& b);

private:
    // Tables below this many members have no index: a scan is faster than hashing.
    static constexpr size_t INDEXED_FROM_MEMBERS = 16;

    ptrdiff_t IndexOf(std::string_view key) const;
    // False, with the index dropped, when two members have the same key.
    bool BuildIndex();
    // Adds the last member to the index, growing it when it is half full.
    void IndexLastMember();
    bool HasRepeatedKey() const;

    std::vector<Member> m_members;
    // Open addressing over member positions: m_index[0] is the slot count (a power of two), slot i
    // is m_index[1 + i] and holds a member's position + 1, or 0 when empty. One block per table.
    std::unique_ptr<uint32_t[]> m_index;
};

}  // namespace QNCore
