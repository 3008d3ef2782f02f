/*
 * Finds record classes by scanning one list of registrations from the front: by name to create a
 * record, by class to get the name back. As a class may stand under several names, the order of
 * registration decides which name a lookup by class gives.
 */
#include "server/ServerObjectFactory.h"

#include <algorithm>
#include <typeindex>
#include <typeinfo>

namespace QNServer {

ServerObjectFactory& ServerObjectFactory::Instance() {
    // Built on the first call, so registering a type does not depend on the order in which globals
    // are initialised.
    static ServerObjectFactory factory;
    return factory;
}

bool ServerObjectFactory::IsKnownType(std::string_view name) const {
    return std::any_of(m_types.begin(), m_types.end(),
                       [name](const Registration& registration) { return registration.name == name; });
}

std::shared_ptr<ServerObjectDocument> ServerObjectFactory::CreateInstance(std::string_view name) const {
    if (name.empty()) return nullptr;
    for (const Registration& registration : m_types)
        if (registration.name == name) return registration.create();
    return nullptr;
}

std::optional<std::string> ServerObjectFactory::GetObjectType(const RecordType& type) const {
    for (const Registration& registration : m_types)
        if (registration.type == type) return registration.name;
    return std::nullopt;
}

std::optional<std::string> ServerObjectFactory::GetObjectTypeOf(const ServerObjectBase& record) const {
    // typeid of a polymorphic reference gives the run-time class, so a Garage passed as
    // ServerObjectBase matches the Garage registration.
    for (const Registration& registration : m_types)
        if (registration.type.Id() == std::type_index(typeid(record))) return registration.name;
    return std::nullopt;
}

std::vector<std::string> ServerObjectFactory::GetTypeNames() const {
    std::vector<std::string> names;
    names.reserve(m_types.size());
    for (const Registration& registration : m_types) names.push_back(registration.name);
    return names;
}

}  // namespace QNServer
