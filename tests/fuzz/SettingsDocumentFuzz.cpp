// The settings document arrives from the back-end and from the copy in the data directory, and the
// records of the economy and the player arrive in server answers: each is read through its class's
// field mappings. The first byte of the input chooses the record type, the rest is the document.
// No reading may crash; a record written out must read back into the same table, so what the game
// keeps of a document settles: written out and read again, it stays the same.
#include "RoundTripCheck.h"

#include "core/json/JsonSerializer.h"
#include "server/EconomyRecordTypes.h"
#include "server/Player.h"
#include "server/ServerObjectDocument.h"
#include "server/ServerObjectFactory.h"
#include "settings/GameSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using QNCore::JsonValue;

// Records inside records, at most, in every type.
constexpr int MAX_NESTING = 8;

struct Types {
    QNServer::ServerObjectFactory factory;
    std::vector<std::string> names;
};

const Types& AllTypes() {
    static const Types types = [] {
        Types made;
        made.factory.RegisterType<QNSettings::GameSettings>(QNSettings::GameSettings::OBJECT_TYPE_NAME);
        made.factory.RegisterType<QNServer::Player>(QNServer::Player::OBJECT_TYPE_NAME);
        QNServer::EconomyRecordTypes::Register(made.factory);
        made.names = made.factory.GetTypeNames();
        return made;
    }();
    return types;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Types& types = AllTypes();
    const std::string& type = types.names[data[0] % types.names.size()];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto document = QNCore::JsonSerializer::JsonDecode(text);
    if (!document || !document->IsTable()) return 0;

    const auto record = types.factory.CreateInstance(type);
    if (!record) __builtin_trap();
    record->ParseResponse(std::move(*document), true);
    const JsonValue written(record->GenerateHashTable(false));
    // Uploading writes a part of the same fields.
    record->GenerateHashTable(true);

    // An absent nested record writes as {}, which reads as that record with its defaults, one level
    // of nesting per pass: within as many passes as records nest, the table must stay as it is.
    JsonValue previous = written;
    for (int pass = 0;; ++pass) {
        const auto again = types.factory.CreateInstance(type);
        again->ParseResponse(previous, true);
        JsonValue rewritten(again->GenerateHashTable(false));
        if (skid::fuzz::ReadsBackAsWritten(previous, rewritten)) break;
        if (pass == MAX_NESTING) __builtin_trap();
        previous = std::move(rewritten);
    }
    return 0;
}
