#include "server/GDPRServer.h"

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
    GDPR::Update(GDPR::GDPROptions({element}), {[](const QNCore::JsonTable&) {}, [](const auto&) {}, nullptr},
                 m_server);
}

}  // namespace QNServer
