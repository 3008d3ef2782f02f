/*
 * Packs a batch of balance changes into request arguments and posts it under the group and cache
 * time-out that the options hold.
 */
#include "server/PartialOnlineData.h"

#include "server/Request.h"

#include <utility>

namespace QNServer {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;

void PartialOnlineData::PartialOnlineDataOptions::UpdateArgs(JsonTable& args) const {
    BaseOptions::UpdateArgs(args);
    JsonList queue;
    queue.reserve(m_mutations.size());
    for (const Mutation& mutation : m_mutations) {
        // One flag picks both the key's name and the object type, so they cannot disagree. A BANK
        // change of -5 on "gems" gets "currency_code": "gems" under "bank"; any other type is
        // written as "base_inventory" with "item_code".
        const bool bank = mutation.objectType == Mutation::ObjectType::BANK;
        JsonTable parameters{
            {"type", mutation.type}, {"amount", mutation.amount}, {"description", mutation.description}};
        parameters.Set(bank ? "currency_code" : "item_code", mutation.objectKey);
        queue.emplace_back(JsonTable{{"mutation_index", mutation.mutationIndex},
                                     {"object_type", bank ? "bank" : "base_inventory"},
                                     {"parameters", std::move(parameters)}});
    }
    args.Set("queue", std::move(queue));
    // Without a list the argument is left out altogether; a list that is present but empty is
    // still sent, as an empty one.
    if (m_returnedTypes) {
        JsonList types;
        for (const std::string& type : *m_returnedTypes) types.emplace_back(type);
        args.Set("returned_object_types", std::move(types));
    }
}

std::string PartialOnlineData::SendPartialOnlineData(const PartialOnlineDataOptions& options,
                                                     RequestCallbacks callbacks, QNCore::IServer* server) {
    auto request = CollectionRequest::Make(Request::POST, ENDPOINT, options);
    // Drops a cache callback the caller may have set, even though the options' cache time-out is
    // still passed on.
    callbacks.cache = nullptr;
    return CollectionRequest::Queue(server, std::move(request), options.requestGroupId, options.cacheTimeOut,
                                    std::move(callbacks));
}

}  // namespace QNServer
