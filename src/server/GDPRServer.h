#pragma once

#include "core/services/Services.h"
#include "server/BaseServer.h"

#include <cstdint>
#include <string>

namespace QNServer {

// The consent manager's request: one consent answer sent to the server. Nobody hears back; the
// request is kept on disk until the server has it.
class GDPRServer final : public BaseServer {
public:
    // `server` none: Umbrella's.
    explicit GDPRServer(QNCore::IServer* server = nullptr);

    // time: ms since 1970 UTC, when the player answered.
    void UpdateGDPRAgreed(const std::string& version, bool agreed, int64_t time);
    void UpdatePrivacyPolicyAgreed(const std::string& version, bool agreed, int64_t time);
    void SendUpdatedGDPRAgreed(const std::string& version, bool agreed, int64_t time);

private:
    QNCore::IServer* m_server;
};

}  // namespace QNServer
