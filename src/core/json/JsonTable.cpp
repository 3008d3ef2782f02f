#include "core/json/JsonTable.h"

#include "core/json/JsonValue.h"

namespace QNCore {

JsonTable::JsonTable() = default;

JsonTable::JsonTable(std::initializer_list<Member> members) {
    Reserve(members.size());
    for (const Member& member : members) Set(member.first, member.second);
}

JsonTable::JsonTable(const JsonTable& other)
    : m_members(other.m_members),
      m_index(other.m_index ? std::make_unique<Index>(*other.m_index) : nullptr) {}

JsonTable::JsonTable(JsonTable&& other) noexcept = default;

JsonTable& JsonTable::operator=(const JsonTable& other) {
    if (this != &other) {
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
    if (m_index) m_index->emplace(key, m_members.size());
    m_members.emplace_back(std::move(key), std::move(value));
    if (!m_index && m_members.size() >= INDEXED_FROM_MEMBERS) BuildIndex();
    return m_members.back().second;
}

bool JsonTable::Remove(std::string_view key) {
    const ptrdiff_t found = IndexOf(key);
    if (found < 0) return false;
    m_members.erase(m_members.begin() + found);
    if (m_index) {
        m_index->erase(m_index->find(key));
        for (auto& [name, position] : *m_index) {
            if (position > static_cast<size_t>(found)) --position;
        }
    }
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
        const auto found = m_index->find(key);
        return found == m_index->end() ? -1 : static_cast<ptrdiff_t>(found->second);
    }
    for (size_t i = 0; i < m_members.size(); ++i) {
        if (m_members[i].first == key) return static_cast<ptrdiff_t>(i);
    }
    return -1;
}

void JsonTable::BuildIndex() {
    m_index = std::make_unique<Index>();
    m_index->reserve(m_members.size() * 2);
    for (size_t i = 0; i < m_members.size(); ++i) m_index->emplace(m_members[i].first, i);
}

}  // namespace QNCore
