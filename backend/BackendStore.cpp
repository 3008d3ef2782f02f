/*
 * Reads a stored object's JSON text back; text that does not parse or is no table gives none, and
 * the log names only its type.
 */
#include "backend/BackendStore.h"

#include "core/json/JsonSerializer.h"
#include "platform/log/Log.h"

namespace QNBackend {

std::optional<QNCore::JsonValue> DecodeStoredObject(const std::string& text, const std::string& objectType) {
    auto document = QNCore::JsonSerializer::JsonDecode(text);
    if (!document || !document->IsTable()) {
        skid::Log::Error("backend store: the stored {} of a player is unreadable", objectType);
        return std::nullopt;
    }
    return document;
}

}  // namespace QNBackend
