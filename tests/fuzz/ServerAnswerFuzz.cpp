// Every server answer is read first as its envelope ({"response": "<JSON text>"} or the server's
// own {"status", "message"} refusal), then its resources become records in the cache. Whatever the
// network or a broken back-end delivers, neither step may crash; an answer that is refused says why,
// and every hit and helper the handler keeps can be asked for and written out.
#include "core/utils/TimeUtils.h"
#include "server/AnswerDecoder.h"
#include "server/EconomyRecordTypes.h"
#include "server/Player.h"
#include "server/ResponseObjectHandler.h"
#include "server/ServerCache.h"
#include "server/ServerObjectDocument.h"
#include "server/ServerObjectFactory.h"
#include "server/ServerTime.h"
#include "settings/GameSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using QNServer::DecodedAnswer;

const QNServer::ServerObjectFactory& Factory() {
    static const QNServer::ServerObjectFactory factory = [] {
        QNServer::ServerObjectFactory made;
        made.RegisterType<QNSettings::GameSettings>(QNSettings::GameSettings::OBJECT_TYPE_NAME);
        made.RegisterType<QNServer::Player>(QNServer::Player::OBJECT_TYPE_NAME);
        QNServer::EconomyRecordTypes::Register(made);
        return made;
    }();
    return factory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the HTTP status the body came with.
    static constexpr long STATUSES[] = {200, 200, 200, 200, 201, 400, 401, 404, 500, 503, 0};
    const long status = STATUSES[data[0] % (sizeof(STATUSES) / sizeof(STATUSES[0]))];
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    DecodedAnswer answer = DecodedAnswer::Decode(status, body, "no connection");
    if (answer.form == DecodedAnswer::Form::UNREADABLE && answer.message.empty()) __builtin_trap();
    if (answer.form != DecodedAnswer::Form::RESPONSE) return 0;
    if (!answer.resources.IsTable()) __builtin_trap();

    QNServer::ServerTime time;
    // As the server client takes the answer's clock.
    int64_t offset = 0;
    if (answer.serverTime &&
        !__builtin_sub_overflow(*answer.serverTime, QNCore::Utils::TimeUtils::GetEpochTimeMills(), &offset))
        time.SetUTCOffset(offset);
    time.GetServerAdjustedEpochTimeMills();
    QNServer::ServerCache cache(Factory(), time);
    const QNServer::ResponseObjectHandler handler(std::move(answer.resources), cache);
    for (const std::string& id : handler.GetOrder()) {
        if (const auto hit = handler.GetHit(id)) hit->GenerateHashTable(false);
    }
    handler.GetObjectId();
    for (const auto& helper : handler.GetHelperObjects<QNServer::ServerObjectDocument>())
        helper->GenerateHashTable(false);
    return 0;
}
