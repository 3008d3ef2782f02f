#pragma once

#include "core/json/JsonTable.h"
#include "core/services/Services.h"
#include "server/BaseOptions.h"

#include <memory>
#include <string>

namespace QNServer {

class Request;

// The player calls, each filled into a `Request` and queued on the server client it is given (so
// several clients may run side by side, each with its own player). No cache time-out, no response
// time-out, the caller's request group. Each returns the queue key, or empty when nothing was queued.
class PlayersRequest {
public:
    static constexpr const char* ENDPOINT = "users";

    // What `UpdateUser` may change; empty values are not sent.
    struct UserUpdate {
        std::string country;
        std::string facebookAuthCode;
        std::string facebookId;
        std::string facebookBusinessToken;
        std::string name;
        std::string pushNotificationToken;
        std::string advertisingId;
        std::string vendorId;
    };

    // POST "users", sent before a player id exists. On success the client keeps the new identity
    // (IServer::NewUserCreated) before `finished` hears the answer. `clientABGroups` (test id ->
    // group) is sent only when it holds a group.
    static std::string CreateUser(QNCore::IServer& server, const std::string& group,
                                  const std::string& locale, const QNCore::JsonTable& clientABGroups,
                                  const std::string& vendorId, QNCore::ServerErrorCallback error,
                                  QNCore::ServerAnswerCallback finished);
    // GET "users/<player id>": not kept on disk, sent through a freeze.
    static std::string GetUsers(QNCore::IServer& server, const std::string& group,
                                const std::string& playerId, const BaseOptions& options,
                                QNCore::ServerErrorCallback error, QNCore::ServerAnswerCallback finished);
    // PUT "users/<player id>" with the non-empty fields of `update`: not kept on disk.
    static std::string UpdateUser(QNCore::IServer& server, const std::string& group,
                                  const std::string& playerId, const BaseOptions& options,
                                  const UserUpdate& update, QNCore::ServerErrorCallback error,
                                  QNCore::ServerAnswerCallback finished);
    // PUT "users/<player id>" with the "acquisition" section.
    static std::string UpdatePlayerAcquisitionData(QNCore::IServer& server, const std::string& group,
                                                   const std::string& playerId, const BaseOptions& options,
                                                   const QNCore::JsonTable& acquisition,
                                                   QNCore::ServerErrorCallback error,
                                                   QNCore::ServerAnswerCallback finished);

    // The requests as queued, for callers that queue them themselves.
    static std::shared_ptr<Request> MakeCreateUser(const std::string& locale,
                                                   const QNCore::JsonTable& clientABGroups,
                                                   const std::string& vendorId);
    static std::shared_ptr<Request> MakeGetUsers(const std::string& playerId, const BaseOptions& options);
    static std::shared_ptr<Request> MakeUpdateUser(const std::string& playerId, const BaseOptions& options,
                                                   const UserUpdate& update);
};

}  // namespace QNServer
