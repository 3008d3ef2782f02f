#include "server/GDPRServer.h"

#include "platform/log/Log.h"
#include "server/GDPR.h"

namespace QNServer {

GDPRServer::GDPRServer(QNCore::IServer* server) : BaseServer("QNServer::GDPRServer"), m_server(server) {}

void GDPRServer::UpdateGDPRAgreed(const std::string& version, bool agreed, int64_t time) {
    SendUpdatedGDPRAgreed(version, agreed, time);
}

void GDPRServer::UpdatePrivacyPolicyAgreed(const std::string& version, bool agreed, int64_t time) {
    SendUpdatedGDPRAgreed(version, agreed, time);
}

void GDPRServer::SendUpdatedGDPRAgreed(const std::string& version, bool agreed, int64_t time) {
    auto element = std::make_shared<GDPRConsentRecord::Element>();
    element->consentID = version;
    element->status = agreed ? GDPRConsentRecord::CONSENTED : GDPRConsentRecord::REFUSED;
    element->deviceTime = time;
    // Nobody waits for the answer: the request stays on disk until the server has it, so a failure
    // is only noted.
    auto failed = [](const QNCore::JsonTable& error) {
        const QNCore::JsonValue* code = error.Find("code");
        skid::Log::Warn("consent: the update was not taken (code {})", code ? code->AsInt64() : 0);
    };
    GDPR::Update(GDPR::GDPROptions({element}), {failed, [](const auto&) {}, nullptr}, m_server);
}

}  // namespace QNServer
