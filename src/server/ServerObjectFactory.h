#pragma once

#include "server/RecordType.h"
#include "server/ServerObjectDocument.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace QNServer {

// The registry from a server object type name ("player", "game", ...) to the record class that
// mirrors it, in registration order. Start-up registers every type before the server client
// starts, so the client itself names no record class; objects of unregistered types in an answer
// are skipped. Lives for the whole run. Main thread only.
class ServerObjectFactory {
public:
    // The registry the server client and start-up share.
    static ServerObjectFactory& Instance();

    // Adds the pair unless the name is taken (the first registration wins); true when added. The
    // class's mapping table is built now, so no answer pays for it later.
    template <typename T>
    bool RegisterType(const std::string& name) {
        static_assert(std::is_base_of_v<ServerObjectDocument, T>, "the cache stores documents");
        if (IsKnownType(name)) return false;
        m_types.push_back({name, RecordType::Of<T>(), [] { return std::make_shared<T>(); }});
        T().GetMappings();
        return true;
    }

    bool IsKnownType(std::string_view name) const;
    // A new default record of the registered class, or none for an unknown or empty name.
    std::shared_ptr<ServerObjectDocument> CreateInstance(std::string_view name) const;
    // The first name registered for exactly this class (a derived class has its own), or none.
    std::optional<std::string> GetObjectType(const RecordType& type) const;
    template <typename T>
    std::optional<std::string> GetObjectType() const {
        return GetObjectType(RecordType::Of<T>());
    }
    // The first name registered for the record's own class, or none.
    std::optional<std::string> GetObjectTypeOf(const ServerObjectBase& record) const;
    // The names in registration order.
    std::vector<std::string> GetTypeNames() const;

private:
    struct Registration {
        std::string name;
        RecordType type;
        std::function<std::shared_ptr<ServerObjectDocument>()> create;
    };
    std::vector<Registration> m_types;
};

}  // namespace QNServer
