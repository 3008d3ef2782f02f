#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/BackendRequest.h"
#include "backend/BackendSeed.h"
#include "backend/BackendStore.h"
#include "backend/RequestRecord.h"

namespace QNBackend {

// One call on its way through the back-end: the request, its environment, the open transaction and
// what it has learnt so far.
struct CallContext {
    const EnvironmentSeed& environment;
    const BackendRequest& request;
    IBackendTransaction& store;
    RequestRecord& record;
    // The path after the environment: endpoint, then object and action where given.
    std::vector<std::string> segments;
    // The exact "request_data" text received (what the signature covers) and its "args".
    std::string requestDataText;
    QNCore::JsonValue args;  // a table
    // The signed "uri" of the request data.
    std::string uri;
    int64_t now = 0;
    // The signed-in player; none for player creation.
    std::optional<StoredPlayer> player;
    // The settings document served at this moment.
    std::shared_ptr<const QNCore::JsonValue> settings;

    const std::string& Endpoint() const { return segments[0]; }
    std::string Object() const { return segments.size() > 1 ? segments[1] : std::string(); }
};

}  // namespace QNBackend
