/*
 * Queues calls to a back-end server and hands the answers to callers through callbacks.
 * QueueRequest answers from the cache, joins an identical active call or stores a new QueueItem,
 * and CheckQueue, run by Ticker, sends the stored items through AuthRequest. An answer goes
 * through OnTransportAnswer, where control codes act on the queue, then through the decoder and a
 * ticketed waiting line that FramePump empties into HandleAnswer. An item's status and attempt
 * number decide whether a timer or an answer still counts for it. Initialise has to come first: it
 * sets the base URL, the identity and the cache and starts both routines.
 */
#include "server/Server.h"

#include "core/json/JsonSerializer.h"
#include "core/services/IClientABTestSystem.h"
#include "core/utils/TimeUtils.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "platform/storage/PreferenceStore.h"
#include "server/DiffVersions.h"
#include "server/RequestEnvelope.h"
#include "server/ResponseObjectHandler.h"
#include "server/ServerObjectFactory.h"

#include <algorithm>
#include <exception>

namespace QNServer {

using QNCore::JsonTable;
using QNCore::JsonValue;

namespace {

constexpr const char* NO_BACKEND_ERROR = "no back-end server is set";

// The states a queue pass picks up. An item IN_PROGRESS waits for its answer, and the other states
// are final.
bool IsSendable(QueueStatus status) {
    return status == QueueStatus::NEW_REQUEST || status == QueueStatus::REPEAT ||
           status == QueueStatus::REFRESH;
}

// True for the sendable states and IN_PROGRESS: an identical call may still join such an item and
// share its answer.
bool IsActive(QueueStatus status) {
    return status != QueueStatus::FINISHED && status != QueueStatus::ERROR &&
           status != QueueStatus::CANCELED && status != QueueStatus::TIMEOUT;
}

// 202 is absent because ApplyControlCode turns that HTTP status into a retry before the body is
// decoded.
bool IsSuccess(int code) {
    return code == Server::REQUEST_SUCCESS || code == Server::CREATE_SUCCESS ||
           code == Server::UPDATE_SUCCESS || code == Server::AUTH_SUCCESS;
}

template <typename Callback, typename... Args>
void CallGuarded(const char* kind, const Callback& callback, const Args&... args) {
    // Callers may leave callbacks empty; calling an empty std::function would throw and be logged
    // as a caller's fault.
    if (!callback) return;
    // One caller's fault must not keep the others from hearing the answer.
    try {
        callback(args...);
    } catch (const std::exception& e) {
        skid::Log::Error("server queue: one of the {} callbacks threw ({}); the others still run", kind,
                         e.what());
    } catch (...) {
        skid::Log::Error("server queue: one of the {} callbacks threw; the others still run", kind);
    }
}

}  // namespace

// m_serverTime and m_options are declared before m_cache and m_decoder in the class, so they are
// already built when those two take them. Reordering the members would break this.
Server::Server(Services services, Options options)
    : m_services(services),
      m_options(std::move(options)),
      m_cache(services.factory, m_serverTime),
      m_authDetails(services.preferences),
      m_decoder(m_options.decodeThreads),
      m_routines(services.coroutines) {
    ServerCache::Storage storage;
    storage.files = services.files;
    storage.preferences = &services.preferences;
    // The cache reaches the queue only through these lambdas, which capture this; the server
    // cannot be copied, so the pointer keeps naming the right object.
    storage.queueSavedRequest = [this](std::shared_ptr<Request> request) {
        QueueSavedRequest(std::move(request));
    };
    storage.savedRequests = [this] { return GetSavedRequests(); };
    storage.requestsFrozen = [this] { return GetRequestsFrozen(); };
    m_cache.SetStorage(std::move(storage));
}

Server::~Server() {
    // The routines stop before the transfers are cancelled, so no tick can send a new call in
    // between.
    m_queueActive = false;
    m_routines.StopAll();
    // Their completions would reach a server that is gone.
    for (skid::WebRequestId id : m_inFlight) m_services.transport.Cancel(id);
}

void Server::Initialise(IDelegate* del) {
    m_delegate = del;
    int environment = m_services.preferences.GetInt(ENVIRONMENT_KEY, UNKNOWN);
    // A missing value and a stored 0 both read as UNKNOWN and become LIVE without a warning. A
    // stored 7 is not below NUM (4), so it is logged and replaced by 3.
    if (environment <= UNKNOWN || environment >= NUM) {
        if (environment != UNKNOWN)
            skid::Log::Warn("server: stored environment {} is not one the game knows; using live",
                            environment);
        environment = LIVE;
        m_services.preferences.SetInt(ENVIRONMENT_KEY, environment);
        m_services.preferences.Flush();
    }
    // Needed before the cache loads: a saved request queued during loading builds its queue key
    // from the base URL.
    SetEnvironment(environment);

    // Also ahead of the cache, which compares the stored app version and reads the frozen flag
    // from this identity.
    if (!m_authDetails.LoadFromPlayerPreferences()) m_authDetails.NewInstallId();
    if (m_delegate) m_delegate->RegisterServerObjects(m_services.factory);
    // After the record types: the file names its records by their type names.
    m_objectTypesToKeepInCache = {"base_inventory", "bank"};
    InitialiseCache();

    // Set before the routines start, since both loop on this flag and would end at their first
    // check if it were false.
    m_queueActive = true;
    m_routines.Start(Ticker());
    m_routines.Start(FramePump());
    // Replaces a handler set earlier, so SetNewUserHandler has a lasting effect only after
    // Initialise.
    m_newUserHandler = [this](const ResponseObjectHandler& answer) {
        SaveNewPlayerCreatedAuthDetails(answer);
    };
}

void Server::SetEnvironment(int environment) {
    m_currentEnviroment = static_cast<ServerEnviromentID>(environment);
    // UAT and STAGING share the test URL, so moving between those two changes the environment but
    // not the address.
    m_baseURI = m_currentEnviroment == LIVE ? m_options.liveBaseURI : m_options.testBaseURI;
}

std::string Server::GetRequestURL(const Request& request) const {
    return request.GetURL(m_baseURI);
}

bool Server::MaySend(const Request& request) const {
    // The two flags waive different conditions: forceDoRequest lets a call go without a player,
    // yet a freeze still holds it unless ignoreFrozenRequestsFlag is set too.
    if (!request.forceDoRequest && !m_authDetails.HasPlayer()) return false;
    return request.ignoreFrozenRequestsFlag || !GetRequestsFrozen();
}

std::shared_ptr<QueueItem> Server::FindActive(const std::string& key) const {
    auto found = m_queueByKey.find(key);
    // An ended item stays in the map until a quiet pass clears it. Treating it as absent gives a
    // repeated call a fresh item instead of callbacks that would not run.
    if (found == m_queueByKey.end() || !IsActive(found->second->status)) return nullptr;
    return found->second;
}

void Server::StoreItem(std::shared_ptr<QueueItem> item) {
    auto found = m_queueByKey.find(item->cacheKey);
    if (found != m_queueByKey.end()) {
        // The new item takes over the ended one's place, so each key has one entry in both
        // containers. Callers must have ruled out an active item under the key first, or its
        // callbacks would be lost.
        std::replace(m_queue.begin(), m_queue.end(), found->second, item);
        found->second = item;
        return;
    }
    m_queueByKey.emplace(item->cacheKey, item);
    m_queue.push_back(std::move(item));
}

std::string Server::AddRequest(std::shared_ptr<Request> request, const std::string& groupId,
                               QNCore::ServerErrorCallback error, QNCore::ServerAnswerCallback finished,
                               QNCore::ServerAnswerCallback cache, int64_t cacheTimeout,
                               float responseTimeout) {
    return QueueRequest(std::move(request), groupId, std::move(error), std::move(finished), std::move(cache),
                        cacheTimeout, responseTimeout);
}

std::string Server::QueueRequest(std::shared_ptr<Request> request, const std::string& groupId,
                                 QNCore::ServerErrorCallback errorCallback,
                                 QNCore::ServerAnswerCallback finishedCallback,
                                 QNCore::ServerAnswerCallback cacheCallback, int64_t cacheTimeout,
                                 float responseTimeout) {
    // A null request gets an empty key and no callback, while arguments that cannot be encoded
    // also reach the error callback before this method returns.
    if (!request) return {};
    std::vector<QueueCallbacks> callbacks{
        {std::move(errorCallback), std::move(finishedCallback), std::move(cacheCallback), groupId}};
    request->utcOffset = m_serverTime.GetUTCOffset();
    const std::string url = GetRequestURL(*request);
    // Calls that agree in URL and arguments share one item. The URL includes the base, so the same
    // call queued after a redirect to another base gets a different key.
    const std::string key = Request::QueueKey(url, request->requestData.args);
    if (key.empty()) {
        // Every such call would share the empty key and hear each other's answers.
        skid::Log::Error("server queue: the arguments of {} {} cannot be written as JSON; refused",
                         request->method, url);
        CallError(callbacks,
                  ErrorTable(UNENCODABLE_REQUEST, "the request's arguments cannot be written as JSON"));
        return {};
    }

    auto item = std::make_shared<QueueItem>();
    item->uri = url;
    item->request = request;
    item->responseTimeout = responseTimeout;
    item->cacheTimeout = cacheTimeout;
    item->cacheKey = key;

    const bool frozenForIt = GetRequestsFrozen() && !request->ignoreFrozenRequestsFlag;
    // A cached answer is called back inside this method, before the caller has the returned key.
    if (auto cached = m_cache.GetCachedObjectHandler(*request, key)) {
        request->cachedTimestamp = cached->GetCreationTime();
        cached->SetWriteToDisk(request->cacheToDisk);
        cached->SetObjectsAsImportant(request->cacheToDisk);
        const int64_t age = m_serverTime.GetServerAdjustedEpochTimeMills() - cached->GetCreationTime();
        // With a cacheTimeout of 60000, an answer 45000 ms old ends the call here and nothing is
        // queued. With 0, an answer of age 0 already fails the test and the call goes on. Under a
        // freeze the age does not matter.
        if (frozenForIt || age < cacheTimeout) {
            item->status = QueueStatus::FINISHED;
            CallFinished(callbacks, cached);
            return key;
        }
        // Too old to settle the call, but shown at once through the cache callback; the finished
        // callback can still follow with the server's answer.
        CallCache(callbacks, cached);
    }

    // A disk-kept call waits in the queue until it may go; any other is not queued at all.
    if (!MaySend(*request) && !request->retryRequestFromDisk) return key;

    // Looked up only now because a cache callback above may itself have queued the same call. When
    // joining, only the callbacks are kept: the request object and time-outs of the first caller
    // stay in force.
    if (auto active = FindActive(key)) {
        active->callbacks.push_back(std::move(callbacks.front()));
        return key;
    }
    item->callbacks = std::move(callbacks);
    StoreItem(std::move(item));
    return key;
}

void Server::UnqueueRequest(const std::string& key) {
    auto item = FindActive(key);
    if (!item) return;
    // Drops the callbacks of all callers merged into the item, not just one. Without the trashable
    // mark the call itself still goes out.
    item->callbacks.clear();
    if (item->ditchRequestIfCanceled) {
        StopTimer(*item);
        // The transfer is not aborted; the status alone makes a later answer count for nothing.
        item->status = QueueStatus::CANCELED;
    }
}

void Server::CancelGroupRequest(const std::string& groupId) {
    for (const auto& item : m_queue) {
        auto& callbacks = item->callbacks;
        // Walks backwards so that erasing does not shift entries still to be checked: with groups
        // A, B, A, index 2 goes first, then 1 is kept, then 0 goes.
        for (size_t i = callbacks.size(); i-- > 0;)
            if (callbacks[i].group == groupId) callbacks.erase(callbacks.begin() + static_cast<ptrdiff_t>(i));
        // A trashable item that another group still listens to stays active, because its list is
        // not empty.
        if (item->ditchRequestIfCanceled && callbacks.empty() && IsActive(item->status)) {
            StopTimer(*item);
            item->status = QueueStatus::CANCELED;
        }
    }
}

void Server::MarkRequestAsTrashable(const std::string& key, bool ditch) {
    if (auto found = m_queueByKey.find(key); found != m_queueByKey.end())
        found->second->ditchRequestIfCanceled = ditch;
}

void Server::PauseQueue() {
    // Holds back passes only; answers to calls already sent are still delivered by FramePump.
    m_queuePaused = true;
}

void Server::UnPauseQueue() {
    // A stop holds for the rest of the run whoever asks.
    if (!m_queueStopped) m_queuePaused = false;
}

void Server::FlushQueue() {
    if (!m_queuePaused) CheckQueue();
}

// The pointer lasts only as long as the item stays queued: a quiet pass may remove it, and a new
// call under the same key may replace it.
const QueueItem* Server::GetQueueItem(const std::string& key) const {
    auto found = m_queueByKey.find(key);
    return found == m_queueByKey.end() ? nullptr : found->second.get();
}

void Server::SaveNewPlayerCreatedAuthDetails(const ResponseObjectHandler& answer) {
    m_authDetails.SaveAuth(answer);
}

void Server::SetNewUserHandler(std::function<void(const ResponseObjectHandler&)> handler) {
    m_newUserHandler = std::move(handler);
}

void Server::NewUserCreated(const std::shared_ptr<ResponseObjectHandler>& answer) {
    if (answer && m_newUserHandler) m_newUserHandler(*answer);
}

void Server::InitialiseCache() {
    // Without files the version check is skipped too, so IsNewVersion stays false and no installed
    // version is recorded.
    if (!m_cache.HasFiles()) return;
    const std::string appVersion = m_services.device.AppVersion();
    const std::string stored = m_authDetails.authGameEditionVersion;
    if (stored == appVersion) {
        m_cache.LoadCache();
    } else {
        const bool newInstallation = stored.empty();
        // The key records the version first installed. An empty stored version and app 2.0 give
        // 2.0; a stored 1.0 without the key gives 1.0; on an update an existing key is left alone.
        skid::PreferenceStore& preferences = m_services.preferences;
        if (newInstallation)
            preferences.SetString(INSTALLED_ON_VERSION_KEY, appVersion);
        else if (!preferences.HasKey(INSTALLED_ON_VERSION_KEY))
            preferences.SetString(INSTALLED_ON_VERSION_KEY, stored);
        std::vector<std::string> diffs;
        // Only an updated app with frozen requests gets a diff list. A new installation has no
        // earlier version to count from, and in the other cases the list stays empty.
        if (!newInstallation && GetRequestsFrozen()) {
            const auto list = m_services.files->ReadAsset(
                ServerCache::AssetPathOfResource(ServerCache::DIFF_VERSIONS_RESOURCE, ".txt"));
            if (list) diffs = DiffVersions::After(*list, stored);
        }
        m_isNewVersion = true;
        skid::Log::Info("server cache: {} {}; rebuilding the cache",
                        newInstallation ? "new installation of" : "update to", appVersion);
        // The new version is kept only once the rebuilt cache is on disk: otherwise the next start
        // rebuilds again from the old files, which are still there.
        if (m_cache.CleanAndLoadCache(m_objectTypesToKeepInCache, diffs)) {
            m_authDetails.authGameEditionVersion = appVersion;
            m_authDetails.SaveToPlayerPreferences();
        } else {
            // The app version is not advanced here, but the installed-on key set above must still
            // reach the disk.
            preferences.Flush();
        }
    }
    const ServerCache::LoadReport& report = m_cache.GetLoadReport();
    skid::Log::Info("server cache: read {} ({} objects, {} answers, {} saved requests)", report.source,
                    report.objects, report.answers, report.savedRequests);
}

void Server::QueueSavedRequest(std::shared_ptr<Request> request) {
    if (!request) return;
    // Set before queueing: without it, QueueRequest would drop the call whenever it may not be
    // sent yet.
    request->retryRequestFromDisk = true;
    // The text the stored hash was made over: while the request goes out unchanged, it keeps it.
    auto signedText = QNCore::JsonSerializer::JsonEncode(request->requestData.ToJson());
    const std::string key = QueueRequest(request, {}, {}, {}, {}, 0, 0.0f);
    if (key.empty() || !signedText) return;
    // If the call joined an item queued earlier, that item holds another request object, and this
    // text does not belong to it.
    if (auto found = m_queueByKey.find(key); found != m_queueByKey.end() && found->second->request == request)
        found->second->signedText = std::move(*signedText);
}

std::vector<std::shared_ptr<Request>> Server::GetSavedRequests() const {
    std::vector<std::shared_ptr<Request>> saved;
    for (const auto& item : m_queue) {
        // A call refused by the server or by RequestEnvelope ends in ERROR without keptForDisk, so
        // it is not written out; a transport failure or a time-out sets that flag and is.
        if (!item->request->retryRequestFromDisk) continue;
        // An answered one is not kept, so it is not sent twice; one on its way may not arrive.
        if (item->keptForDisk || IsSendable(item->status) || item->status == QueueStatus::IN_PROGRESS)
            saved.push_back(item->request);
    }
    return saved;
}

void Server::WriteOutCache() {
    m_cache.WriteOutSerializeCache(false);
}

std::string Server::GetClientABGroupIDFromTestID(const std::string& testId) {
    // An unknown test and a missing test system both give an empty string.
    return m_clientABTests ? m_clientABTests->GetGroupIDFromTestID(testId).value_or("") : std::string();
}

void Server::DoOnApplicationPause(bool paused) {
    if (!paused) return;
    WriteOutCache();
    if (!m_queuePaused) CheckQueue();
}

void Server::DoOnApplicationQuit() {
    DoOnApplicationPause(true);
}

skid::Coroutine Server::Ticker() {
    while (m_queueActive) {
        // Real seconds: the queue keeps going while the game is in slow motion or frozen.
        co_await skid::WaitRealSeconds{m_networkLoss ? QUEUE_REFRESH_TIME_NO_NETWORK : QUEUE_REFRESH_TIME};
        if (!m_queuePaused) CheckQueue();
    }
}

skid::Coroutine Server::FramePump() {
    while (m_queueActive) {
        // Polling comes first so that a transport failure, which needs no decoding, can be
        // delivered in the same frame.
        if (m_options.pollTransport) m_services.transport.Poll();
        DeliverDecodedAnswers();
        co_await skid::NextFrame{};
    }
}

skid::Coroutine Server::ProcessingPause() {
    co_await skid::WaitRealSeconds{PROCESSING_PAUSE};
    // This routine is ending, so the handle is emptied; otherwise StopQueue would try to stop a
    // timer that has already run.
    m_unpauseTimer = {};
    if (!m_queueStopped) m_queuePaused = false;
}

skid::Coroutine Server::ResponseTimeout(std::weak_ptr<QueueItem> weak, uint64_t attempt, float seconds) {
    co_await skid::WaitRealSeconds{seconds};
    auto item = weak.lock();
    // The timer belongs to one attempt. If attempt 1 was answered with a retry and attempt 2 is
    // under way, 2 differs from 1 and the old timer does nothing.
    if (!item || item->attempt != attempt || item->status != QueueStatus::IN_PROGRESS) co_return;
    // The handle names this very routine; clearing it keeps a later StopTimer from acting on it.
    item->timeoutTimer = {};
    item->status = QueueStatus::TIMEOUT;
    if (item->request->retryRequestFromDisk) item->keptForDisk = true;
    // The list is taken out and the status is final before the callbacks run, so a caller may
    // queue the same call again from inside its callback and get a new item.
    CallError(std::exchange(item->callbacks, {}),
              ErrorTable(REQUEST_TIMEOUT, "Max specified timeout reached"));
}

void Server::CheckQueue() {
    if (m_queue.empty()) return;
    bool sent = false;
    bool inProgress = false;
    // A copy: sending may reach callbacks that queue more.
    const auto items = m_queue;
    for (const auto& item : items) {
        if (IsSendable(item->status)) {
            // Disk-kept calls may be queued before they are allowed to go, so they are checked on
            // each pass. Other calls passed MaySend before being stored.
            if (item->request->retryRequestFromDisk && !MaySend(*item->request)) continue;
            try {
                AuthRequest(item);
                sent = true;
            } catch (const std::exception& e) {
                // The path without its query: a GET's query carries the signature.
                skid::Log::Error("server queue: sending {} failed ({}); the pass goes on",
                                 item->request->requestData.uri, e.what());
            }
        } else if (item->status == QueueStatus::IN_PROGRESS) {
            inProgress = true;
        }
    }
    // Clearing waits for a pass that neither sent nor found a call under way. If A goes out in one
    // pass and is answered, the next quiet pass removes it.
    if (sent || inProgress) return;
    // Disk-kept calls stay for the cache file: the waiting ones and those that failed in transport.
    std::erase_if(m_queue, [](const std::shared_ptr<QueueItem>& item) {
        const bool kept =
            item->request->retryRequestFromDisk && (item->keptForDisk || IsSendable(item->status));
        return !kept;
    });
    // The index is rebuilt from what is left, so the list and the map again hold the same items.
    m_queueByKey.clear();
    for (const auto& item : m_queue) m_queueByKey.emplace(item->cacheKey, item);
}

void Server::AuthRequest(const std::shared_ptr<QueueItem>& item) {
    Request& request = *item->request;
    // Rebuilt for each attempt because a redirect may have changed the base URL since queueing.
    // The cacheKey keeps its first value, so lookups still find the item.
    item->uri = GetRequestURL(request);
    request.requestData.uri = item->uri;
    std::string refusal;
    auto built = RequestEnvelope::Build(request, item->signedText, m_authDetails,
                                        m_services.device.AppVersion(), refusal);
    if (!built) {
        // Ends the item before it counts as an attempt; no timer has started and nothing reaches
        // the transport.
        QueueItemError(*item, ErrorTable(UNENCODABLE_REQUEST, refusal));
        return;
    }
    skid::WebRequest web = std::move(*built);
    web.connectTimeoutMs = m_options.connectTimeoutMs;
    web.transferTimeoutMs = m_options.transferTimeoutMs;
    item->uri = web.url;

    item->status = QueueStatus::IN_PROGRESS;
    // The completion and the timer below carry this number, so whatever belongs to an earlier
    // attempt can be told apart and ignored.
    const uint64_t attempt = ++item->attempt;
    item->sentEnvironment = m_currentEnviroment;
    StopTimer(*item);
    if (item->responseTimeout > 0.0f)
        item->timeoutTimer = m_routines.Start(ResponseTimeout(item, attempt, item->responseTimeout));
    if (m_options.logRequests) skid::Log::Info("server: {} {} sent", request.method, request.requestData.uri);

    if (m_baseURI.empty()) {
        // No back-end: the call fails as if the network were down, after the answers before it.
        item->webRequest = skid::IWebTransport::NO_REQUEST;
        // Enters the line already decoded and passes through HandleAnswer like a real failure, so
        // a disk-kept call is kept here too.
        PendingAnswer failure{m_nextTicket++, item, attempt, true, {}};
        failure.answer.form = DecodedAnswer::Form::TRANSPORT_FAILURE;
        failure.answer.message = NO_BACKEND_ERROR;
        m_pendingAnswers.push_back(std::move(failure));
        return;
    }
    std::weak_ptr<QueueItem> weak = item;
    // The id is known only once sent; the completion always comes later, from a poll.
    auto id = std::make_shared<skid::WebRequestId>(skid::IWebTransport::NO_REQUEST);
    *id = m_services.transport.Send(std::move(web), [this, weak, attempt, id](const skid::WebResponse& r) {
        // Done even when the item is gone, so that the destructor does not cancel a transfer that
        // has ended.
        m_inFlight.erase(*id);
        if (auto answered = weak.lock()) OnTransportAnswer(answered, attempt, r);
    });
    item->webRequest = *id;
    m_inFlight.insert(*id);
}

void Server::OnTransportAnswer(const std::shared_ptr<QueueItem>& item, uint64_t attempt,
                               const skid::WebResponse& response) {
    if (m_options.logRequests)
        skid::Log::Info("server: {} answered {}{}", item->request->requestData.uri, response.status,
                        response.status == 0 ? " (" + response.error + ")" : std::string());
    // A time-out, a cancel or a newer attempt has already settled this one.
    if (item->attempt != attempt || item->status != QueueStatus::IN_PROGRESS) return;
    item->webRequest = skid::IWebTransport::NO_REQUEST;
    // The response time-out covers the wait for the transport only; time spent decoding does not
    // count towards it.
    StopTimer(*item);
    // Control codes act on the HTTP status alone: the body is not decoded and no ticket is used.
    if (ApplyControlCode(item, response.status)) return;

    PendingAnswer pending{m_nextTicket++, item, attempt, false, {}};
    // Status 0 means there was no HTTP answer and so nothing to decode, but the failure still
    // takes its turn behind earlier answers.
    if (response.status == 0) {
        pending.decoded = true;
        pending.answer.form = DecodedAnswer::Form::TRANSPORT_FAILURE;
        pending.answer.message = response.error;
    } else {
        // A worker may finish before the entry is added below; nothing is lost, because results
        // are collected later, on the main thread, in DeliverDecodedAnswers.
        m_decoder.Submit(pending.ticket, response.status, response.body, response.error);
    }
    m_pendingAnswers.push_back(std::move(pending));
}

bool Server::ApplyControlCode(const std::shared_ptr<QueueItem>& item, long status) {
    switch (status) {
        case PROCESSING:
            // Only a running queue starts the un-pause: a stopped one stays stopped.
            if (!m_queuePaused && !m_queueStopped) {
                // A queue that is already paused is left alone: either the un-pause timer is
                // running, or the pause was asked for through PauseQueue and stands.
                m_queuePaused = true;
                m_unpauseTimer = m_routines.Start(ProcessingPause());
            }
            RetryQueueItem(*item, true);
            return true;
        case LIVE_REDIRECT_ERROR: {
            // Several calls sent to one environment may all be redirected: it moves on once.
            if (item->sentEnvironment == m_currentEnviroment) {
                // The chain runs LIVE (3), UAT (2), STAGING (1), then UNKNOWN (0), which fails the
                // call. If A and B were both sent to LIVE, A's redirect moves on to UAT; B's
                // sentEnvironment no longer matches, so B is only repeated.
                const int next = m_currentEnviroment == LIVE  ? UAT
                                 : m_currentEnviroment == UAT ? STAGING
                                                              : UNKNOWN;
                if (next == UNKNOWN) {
                    skid::Log::Error("server: redirected away from the last environment; the call fails");
                    QueueItemError(*item,
                                   ErrorTable(LIVE_REDIRECT_ERROR, "redirected, but no environment is left"));
                    return true;
                }
                skid::Log::Warn("server: redirected; the {} environment from now on",
                                next == UAT ? "UAT" : "staging");
                SetEnvironment(next);
                // Stored, so the next start begins in this environment rather than being
                // redirected again.
                m_services.preferences.SetInt(ENVIRONMENT_KEY, next);
                m_services.preferences.Flush();
            }
            RetryQueueItem(*item, true);
            return true;
        }
        case VERSION_ERROR:
            StopQueue("this version of the app is refused");
            // Stays sendable on a stopped queue: no callback runs for it now, and a disk-kept call
            // still counts as unanswered in GetSavedRequests.
            item->status = QueueStatus::REPEAT;
            // Several calls under way may each be refused with 426; the flag keeps the popup to
            // one.
            if (!m_shownForceUpgrade && m_delegate) {
                m_shownForceUpgrade = true;
                m_delegate->ShowForceUpgradePopUp();
            }
            return true;
        case MAINTENANCE_ERROR:
        case SOFT_SERVER_MAINTENANCE:
            StopQueue("the server is in maintenance");
            RetryQueueItem(*item, true);
            return true;
        case LOCKED:
            StopQueue("the player is locked");
            item->status = QueueStatus::REPEAT;
            return true;
        default:
            return false;
    }
}

void Server::StopQueue(const char* why) {
    // Logs only the first reason; calls already under way can bring further stop codes.
    if (!m_queueStopped) skid::Log::Warn("server: {}; nothing more is sent this run", why);
    m_queuePaused = true;
    m_queueStopped = true;
    // A timer left over from a 202 has no more use once the queue is stopped.
    if (m_unpauseTimer.Valid()) {
        m_routines.Stop(m_unpauseTimer);
        m_unpauseTimer = {};
    }
}

// Tickets are numbered by arrival. If 6 is decoded before 5, the front entry 5 is not ready and
// the loop ends; once 5 is read, both go out, 5 first.
void Server::DeliverDecodedAnswers() {
    for (auto& [ticket, answer] : m_decoder.TakeFinished()) {
        for (PendingAnswer& pending : m_pendingAnswers) {
            if (pending.ticket != ticket) continue;
            pending.answer = std::move(answer);
            pending.decoded = true;
            break;
        }
    }
    // In the order the answers arrived, whichever finished decoding first.
    while (!m_pendingAnswers.empty() && m_pendingAnswers.front().decoded) {
        // Taken out of the line before it is handled, because callbacks may send calls that add
        // entries to the same deque.
        PendingAnswer pending = std::move(m_pendingAnswers.front());
        m_pendingAnswers.pop_front();
        auto item = pending.item.lock();
        // Checked again because the item may have been cancelled while its answer was being
        // decoded.
        if (!item || item->attempt != pending.attempt || item->status != QueueStatus::IN_PROGRESS) continue;
        HandleAnswer(item, std::move(pending.answer));
    }
}

void Server::HandleAnswer(const std::shared_ptr<QueueItem>& item, DecodedAnswer answer) {
    if (answer.serverTime) {
        int64_t offset = 0;
        // The offset is server time minus device time: 105000 against 100000 gives 5000. A server
        // time so extreme that the subtraction overflows leaves the previous offset in place.
        if (!__builtin_sub_overflow(*answer.serverTime, QNCore::Utils::TimeUtils::GetEpochTimeMills(),
                                    &offset))
            m_serverTime.SetUTCOffset(offset);
    }
    switch (answer.form) {
        case DecodedAnswer::Form::TRANSPORT_FAILURE:
            TransportFailed(*item, answer.message);
            return;
        case DecodedAnswer::Form::UNREADABLE:
            skid::Log::Warn("server: {} from {}", answer.message, item->request->requestData.uri);
            QueueItemError(*item, ErrorTable(answer.code, answer.message));
            return;
        case DecodedAnswer::Form::OUTER_MESSAGE:
            QueueItemError(*item, ErrorTable(answer.code, answer.message));
            return;
        case DecodedAnswer::Form::RESPONSE:
            break;
    }
    if (IsSuccess(answer.code)) {
        HandleSuccess(item, answer);
    } else if (answer.code == NOTHING) {
        // Ends the item without a word; left in progress it would swallow every identical call.
        item->status = QueueStatus::FINISHED;
        item->callbacks.clear();
    } else {
        JsonTable error = ErrorTable(answer.code, answer.message);
        error.Set("resources", std::move(answer.resources));
        QueueItemError(*item, std::move(error));
    }
}

void Server::HandleSuccess(const std::shared_ptr<QueueItem>& item, DecodedAnswer& answer) {
    // Final before the callbacks run, so that a repeat queued from one of them does not join this
    // answered item.
    item->status = QueueStatus::FINISHED;
    const JsonValue* extra = answer.resources.Find(ResponseObjectHandler::EXTRA_DATA);
    // The key's presence decides, not its value: even a false under it freezes. A later success
    // without the key lifts the freeze.
    const bool frozen = extra && extra->IsTable() && extra->Find(FREEZE_REQUESTS_KEY) != nullptr;
    if (frozen != m_authDetails.freezeRequests) {
        skid::Log::Info("server: requests are {}", frozen ? "frozen" : "no longer frozen");
        m_authDetails.freezeRequests = frozen;
        m_authDetails.SaveToPlayerPreferences();
    }
    const Request& request = *item->request;
    if (frozen && !request.ignoreFrozenRequestsFlag) {
        // The answer that brings a freeze is neither cached nor reported to its callers, unless
        // the request ignores the freeze.
        item->callbacks.clear();
        return;
    }
    // Moves the resources out, so extra, which points into them, must not be used from here on.
    auto handler = std::make_shared<ResponseObjectHandler>(std::move(answer.resources), m_cache);
    // Cached before the callbacks run, so a caller that asks for the same call again can already
    // be served from the cache.
    m_cache.AddRequest(item->cacheKey, handler);
    if (request.cacheToDisk) handler->SetWriteToDisk(true);
    CallFinished(std::exchange(item->callbacks, {}), handler);
}

void Server::RetryQueueItem(QueueItem& item, bool forceRetry) {
    // Without force, counts 0 and 1 allow another attempt and 2 ends the item with NETWORK_LOSS. A
    // forced retry ignores the limit but still raises the count.
    if (forceRetry || item.numRetries < MAX_RETRIES) {
        item.status = QueueStatus::REPEAT;
        ++item.numRetries;
        return;
    }
    QueueItemError(item, ErrorTable(NETWORK_LOSS, "Max retries exceeded"));
}

void Server::TransportFailed(QueueItem& item, const std::string& message) {
    // A disk-kept call is not lost to a bad connection: the cache file keeps it for the next start.
    if (item.request->retryRequestFromDisk) item.keptForDisk = true;
    // Callers hear of a transport failure as code 0, whereas a decoded answer with code 0 ends its
    // item silently in HandleAnswer.
    QueueItemError(item, ErrorTable(NOTHING, message));
}

void Server::QueueItemError(QueueItem& item, JsonTable error) {
    StopTimer(item);
    item.status = QueueStatus::ERROR;
    // Emptying the list first means no callback can run twice, even if a callback comes back into
    // the queue.
    CallError(std::exchange(item.callbacks, {}), error);
}

void Server::StopTimer(QueueItem& item) {
    // An item without a timer, or with one already stopped, passes through unchanged, so callers
    // need not check.
    if (!item.timeoutTimer.Valid()) return;
    m_routines.Stop(item.timeoutTimer);
    item.timeoutTimer = {};
}

// Callbacks run in the order the callers joined, over a list that is not the item's own, so
// changes to the queue cannot disturb the loop.
void Server::CallFinished(const std::vector<QueueCallbacks>& callbacks,
                          const std::shared_ptr<ResponseObjectHandler>& answer) {
    for (const QueueCallbacks& callback : callbacks) CallGuarded("finished", callback.finished, answer);
}

void Server::CallCache(const std::vector<QueueCallbacks>& callbacks,
                       const std::shared_ptr<ResponseObjectHandler>& answer) {
    for (const QueueCallbacks& callback : callbacks) CallGuarded("cache", callback.cache, answer);
}

void Server::CallError(const std::vector<QueueCallbacks>& callbacks, const JsonTable& error) {
    for (const QueueCallbacks& callback : callbacks) CallGuarded("error", callback.error, error);
}

// The shape error callbacks receive; for a decoded answer with an error code, HandleAnswer adds
// its resources to the table.
JsonTable Server::ErrorTable(int code, const std::string& status) {
    JsonTable error;
    error.Set("code", code);
    error.Set("status", status);
    return error;
}

}  // namespace QNServer
