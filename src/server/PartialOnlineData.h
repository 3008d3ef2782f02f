#pragma once

#include "server/BaseOptions.h"
#include "server/CollectionRequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace QNServer {

// The economy's changes made on the device, sent in one batch; the server applies each index once
// and answers how far it has counted.
class PartialOnlineData {
public:
    static constexpr const char* ENDPOINT = "partial-online-data";

    // One change of a balance (stored values: never renumber the object types).
    struct Mutation {
        enum class ObjectType : int32_t { BANK = 0, INVENTORY = 1 };
        int32_t mutationIndex = 0;
        int32_t amount = 0;  // signed
        std::string type;
        std::string description;
        ObjectType objectType = ObjectType::BANK;
        std::string objectKey;  // currency code (bank) or item code (inventory)
    };

    class PartialOnlineDataOptions : public BaseOptions {
    public:
        PartialOnlineDataOptions(std::vector<Mutation> mutations,
                                 std::optional<std::vector<std::string>> returnedTypes = std::nullopt)
            : m_mutations(std::move(mutations)), m_returnedTypes(std::move(returnedTypes)) {}

        // The common arguments, then "queue" (one object per mutation, in order) and, when given,
        // "returned_object_types".
        void UpdateArgs(QNCore::JsonTable& args) const override;

    private:
        std::vector<Mutation> m_mutations;
        std::optional<std::vector<std::string>> m_returnedTypes;
    };

    // POST "partial-online-data", not kept on disk; no cache callback. Returns the queue key, or
    // empty when nothing was queued.
    static std::string SendPartialOnlineData(const PartialOnlineDataOptions& options,
                                             RequestCallbacks callbacks, QNCore::IServer* server = nullptr);
};

}  // namespace QNServer
