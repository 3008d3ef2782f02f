#pragma once

#include "core/json/JsonValue.h"
#include "server/Request.h"
#include "server/ResponseObjectHandler.h"
#include "server/ServerObjectDocument.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace QNServer {

class ServerObjectFactory;

// The three maps a cache file holds, in the order they are written and read back.
struct CachePayload {
    // object id -> record (its class from its registered type name)
    std::vector<std::pair<std::string, std::shared_ptr<ServerObjectDocument>>> cacheObjects;
    // queue key -> answer
    std::vector<std::pair<std::string, ResponseObjectHandler::Persisted>> cacheRequests;
    // "saved_request_N" -> a disk-retried request
    std::vector<std::pair<std::string, std::shared_ptr<Request>>> localCache;
};

// The cache file's two layers. The payload is the codec's JSON text of the three maps with a
// format version: records through their key tables plus the document keys and "is_temp_object";
// answers through their kept id lists; requests through the fields a resend needs. The container
// is a 32-bit little-endian signed length N, then a gzip stream whose first N bytes are the payload.
//
// The reader trusts nothing in a file: a record's class comes only from a registered type name
// (an unknown one is skipped, logged), no value chooses a path (a saved request's URL is made
// again from its segments when it is sent) or a size (the limits below bound every read), and
// anything else out of shape refuses the whole file. The writer refuses what its reader would.
// Stateless; any thread.
class CacheSerializer {
public:
    static constexpr int FORMAT_VERSION = 1;
    static constexpr size_t MAX_FILE_BYTES = size_t{32} << 20;
    static constexpr size_t MAX_PAYLOAD_BYTES = size_t{64} << 20;
    static constexpr size_t CONTAINER_HEADER_BYTES = 4;

    static constexpr const char* FORMAT_VERSION_KEY = "format_version";
    static constexpr const char* CACHE_OBJECTS = "cache_objects";
    static constexpr const char* CACHE_REQUESTS = "cache_requests";
    static constexpr const char* LOCAL_CACHE = "local_cache";
    static constexpr const char* SAVED_REQUEST_PREFIX = "saved_request_";

    // The payload's text, or none (error says why) when it cannot be written or would be refused.
    // A record goes under the name its class is registered by; one of an unregistered class is left
    // out.
    static std::optional<std::string> EncodePayload(const CachePayload& payload,
                                                    const ServerObjectFactory& factory, std::string& error);
    static std::optional<CachePayload> DecodePayload(std::string_view text,
                                                     const ServerObjectFactory& factory, std::string& error);

    // The container around a payload, or none when it would break the limits.
    static std::optional<std::string> Pack(std::string_view payload, std::string& error);
    // The payload inside a container, or none for a damaged one.
    static std::optional<std::string> Unpack(std::string_view file, std::string& error);

    // A record as the file keeps it ({"object_type", "is_temp_object", "fields"}), and back: none
    // for an unregistered type or an entry out of shape (error says which).
    static QNCore::JsonTable EncodeRecord(ServerObjectDocument& record, const std::string& typeName);
    static std::shared_ptr<ServerObjectDocument> DecodeRecord(const QNCore::JsonValue& entry,
                                                              const ServerObjectFactory& factory,
                                                              std::string& error);
};

}  // namespace QNServer
