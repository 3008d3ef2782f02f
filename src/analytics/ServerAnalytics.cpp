/*
 * Builds the POST that carries a batch of event records and passes it to the request queue,
 * returning what the queue returns.
 */
#include "analytics/ServerAnalytics.h"

#include "server/Request.h"

namespace QNAnalytics {

void ServerAnalytics::AnalyticsOptions::UpdateArgs(QNCore::JsonTable& args) const {
    // The base goes first so that the common arguments precede the events; the test compares the
    // key order.
    BaseOptions::UpdateArgs(args);
    args.Set(EVENTS, m_events);
    if (m_forceRecordAnalytics) args.Set(FORCE_RECORD_ANALYTICS, true);
}

std::string ServerAnalytics::Send(const AnalyticsOptions& requestOptions,
                                  QNCore::ServerErrorCallback errorCallback,
                                  QNCore::ServerAnswerCallback successCallback, QNCore::IServer* server) {
    auto request = QNServer::CollectionRequest::Make(QNServer::Request::POST, ENDPOINT, requestOptions);
    request->retryRequestFromDisk = true;
    request->ignoreFrozenRequestsFlag = true;
    // The callbacks are moved into the queue entry; the null is the cache callback.
    return QNServer::CollectionRequest::Queue(
        server, std::move(request), "", 0, {std::move(errorCallback), std::move(successCallback), nullptr});
}

}  // namespace QNAnalytics
