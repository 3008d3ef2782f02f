#pragma once

#include <typeindex>
#include <typeinfo>

namespace QNServer {

class ServerObjectBase;

// A record class as a value: what a cache search or a typed lookup asks for. A record matches
// when its class is this class or derived from it.
class RecordType {
public:
    template <typename T>
    static RecordType Of() {
        return RecordType(typeid(T), [](const ServerObjectBase& record) {
            return dynamic_cast<const T*>(&record) != nullptr;
        });
    }

    bool Matches(const ServerObjectBase& record) const { return m_matches(record); }
    // The exact class.
    std::type_index Id() const { return m_id; }

    friend bool operator==(const RecordType& a, const RecordType& b) { return a.m_id == b.m_id; }

private:
    using Matcher = bool (*)(const ServerObjectBase& record);
    RecordType(const std::type_info& type, Matcher matches) : m_id(type), m_matches(matches) {}

    std::type_index m_id;
    Matcher m_matches;
};

}  // namespace QNServer
