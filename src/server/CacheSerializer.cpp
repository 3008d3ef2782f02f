/*
 * Turns the server cache into the bytes of a file and back. EncodePayload writes objects, answers
 * and saved requests as one JSON text, and Pack puts its gzip form behind a length header; Unpack
 * and then DecodePayload undo this. The two layers do not call each other, so the caller chains
 * them. A failure returns none and puts the reason in the caller's error string. Decoding takes a
 * payload whole or not at all, except that objects of an unknown type are skipped.
 */
#include "server/CacheSerializer.h"

#include "core/json/JsonSerializer.h"
#include "platform/codec/Gzip.h"
#include "platform/log/Log.h"
#include "server/ServerObjectFactory.h"

#include <cstdint>
#include <cstring>

namespace QNServer {

using QNCore::JsonList;
using QNCore::JsonSerializer;
using QNCore::JsonTable;
using QNCore::JsonValue;

namespace {

// These keys are the file format, shared by the encoders and decoders. Renaming one keeps new
// files readable but breaks existing ones: a missing "object_type" rejects the payload, while a
// missing "is_temp_object" silently reads as false.
constexpr const char* OBJECT_TYPE = "object_type";
constexpr const char* IS_TEMP_OBJECT = "is_temp_object";
constexpr const char* FIELDS = "fields";

constexpr const char* CREATION_TIME = "creation_time";
constexpr const char* CREATION_KEY = "creation_key";
constexpr const char* ORDER = "order";
constexpr const char* HIT_IDS = "hit_ids";
constexpr const char* HELPER_OBJECT_IDS = "helper_object_ids";

constexpr const char* METHOD = "method";
constexpr const char* ENDPOINT = "endpoint";
constexpr const char* URI_OBJECT = "uri_object";
constexpr const char* ACTION = "action";
constexpr const char* REQUEST_HASH = "request_hash";
constexpr const char* UTC_OFFSET = "utc_offset";
constexpr const char* REQUEST_DATA = "request_data";
// The keys "args", "time" and "uri" are looked up inside "request_data", not beside it. They are
// written by requestData.ToJson(), so they must match the names used there.
constexpr const char* ARGS = "args";
constexpr const char* TIME = "time";
constexpr const char* URI = "uri";
constexpr const char* IGNORE_FROZEN = "ignore_frozen_requests_flag";
constexpr const char* FORCE_DO_REQUEST = "force_do_request";

JsonList IdList(const std::vector<std::string>& ids) {
    JsonList list;
    list.reserve(ids.size());
    for (const std::string& id : ids) list.emplace_back(id);
    return list;
}

// The strings of a list, or none when it is not a list of strings.
std::optional<std::vector<std::string>> ReadIdList(const JsonValue* value) {
    // A missing value gives none, but an empty list gives an empty vector, which DecodeAnswer
    // accepts.
    if (!value || !value->IsList()) return std::nullopt;
    std::vector<std::string> ids;
    ids.reserve(value->GetList()->size());
    for (const JsonValue& id : *value->GetList()) {
        // One wrong element rejects the list; skipping it would quietly change which ids an answer
        // holds.
        if (!id.IsString()) return std::nullopt;
        ids.push_back(*id.GetString());
    }
    return ids;
}

// Returns a pointer into the table rather than a copy, so the table must outlive its use.
const std::string* ReadString(const JsonTable& table, const char* key) {
    const JsonValue* value = table.Find(key);
    return value ? value->GetString() : nullptr;
}

// A missing key and a value that is not an integer both give none, so callers need a single check.
std::optional<int64_t> ReadInteger(const JsonTable& table, const char* key) {
    const JsonValue* value = table.Find(key);
    if (!value || !value->IsInteger()) return std::nullopt;
    return value->AsInt64Exact();
}

// Has three results: false for a missing key, none for a value that is not a boolean, otherwise
// the value. A flag stored as the text "true" therefore makes the caller reject the entry, while
// an absent flag does not.
std::optional<bool> ReadBool(const JsonTable& table, const char* key) {
    const JsonValue* value = table.Find(key);
    if (!value) return false;  // written by a build that did not keep it
    if (!value->IsBool()) return std::nullopt;
    return value->AsBool();
}

// Writes only the ids of hits and helpers; the objects themselves are stored in the payload's
// object map.
JsonTable EncodeAnswer(const ResponseObjectHandler::Persisted& answer) {
    JsonTable table;
    table.Set(CREATION_TIME, answer.creationTime);
    // An absent creation key is written as an explicit null, which DecodeAnswer reads back as
    // absent.
    table.Set(CREATION_KEY, answer.creationKey ? JsonValue(*answer.creationKey) : JsonValue());
    table.Set(ORDER, IdList(answer.order));
    table.Set(HIT_IDS, IdList(answer.hitIds));
    table.Set(HELPER_OBJECT_IDS, IdList(answer.helperIds));
    return table;
}

std::optional<ResponseObjectHandler::Persisted> DecodeAnswer(const JsonValue& entry) {
    const JsonTable* table = entry.GetTable();
    if (!table) return std::nullopt;
    ResponseObjectHandler::Persisted answer;
    const auto created = ReadInteger(*table, CREATION_TIME);
    auto order = ReadIdList(table->Find(ORDER));
    auto hits = ReadIdList(table->Find(HIT_IDS));
    auto helpers = ReadIdList(table->Find(HELPER_OBJECT_IDS));
    // Empty id lists pass this check, but a missing list does not, since EncodeAnswer writes all
    // three every time.
    if (!created || !order || !hits || !helpers) return std::nullopt;
    // The creation key is the one optional part: missing or null leaves it unset, a string is
    // taken, and anything else rejects the answer.
    const JsonValue* key = table->Find(CREATION_KEY);
    if (key && !key->IsNull() && !key->IsString()) return std::nullopt;
    answer.creationTime = *created;
    if (key && key->IsString()) answer.creationKey = *key->GetString();
    answer.order = std::move(*order);
    answer.hitIds = std::move(*hits);
    answer.helperIds = std::move(*helpers);
    return answer;
}

// The request's retryRequestFromDisk is not written, because DecodeRequest sets it on each request
// it rebuilds.
JsonTable EncodeRequest(const Request& request) {
    JsonTable table;
    table.Set(METHOD, request.method);
    table.Set(ENDPOINT, request.endpoint);
    table.Set(URI_OBJECT, request.uriObject);
    table.Set(ACTION, request.action);
    table.Set(REQUEST_HASH, request.requestHash);
    table.Set(UTC_OFFSET, request.utcOffset);
    table.Set(REQUEST_DATA, request.requestData.ToJson());
    table.Set(IGNORE_FROZEN, request.ignoreFrozenRequestsFlag);
    table.Set(FORCE_DO_REQUEST, request.forceDoRequest);
    return table;
}

// Checks every part before building the request, so the caller gets a complete one or null. The
// strings are copied out of the table, so the request does not depend on the decoded JSON.
std::shared_ptr<Request> DecodeRequest(const JsonValue& entry) {
    const JsonTable* table = entry.GetTable();
    if (!table) return nullptr;
    const std::string* method = ReadString(*table, METHOD);
    const std::string* endpoint = ReadString(*table, ENDPOINT);
    const std::string* uriObject = ReadString(*table, URI_OBJECT);
    const std::string* action = ReadString(*table, ACTION);
    const std::string* hash = ReadString(*table, REQUEST_HASH);
    const auto offset = ReadInteger(*table, UTC_OFFSET);
    const auto ignoreFrozen = ReadBool(*table, IGNORE_FROZEN);
    const auto force = ReadBool(*table, FORCE_DO_REQUEST);
    const JsonValue* data = table->Find(REQUEST_DATA);
    // The two flags are none here only when present with a wrong type; when missing they have
    // already become false.
    if (!method || !endpoint || !uriObject || !action || !hash || !offset || !ignoreFrozen || !force ||
        !data || !data->IsTable())
        return nullptr;
    const JsonValue* args = data->Find(ARGS);
    const auto time = ReadInteger(*data->GetTable(), TIME);
    const std::string* uri = ReadString(*data->GetTable(), URI);
    if (!args || !args->IsTable() || !time || !uri) return nullptr;

    auto request = std::make_shared<Request>();
    request->method = *method;
    request->endpoint = *endpoint;
    request->uriObject = *uriObject;
    request->action = *action;
    request->requestHash = *hash;
    request->utcOffset = *offset;
    request->requestData.args = *args->GetTable();
    request->requestData.time = *time;
    // Kept so the signed text is the one the hash was made over; the queue writes the URL it sends
    // to again from the segments, so the file cannot choose where the request goes.
    request->requestData.uri = *uri;
    // Set here and not read from the file: it marks the request as one that came from disk.
    request->retryRequestFromDisk = true;
    request->ignoreFrozenRequestsFlag = *ignoreFrozen;
    request->forceDoRequest = *force;
    return request;
}

}  // namespace

// The caller supplies the type name, which must be one the factory can create again, as
// DecodeRecord looks the class up by it.
JsonTable CacheSerializer::EncodeRecord(ServerObjectDocument& record, const std::string& typeName) {
    JsonTable entry;
    entry.Set(OBJECT_TYPE, typeName);
    entry.Set(IS_TEMP_OBJECT, record.isTempObject);
    // Must stay a named local so that it is still alive while GenerateHashTable runs; an unnamed
    // temporary would be destroyed at the end of its own statement.
    const KeepAbsentFields keepAbsent;
    entry.Set(FIELDS, record.GenerateHashTable(false));
    return entry;
}

// Returns null with a reason in error when the entry has the wrong shape or its type is unknown.
// DecodePayload tells the two apart by the text, because the first rejects the payload and the
// second skips one object.
std::shared_ptr<ServerObjectDocument> CacheSerializer::DecodeRecord(const JsonValue& entry,
                                                                    const ServerObjectFactory& factory,
                                                                    std::string& error) {
    // If the entry is not a table, each lookup below yields none, so the single shape check covers
    // that case too.
    const JsonTable* table = entry.GetTable();
    const std::string* type = table ? ReadString(*table, OBJECT_TYPE) : nullptr;
    const JsonValue* fields = table ? table->Find(FIELDS) : nullptr;
    const auto temp = table ? ReadBool(*table, IS_TEMP_OBJECT) : std::nullopt;
    if (!type || !fields || !fields->IsTable() || !temp) {
        error = "a cached object is not of the form {\"object_type\", \"is_temp_object\", \"fields\"}";
        return nullptr;
    }
    auto record = factory.CreateInstance(*type);
    if (!record) {
        // DecodePayload compares against this exact text, so both places must change together.
        error = "unknown object type";
        return nullptr;
    }
    ReadOptions options;
    // The writer wrote an empty list for an empty one, not for an absent one.
    options.initEmptyArrays = true;
    record->ReadFields(*fields->GetTable(), options);
    // The flag is stored beside the fields, not among them, so ReadFields does not restore it.
    record->isTempObject = *temp;
    return record;
}

std::optional<std::string> CacheSerializer::EncodePayload(const CachePayload& payload,
                                                          const ServerObjectFactory& factory,
                                                          std::string& error) {
    JsonTable objects;
    objects.Reserve(payload.cacheObjects.size());
    for (const auto& [id, record] : payload.cacheObjects) {
        // A null record, or one whose class the factory has no name for, is left out without an
        // error, since it could not be created again on reading.
        const auto type = record ? factory.GetObjectTypeOf(*record) : std::nullopt;
        if (type) objects.Set(id, EncodeRecord(*record, *type));
    }
    JsonTable answers;
    // The member names run against their contents here: cacheRequests holds the answers, and
    // localCache holds the requests.
    for (const auto& [key, answer] : payload.cacheRequests) answers.Set(key, EncodeAnswer(answer));
    JsonTable requests;
    for (const auto& [name, request] : payload.localCache)
        if (request) requests.Set(name, EncodeRequest(*request));

    JsonTable root;
    root.Set(FORMAT_VERSION_KEY, FORMAT_VERSION);
    root.Set(CACHE_OBJECTS, std::move(objects));
    root.Set(CACHE_REQUESTS, std::move(answers));
    root.Set(LOCAL_CACHE, std::move(requests));
    auto text = JsonSerializer::JsonEncode(JsonValue(std::move(root)));
    if (!text) {
        error = "the cache holds a value the codec cannot write (too deep, or not finite)";
        return std::nullopt;
    }
    // Checked here as well as in Pack, so an oversized cache fails before any compression.
    if (text->size() > MAX_PAYLOAD_BYTES) {
        error = "the payload is " + std::to_string(text->size()) + " bytes, over the " +
                std::to_string(MAX_PAYLOAD_BYTES) + " byte limit";
        return std::nullopt;
    }
    return text;
}

std::optional<CachePayload> CacheSerializer::DecodePayload(std::string_view text,
                                                           const ServerObjectFactory& factory,
                                                           std::string& error) {
    QNCore::JsonDecodeOptions limits;
    // The same limit applies when writing, so a payload is not written and then refused for its
    // size.
    limits.maxInputBytes = MAX_PAYLOAD_BYTES;
    // The container lets a writer pad its payload with zero bytes after the serialized data.
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    std::string jsonError;
    const auto root = JsonSerializer::JsonDecode(text, limits, &jsonError);
    if (!root) {
        error = "the payload is not JSON the codec reads: " + jsonError;
        return std::nullopt;
    }
    const JsonTable* table = root->GetTable();
    // A root that is not a table, a missing version and a version that is not an integer all
    // become none, and so fail the one check below.
    const auto version = table ? ReadInteger(*table, FORMAT_VERSION_KEY) : std::nullopt;
    if (!version || *version != FORMAT_VERSION) {
        error = "the payload has no format version " + std::to_string(FORMAT_VERSION);
        return std::nullopt;
    }
    const JsonValue* objects = table->Find(CACHE_OBJECTS);
    const JsonValue* answers = table->Find(CACHE_REQUESTS);
    const JsonValue* requests = table->Find(LOCAL_CACHE);
    // All three maps must be present even when they have no entries; EncodePayload writes empty
    // ones.
    if (!objects || !objects->IsTable() || !answers || !answers->IsTable() || !requests ||
        !requests->IsTable()) {
        error = "the payload lacks one of its three maps";
        return std::nullopt;
    }

    CachePayload payload;
    for (const auto& [id, entry] : *objects->GetTable()) {
        // Fresh for each entry, so the reason for a skipped object does not reach the caller's
        // error.
        std::string why;
        auto record = DecodeRecord(entry, factory, why);
        if (record) {
            payload.cacheObjects.emplace_back(id, std::move(record));
            continue;
        }
        const JsonValue* type = entry.Find(OBJECT_TYPE);
        // Relies on the text set in DecodeRecord. If the two differed, one object of an unknown
        // type would reject the whole payload instead of being skipped.
        if (why == "unknown object type" && type) {
            // Another build may have known more types; the rest of the file is still good.
            skid::Log::Warn("server cache: skipped cached object {:?} of unknown type {:?}", id.substr(0, 64),
                            type->AsString().substr(0, 64));
            continue;
        }
        // Any other failure means a malformed entry, and what has been decoded so far is dropped
        // with the payload.
        error = why;
        return std::nullopt;
    }
    for (const auto& [key, entry] : *answers->GetTable()) {
        auto answer = DecodeAnswer(entry);
        // Unlike objects of unknown type, a malformed answer is not skipped; the same holds for
        // the requests below.
        if (!answer) {
            error = "a cached answer is out of shape";
            return std::nullopt;
        }
        payload.cacheRequests.emplace_back(key, std::move(*answer));
    }
    for (const auto& [name, entry] : *requests->GetTable()) {
        auto request = DecodeRequest(entry);
        if (!request) {
            error = "a saved request is out of shape";
            return std::nullopt;
        }
        payload.localCache.emplace_back(name, std::move(request));
    }
    return payload;
}

// Builds the file as the payload's uncompressed length followed by the gzip stream. Both the
// payload and the finished file have a limit, since passing one does not imply passing the other.
std::optional<std::string> CacheSerializer::Pack(std::string_view payload, std::string& error) {
    if (payload.size() > MAX_PAYLOAD_BYTES) {
        error = "the payload is over the " + std::to_string(MAX_PAYLOAD_BYTES) + " byte limit";
        return std::nullopt;
    }
    const std::string gzip = skid::GzipCompress(payload);
    // Even empty input compresses to a gzip header and trailer, so an empty result can only mean
    // failure.
    if (gzip.empty()) {
        error = "the compressor failed";
        return std::nullopt;
    }
    if (gzip.size() + CONTAINER_HEADER_BYTES > MAX_FILE_BYTES) {
        error = "the file would be over the " + std::to_string(MAX_FILE_BYTES) + " byte limit";
        return std::nullopt;
    }
    // This is the size before compression, which Unpack needs to know how many bytes to ask for.
    // The limit check above comes before the narrowing cast.
    const auto length = static_cast<uint32_t>(payload.size());
    // The length goes in lowest byte first, whatever the machine's own byte order: a payload of
    // 300 bytes, 0x12C, starts the file with 0x2C, 0x01 and then zeros.
    std::string file(CONTAINER_HEADER_BYTES, '\0');
    for (size_t i = 0; i < CONTAINER_HEADER_BYTES; ++i)
        file[i] = static_cast<char>((length >> (8 * i)) & 0xff);
    file += gzip;
    return file;
}

// Tests the sizes before decompressing, so an oversized file or an impossible length costs no
// decompression work.
std::optional<std::string> CacheSerializer::Unpack(std::string_view file, std::string& error) {
    if (file.size() > MAX_FILE_BYTES) {
        error = "the file is over the " + std::to_string(MAX_FILE_BYTES) + " byte limit";
        return std::nullopt;
    }
    // Without this check the loop below would read past the end of a short file.
    if (file.size() < CONTAINER_HEADER_BYTES) {
        error = "the file is shorter than its length field";
        return std::nullopt;
    }
    // Each byte goes through unsigned char first; where char is signed, a byte such as 0xF0 would
    // otherwise widen to 0xFFFFFFF0 and overwrite the higher bytes.
    uint32_t bits = 0;
    for (size_t i = 0; i < CONTAINER_HEADER_BYTES; ++i)
        bits |= static_cast<uint32_t>(static_cast<unsigned char>(file[i])) << (8 * i);
    // The length is read as signed, so bits of 0xFFFFFFFF become -1 and are refused by the range
    // check, with -1 shown in the message.
    const auto length = static_cast<int32_t>(bits);
    if (length < 0 || static_cast<size_t>(length) > MAX_PAYLOAD_BYTES) {
        error = "the payload length " + std::to_string(length) + " is outside 0.." +
                std::to_string(MAX_PAYLOAD_BYTES);
        return std::nullopt;
    }
    // The decompressor gets only the bytes after the header, with the declared length as the
    // amount wanted; a stream that yields less is an error, not a shorter payload.
    auto payload =
        skid::GzipDecompressPrefix(file.substr(CONTAINER_HEADER_BYTES), static_cast<size_t>(length));
    if (!payload) {
        error = "the gzip stream is damaged or yields fewer than " + std::to_string(length) + " bytes";
        return std::nullopt;
    }
    return payload;
}

}  // namespace QNServer
