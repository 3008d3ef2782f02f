/*
 * Builds the requests for the users endpoint and queues them on the server client. The Make
 * functions only fill in a request, so its content can be examined without sending it; the others
 * build one and hand it to Queue with the caller's group and callbacks. Fetches and updates name
 * an existing player and share OnPlayer, while the creation has no player yet, carries its values
 * in a separate payload, and must report its answer to the server client before the caller hears
 * of it.
 */
#include "server/PlayersRequest.h"

#include "server/Request.h"
#include "server/ResponseObjectHandler.h"

#include <utility>

namespace QNServer {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;

namespace {

// The one place that sets the trailing AddRequest arguments, so every call here is queued alike.
// The returned text is whatever AddRequest gives, passed up unchanged through the public
// functions.
std::string Queue(QNCore::IServer& server, std::shared_ptr<Request> request, const std::string& group,
                  QNCore::ServerErrorCallback error, QNCore::ServerAnswerCallback finished) {
    return server.AddRequest(std::move(request), group, std::move(error), std::move(finished), nullptr, 0,
                             0.0f);
}

// The player id becomes the last part of the path: for "p1" an update goes to users/p1. The
// options write their arguments here, before the callers add their own keys.
std::shared_ptr<Request> OnPlayer(const char* method, const std::string& playerId,
                                  const BaseOptions& options) {
    auto request = std::make_shared<Request>();
    request->method = method;
    request->endpoint = PlayersRequest::ENDPOINT;
    request->uriObject = playerId;
    options.UpdateArgs(request->requestData.args);
    return request;
}

}  // namespace

std::shared_ptr<Request> PlayersRequest::MakeCreateUser(const std::string& locale,
                                                        const JsonTable& clientABGroups,
                                                        const std::string& vendorId) {
    auto request = std::make_shared<Request>();
    request->method = Request::POST;
    request->endpoint = ENDPOINT;
    request->forceDoRequest = true;
    // The values go into unAuthPayload instead of requestData.args, because no player exists yet
    // to sign for.
    request->unAuthPayload.Set("locale", locale);
    // Without groups the key is left out altogether, whereas the locale and vendor id are sent
    // even when empty.
    if (!clientABGroups.Empty()) request->unAuthPayload.Set("client_ab_groups", clientABGroups);
    request->unAuthPayload.Set("vendor_id", vendorId);
    return request;
}

std::shared_ptr<Request> PlayersRequest::MakeGetUsers(const std::string& playerId,
                                                      const BaseOptions& options) {
    auto request = OnPlayer(Request::GET, playerId, options);
    request->ignoreFrozenRequestsFlag = true;
    // The id is sent twice: in the path and as a list of one. For "p1" the argument is player_ids:
    // ["p1"].
    request->requestData.args.Set("player_ids", JsonList{JsonValue(playerId)});
    return request;
}

std::shared_ptr<Request> PlayersRequest::MakeUpdateUser(const std::string& playerId,
                                                        const BaseOptions& options,
                                                        const UserUpdate& update) {
    auto request = OnPlayer(Request::PUT, playerId, options);
    auto& args = request->requestData.args;
    // Pairs each key the server expects with its field in `update`; a new field needs an entry
    // here or it is never sent. The pairs hold pointers, which stay valid because `update`
    // outlives the loop. An empty field means no change: with only the country set to "FR", the
    // loop adds just country: "FR". It follows that this call cannot clear a value on the server.
    for (const auto& [key, value] :
         {std::pair{"country", &update.country}, std::pair{"facebook_auth_code", &update.facebookAuthCode},
          std::pair{"facebook_id", &update.facebookId},
          std::pair{"facebook_business_token", &update.facebookBusinessToken},
          std::pair{"name", &update.name},
          std::pair{"push_notification_token", &update.pushNotificationToken},
          std::pair{"advertising_id", &update.advertisingId}, std::pair{"vendor_id", &update.vendorId}})
        if (!value->empty()) args.Set(key, *value);
    return request;
}

std::string PlayersRequest::CreateUser(QNCore::IServer& server, const std::string& group,
                                       const std::string& locale, const JsonTable& clientABGroups,
                                       const std::string& vendorId, QNCore::ServerErrorCallback error,
                                       QNCore::ServerAnswerCallback finished) {
    // The callback keeps this pointer until the answer comes, so the server client must still
    // exist then.
    QNCore::IServer* client = &server;
    auto created = [client,
                    finished = std::move(finished)](const std::shared_ptr<ResponseObjectHandler>& answer) {
        // Has to come before `finished`: the client takes or refuses the identity here, and the
        // player handler's callback checks the result. It runs even when the caller passed no
        // callback.
        client->NewUserCreated(answer);
        if (finished) finished(answer);
    };
    return Queue(server, MakeCreateUser(locale, clientABGroups, vendorId), group, std::move(error),
                 std::move(created));
}

std::string PlayersRequest::GetUsers(QNCore::IServer& server, const std::string& group,
                                     const std::string& playerId, const BaseOptions& options,
                                     QNCore::ServerErrorCallback error,
                                     QNCore::ServerAnswerCallback finished) {
    return Queue(server, MakeGetUsers(playerId, options), group, std::move(error), std::move(finished));
}

std::string PlayersRequest::UpdateUser(QNCore::IServer& server, const std::string& group,
                                       const std::string& playerId, const BaseOptions& options,
                                       const UserUpdate& update, QNCore::ServerErrorCallback error,
                                       QNCore::ServerAnswerCallback finished) {
    return Queue(server, MakeUpdateUser(playerId, options, update), group, std::move(error),
                 std::move(finished));
}

std::string PlayersRequest::UpdatePlayerAcquisitionData(QNCore::IServer& server, const std::string& group,
                                                        const std::string& playerId,
                                                        const BaseOptions& options,
                                                        const JsonTable& acquisition,
                                                        QNCore::ServerErrorCallback error,
                                                        QNCore::ServerAnswerCallback finished) {
    // Bypasses UserUpdate because the acquisition is a nested table, not a single text. It is set
    // as given, so an empty table is sent too.
    auto request = OnPlayer(Request::PUT, playerId, options);
    request->requestData.args.Set("acquisition", acquisition);
    return Queue(server, std::move(request), group, std::move(error), std::move(finished));
}

}  // namespace QNServer
