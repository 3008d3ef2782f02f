/*
 * Builds the consent upload: the options turn their elements into arguments, and Update wraps
 * these in a request for the queue.
 */
#include "server/GDPR.h"

#include "server/Request.h"

#include <utility>

namespace QNServer {

void GDPR::GDPROptions::UpdateArgs(QNCore::JsonTable& args) const {
    BaseOptions::UpdateArgs(args);
    QNCore::JsonList consents;
    // Null elements are dropped; if none are left, an empty list is still set.
    for (const auto& element : m_consentList)
        if (element) consents.emplace_back(element->GenerateHashTable(true));
    args.Set("consent_list", std::move(consents));
}

std::string GDPR::Update(const GDPROptions& options, RequestCallbacks callbacks, QNCore::IServer* server) {
    auto request = CollectionRequest::Make(Request::PUT, ENDPOINT, options);
    // The flags must be set before Queue, which takes the request over.
    request->action = CONSENT;
    request->retryRequestFromDisk = true;
    request->ignoreFrozenRequestsFlag = true;
    return CollectionRequest::Queue(server, std::move(request), "", 0, std::move(callbacks));
}

}  // namespace QNServer
