// A server cache file comes back from the data directory, where a damaged disk, an old build or a
// hand-edited file can leave anything; the shipped copy, its diffs and their version list come from
// the game's own data. The first byte of the input chooses what the rest is read as:
//   0: a cache file (container and payload), 1: a bare payload (the older ".dat" form),
//   2: the oldest JSON form, 3: a diff, 4: a DiffVersions list.
// None may crash; a refused file must say why; a payload that is read must write out again, and
// that text must read back with the same entries; a version the list yields must be digits and dots.
#include "core/json/JsonSerializer.h"
#include "server/CacheSerializer.h"
#include "server/DiffVersions.h"
#include "server/ServerCache.h"
#include "server/ServerObjectFactory.h"
#include "server/ServerTime.h"
#include "settings/GameSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using QNServer::CacheSerializer;

const QNServer::ServerObjectFactory& Factory() {
    static const QNServer::ServerObjectFactory factory = [] {
        QNServer::ServerObjectFactory made;
        made.RegisterType<QNSettings::GameSettings>("game");
        made.RegisterType<QNServer::ServerObjectDocument>("player");
        return made;
    }();
    return factory;
}

void CheckPayload(std::string_view payload) {
    std::string error;
    const auto maps = CacheSerializer::DecodePayload(payload, Factory(), error);
    if (!maps) {
        if (error.empty()) __builtin_trap();
        return;
    }
    const auto written = CacheSerializer::EncodePayload(*maps, Factory(), error);
    // What was read within the limits writes out within them (escapes aside, which only grow text
    // the reader accepted at up to six times its size).
    if (!written) {
        if (payload.size() * 6 < CacheSerializer::MAX_PAYLOAD_BYTES) __builtin_trap();
        return;
    }
    const auto again = CacheSerializer::DecodePayload(*written, Factory(), error);
    if (!again || again->cacheObjects.size() != maps->cacheObjects.size() ||
        again->cacheRequests.size() != maps->cacheRequests.size() ||
        again->localCache.size() != maps->localCache.size())
        __builtin_trap();
    if (!CacheSerializer::EncodePayload(*again, Factory(), error)) __builtin_trap();
}

void CheckJsonDocument(std::string_view text, bool diff) {
    const auto document = QNCore::JsonSerializer::JsonDecode(text);
    if (!document || !document->IsTable()) return;
    QNServer::ServerTime time;
    QNServer::ServerCache cache(Factory(), time);
    if (diff) {
        cache.ApplyDiffDocument(*document->GetTable());
        cache.ApplyDiffDocument(*document->GetTable());
    } else {
        cache.ReadJsonForm(*document->GetTable());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
        case 0: {
            std::string error;
            const auto payload = CacheSerializer::Unpack(rest, error);
            if (!payload) {
                if (error.empty()) __builtin_trap();
                return 0;
            }
            CheckPayload(*payload);
            return 0;
        }
        case 1:
            CheckPayload(rest);
            return 0;
        case 2:
            CheckJsonDocument(rest, false);
            return 0;
        case 3:
            CheckJsonDocument(rest, true);
            return 0;
        default:
            for (const std::string& version : QNServer::DiffVersions::After(rest, "1.1.0"))
                if (!QNServer::DiffVersions::IsVersion(version)) __builtin_trap();
            return 0;
    }
}
