/*
 * Stores a JSON object's members in a vector, in order, and from INDEXED_FROM_MEMBERS on keeps a
 * hash index of their positions beside it. Set, Remove and Find locate a key through IndexOf,
 * which probes the index when there is one and scans the vector otherwise. Because the index holds
 * positions, a change to which members the vector holds, or where, must update or drop the index
 * before the next lookup.
 */
#include "core/json/JsonTable.h"

#include "core/json/JsonValue.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

namespace QNCore {

namespace {

constexpr size_t MIN_INDEX_SLOTS = 16;

size_t HashKey(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

}  // namespace

JsonTable::JsonTable() = default;

JsonTable::JsonTable(std::initializer_list<Member> members) {
    Reserve(members.size());
    for (const Member& member : members) Set(member.first, member.second);
}

JsonTable JsonTable::FromMembers(std::vector<Member> members) {
    JsonTable table;
    table.m_members = std::move(members);
    const bool indexed = table.m_members.size() >= INDEXED_FROM_MEMBERS;
    // Both branches also detect repeated keys: BuildIndex runs into them while filling its slots,
    // and the pairwise scan serves tables too small for an index.
    if (indexed ? table.BuildIndex() : !table.HasRepeatedKey()) return table;

    // A repeated key, which documents seldom have: the members one by one, as Set keeps them.
    std::vector<Member> all = std::move(table.m_members);
    table.Clear();
    table.Reserve(all.size());
    // For example a:1, b:2, a:3 becomes a:3, b:2.
    for (Member& member : all) table.Set(std::move(member.first), std::move(member.second));
    return table;
}

JsonTable::JsonTable(const JsonTable& other) : m_members(other.m_members) {
    if (other.m_index) {
        // The slot count itself plus the slots. These hold positions, not pointers, so a plain
        // memory copy fits the copied vector.
        const size_t words = other.m_index[0] + 1;
        m_index = std::make_unique_for_overwrite<uint32_t[]>(words);
        std::memcpy(m_index.get(), other.m_index.get(), words * sizeof(uint32_t));
    }
}

JsonTable::JsonTable(JsonTable&& other) noexcept = default;

JsonTable& JsonTable::operator=(const JsonTable& other) {
    if (this != &other) {
        // Copying first leaves this table unchanged if an allocation throws, and lets other live
        // inside one of this table's own members.
        JsonTable copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JsonTable& JsonTable::operator=(JsonTable&& other) noexcept = default;

JsonTable::~JsonTable() = default;

JsonValue& JsonTable::Set(std::string key, JsonValue value) {
    const ptrdiff_t existing = IndexOf(key);
    if (existing >= 0) {
        JsonValue& slot = m_members[static_cast<size_t>(existing)].second;
        slot = std::move(value);
        return slot;
    }
    m_members.emplace_back(std::move(key), std::move(value));
    if (m_index) {
        IndexLastMember();
    } else if (m_members.size() >= INDEXED_FROM_MEMBERS) {
        BuildIndex();
    }
    return m_members.back().second;
}

// An existing index is rebuilt, not dropped, even when the table falls below INDEXED_FROM_MEMBERS.
bool JsonTable::Remove(std::string_view key) {
    const ptrdiff_t found = IndexOf(key);
    if (found < 0) return false;
    m_members.erase(m_members.begin() + found);
    if (m_index) BuildIndex();  // the later members moved down a position
    return true;
}

void JsonTable::Clear() {
    m_members.clear();
    m_index.reset();
}

void JsonTable::Reserve(size_t members) {
    m_members.reserve(members);
}

const JsonValue* JsonTable::Find(std::string_view key) const {
    const ptrdiff_t found = IndexOf(key);
    return found < 0 ? nullptr : &m_members[static_cast<size_t>(found)].second;
}

JsonValue* JsonTable::Find(std::string_view key) {
    const ptrdiff_t found = IndexOf(key);
    return found < 0 ? nullptr : &m_members[static_cast<size_t>(found)].second;
}

size_t JsonTable::Size() const {
    return m_members.size();
}

bool JsonTable::Empty() const {
    return m_members.empty();
}

const std::string& JsonTable::KeyAt(size_t i) const {
    return m_members[i].first;
}

const JsonValue& JsonTable::ValueAt(size_t i) const {
    return m_members[i].second;
}

JsonValue& JsonTable::ValueAt(size_t i) {
    return m_members[i].second;
}

JsonTable::const_iterator JsonTable::begin() const {
    return m_members.begin();
}

JsonTable::const_iterator JsonTable::end() const {
    return m_members.end();
}

bool operator==(const JsonTable& a, const JsonTable& b) {
    return a.m_members == b.m_members;
}

ptrdiff_t JsonTable::IndexOf(std::string_view key) const {
    if (m_index) {
        const size_t mask = m_index[0] - 1;
        // Ends because at most half the slots are in use, so a probe reaches an empty one. Remove
        // rebuilds the index instead of emptying a slot, so no gap cuts a probe short.
        for (size_t slot = HashKey(key) & mask;; slot = (slot + 1) & mask) {
            const uint32_t entry = m_index[1 + slot];
            if (entry == 0) return -1;
            if (m_members[entry - 1].first == key) return static_cast<ptrdiff_t>(entry - 1);
        }
    }
    for (size_t i = 0; i < m_members.size(); ++i) {
        if (m_members[i].first == key) return static_cast<ptrdiff_t>(i);
    }
    return -1;
}

bool JsonTable::BuildIndex() {
    // At least two slots per member, as a power of two so that a mask can wrap the probe: 16
    // members get 32 slots, 17 get 64.
    const size_t slots = std::bit_ceil(std::max(MIN_INDEX_SLOTS, m_members.size() * 2));
    m_index = std::make_unique<uint32_t[]>(slots + 1);  // zeroed: every slot empty
    m_index[0] = static_cast<uint32_t>(slots);
    const size_t mask = slots - 1;
    for (size_t position = 0; position < m_members.size(); ++position) {
        const std::string& key = m_members[position].first;
        size_t slot = HashKey(key) & mask;
        for (; m_index[1 + slot] != 0; slot = (slot + 1) & mask) {
            // Equal keys start at the same slot, so a repeat meets the earlier member before it
            // meets an empty slot.
            if (m_members[m_index[1 + slot] - 1].first == key) {
                m_index.reset();
                return false;
            }
        }
        m_index[1 + slot] = static_cast<uint32_t>(position + 1);
    }
    return true;
}

void JsonTable::IndexLastMember() {
    const size_t slots = m_index[0];
    // With 32 slots the 17th member gives 34 > 32; the rebuild takes that member in as well.
    if (m_members.size() * 2 > slots) {
        BuildIndex();
        return;
    }
    const size_t mask = slots - 1;
    size_t slot = HashKey(m_members.back().first) & mask;
    while (m_index[1 + slot] != 0) slot = (slot + 1) & mask;
    // The size is the last position + 1. Set has already found the key absent, so the probe above
    // compares no keys.
    m_index[1 + slot] = static_cast<uint32_t>(m_members.size());
}

// Quadratic, but FromMembers calls it for fewer than 16 members: at most 105 comparisons.
bool JsonTable::HasRepeatedKey() const {
    for (size_t i = 1; i < m_members.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (m_members[i].first == m_members[j].first) return true;
        }
    }
    return false;
}

}  // namespace QNCore
