#pragma once

#include "core/services/Services.h"
#include "platform/coroutine/CoroutineScheduler.h"
#include "platform/web/IWebTransport.h"
#include "server/AnswerDecoder.h"
#include "server/AuthDetails.h"
#include "server/Request.h"
#include "server/ServerCache.h"
#include "server/ServerTime.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace skid {
class Device;
class Files;
class PreferenceStore;
}  // namespace skid

namespace QNCore {
class IClientABTestSystem;
}

namespace QNServer {

class ServerObjectFactory;

enum class QueueStatus {
    NEW_REQUEST = 0,
    IN_PROGRESS = 1,
    CANCELED = 2,
    TIMEOUT = 3,
    ERROR = 4,
    REPEAT = 5,
    FINISHED = 6,
    REFRESH = 7,  // sent like NEW_REQUEST; nothing in this game sets it
};

// One caller's interest in a queued call.
struct QueueCallbacks {
    QNCore::ServerErrorCallback error;
    QNCore::ServerAnswerCallback finished;
    QNCore::ServerAnswerCallback cache;
    std::string group;
};

// One queued call and everything its callers wait for.
struct QueueItem {
    QueueStatus status = QueueStatus::NEW_REQUEST;
    std::string uri;  // without query, later with it
    std::shared_ptr<Request> request;
    float responseTimeout = 0.0f;  // seconds; 0 or less: none
    int64_t cacheTimeout = 0;      // milliseconds
    std::vector<QueueCallbacks> callbacks;
    std::string cacheKey;
    bool ditchRequestIfCanceled = false;
    int numRetries = 0;
    skid::CoroutineHandle timeoutTimer;

    // Sending state: which attempt an answer belongs to, what it went out as, and the
    // "request_data" text the kept signature was made over.
    uint64_t attempt = 0;
    skid::WebRequestId webRequest = skid::IWebTransport::NO_REQUEST;
    int sentEnvironment = 0;
    std::string signedText;
    // A disk-kept request that failed in transport or timed out: kept for the cache file, not sent
    // again this run.
    bool keptForDisk = false;
};

// The game's only channel to the back-end server: a queue of signed calls that answers from the
// object cache when it may, merges identical calls, sends the rest twice a second in real time,
// reads the answers on worker threads and calls back on the main thread in the order the answers
// arrived. It obeys the server's control codes (busy, redirect, too old, maintenance, locked,
// freeze) and keeps the server-time offset, the environment and the player's identity.
//
// Everything it needs from the machine is handed in, and it keeps no statics: several servers may
// live side by side, each with its own queue, cache, identity, environment and preference store.
// Main thread only (the decoding workers touch nothing but answer texts).
class Server final : public QNCore::IServer {
public:
    static constexpr int NO_CODE_RETURNED = -1;
    static constexpr int NOTHING = 0;
    static constexpr int REQUEST_SUCCESS = 200;
    static constexpr int CREATE_SUCCESS = 201;
    static constexpr int PROCESSING = 202;
    static constexpr int UPDATE_SUCCESS = 203;
    static constexpr int AUTH_SUCCESS = 205;
    static constexpr int UNAUTHORIZED = 401;
    static constexpr int FORBIDDEN = 403;
    static constexpr int NOT_FOUND = 404;
    static constexpr int CONFLICT = 409;
    static constexpr int LIVE_REDIRECT_ERROR = 421;
    static constexpr int LOCKED = 423;
    static constexpr int FAILED_DEPENDENCY = 424;
    static constexpr int VERSION_ERROR = 426;
    static constexpr int SOFT_SERVER_MAINTENANCE = 428;
    static constexpr int MAINTENANCE_ERROR = 503;
    static constexpr int REQUEST_TIMEOUT = -100;
    static constexpr int NETWORK_LOSS = -101;
    // Local refusal: the call's arguments cannot be written as JSON.
    static constexpr int UNENCODABLE_REQUEST = -1;

    static constexpr int MAX_RETRIES = 2;
    static constexpr float QUEUE_REFRESH_TIME = 0.5f;             // real seconds
    static constexpr float QUEUE_REFRESH_TIME_NO_NETWORK = 5.0f;  // real seconds
    static constexpr float PROCESSING_PAUSE = 30.0f;              // real seconds

    static constexpr const char* ENVIRONMENT_KEY = "currentServerEnviroment";
    static constexpr const char* FREEZE_REQUESTS_KEY = "freeze_requests";
    static constexpr const char* INSTALLED_ON_VERSION_KEY = "installed_on_version_key";

    enum ServerEnviromentID { UNKNOWN = 0, STAGING = 1, UAT = 2, LIVE = 3, NUM = 4 };

    // The scene's server interface: lets the game add record types and shows the forced-upgrade
    // popup.
    class IDelegate {
    public:
        virtual ~IDelegate() = default;
        virtual void RegisterServerObjects(ServerObjectFactory& factory) = 0;
        // The back-end refuses this version of the app; called once per run.
        virtual void ShowForceUpgradePopUp() = 0;
    };

    // What the server is run on; none of it owned, all of it outlives the server.
    struct Services {
        skid::PreferenceStore& preferences;
        skid::Device& device;
        skid::CoroutineScheduler& coroutines;
        skid::IWebTransport& transport;
        ServerObjectFactory& factory;
        // The data directory and the shipped cache; none: the cache lives for the run only.
        const skid::Files* files = nullptr;
    };

    struct Options {
        // Each ends in "/". Empty: there is no back-end, and every call fails at once as a transport
        // failure.
        std::string liveBaseURI;
        std::string testBaseURI;
        long connectTimeoutMs = skid::WebRequest::DEFAULT_CONNECT_TIMEOUT_MS;
        long transferTimeoutMs = skid::WebRequest::DEFAULT_TRANSFER_TIMEOUT_MS;
        size_t decodeThreads = AnswerDecoder::DEFAULT_THREADS;
        // One log line per call sent and per answer (method, URL without query, status); never a
        // query, a body, a key or a signature.
        bool logRequests = false;
        // The server polls the transport once per frame; off when its owner polls a shared one.
        bool pollTransport = true;
    };

    Server(Services services, Options options);
    ~Server() override;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Keeps the delegate (may be none); reads the environment (0 or missing: LIVE, stored) and sets
    // the base URL; loads the identity, making a new install id while there is no player; lets the
    // delegate register its record types; loads the cache; starts the ticker; installs the new-user
    // handler.
    void Initialise(IDelegate* del);
    // Loads the cache files, or rebuilds them from the shipped copy on the first run of this app
    // version (a frozen player gets the shipped diffs instead), and logs what was read.
    void InitialiseCache();
    // This run is the first of a new installation or app version.
    bool IsNewVersion() const { return m_isNewVersion; }
    // Queues a request read back from the cache file: no callbacks, no group, signed again with its
    // stored hash while its text is unchanged.
    void QueueSavedRequest(std::shared_ptr<Request> request);
    // The disk-retried requests not yet answered, in queue order: what the cache file keeps.
    std::vector<std::shared_ptr<Request>> GetSavedRequests() const;

    // cacheTimeout in milliseconds, responseTimeout in seconds (0 or less: none). Returns the queue
    // key, or empty when the call was refused.
    std::string QueueRequest(std::shared_ptr<Request> request, const std::string& groupId,
                             QNCore::ServerErrorCallback errorCallback,
                             QNCore::ServerAnswerCallback finishedCallback,
                             QNCore::ServerAnswerCallback cacheCallback, int64_t cacheTimeout,
                             float responseTimeout);
    void UnqueueRequest(const std::string& key);
    void CancelGroupRequest(const std::string& groupId);
    void MarkRequestAsTrashable(const std::string& key, bool ditch);

    void PauseQueue();
    // Does not end a stop (423, 426, 428, 503): nothing more leaves this run.
    void UnPauseQueue();
    // One queue pass now, unless paused.
    void FlushQueue();
    bool IsQueuePaused() const { return m_queuePaused; }
    // After 423, 426, 428 or 503 nothing more is sent this run.
    bool IsQueueStopped() const { return m_queueStopped; }
    // The item under the key, or none.
    const QueueItem* GetQueueItem(const std::string& key) const;
    size_t GetQueueSize() const { return m_queue.size(); }
    // Blocks until every answer received so far has been read (they are delivered at the next
    // frame), or the time-out (milliseconds) passes; for tools and tests without a frame to wait for.
    bool WaitForDecoding(int timeoutMs) { return m_decoder.WaitIdle(timeoutMs); }

    int64_t GetServerAdjustedEpochTimeMills() const { return m_serverTime.GetServerAdjustedEpochTimeMills(); }
    int64_t GetUTCOffset() const { return m_serverTime.GetUTCOffset(); }
    ServerEnviromentID GetEnvironment() const { return m_currentEnviroment; }
    bool IsCurrentEnvironmentLive() const { return m_currentEnviroment == LIVE; }
    const std::string& GetBaseURI() const { return m_baseURI; }
    bool GetRequestsFrozen() const { return m_authDetails.freezeRequests; }
    // The record types the cache keeps through a clear ("base_inventory", "bank").
    const std::vector<std::string>& GetObjectTypesToKeepInCache() const { return m_objectTypesToKeepInCache; }

    AuthDetails& GetAuthDetails() { return m_authDetails; }
    ServerCache& GetCache() { return m_cache; }

    // The cached record under the id, or none.
    std::shared_ptr<ServerObjectDocument> GetObjectFromCache(const std::string& key) const {
        auto item = m_cache.GetObject(key);
        return item ? item->objectData : nullptr;
    }
    template <typename T>
    std::shared_ptr<T> GetObjectFromCache(const std::string& key) const {
        return std::dynamic_pointer_cast<T>(GetObjectFromCache(key));
    }
    // A record made on the device, stored in the cache under a generated temporary id.
    template <typename T>
    std::shared_ptr<T> CreateServerObject() {
        return m_cache.CreateServerObject<T>();
    }
    void RemoveServerObject(const std::string& id) { m_cache.RemoveObject(id); }
    void SetCacheItemImportant(const std::string& id, bool important) {
        m_cache.SetCacheItemImportant(id, important);
    }

    // Where GetClientABGroupIDFromTestID reads the groups; none: no groups. Outlives the server.
    void SetClientABTestSystem(QNCore::IClientABTestSystem* clientABTests) {
        m_clientABTests = clientABTests;
    }
    // The forced A/B test mode is never on in this game: setting it up does nothing.
    void TryInitialiseForceABSystem() {}
    bool IsForceABTestMode() const { return false; }

    // The handler Initialise installs: keeps the identity a player-creation answer carries.
    void SaveNewPlayerCreatedAuthDetails(const ResponseObjectHandler& answer);
    void SetNewUserHandler(std::function<void(const ResponseObjectHandler&)> handler);

    // The URL of the request without query: the base URL, the endpoint and its escaped segments.
    std::string GetRequestURL(const Request& request) const;

    // IServer
    std::string AddRequest(std::shared_ptr<Request> request, const std::string& groupId,
                           QNCore::ServerErrorCallback error, QNCore::ServerAnswerCallback finished,
                           QNCore::ServerAnswerCallback cache, int64_t cacheTimeout,
                           float responseTimeout) override;
    void WriteOutCache() override;
    bool GetHasAuthPlayer() override { return m_authDetails.HasPlayer(); }
    std::string GetPlayerID() override { return m_authDetails.authPlayerId; }
    bool GetIsLiveEnvironment() override { return IsCurrentEnvironmentLive(); }
    std::string GetClientABGroupIDFromTestID(const std::string& testId) override;
    void NewUserCreated(const std::shared_ptr<ResponseObjectHandler>& answer) override;
    void DoOnApplicationPause(bool paused) override;
    // Does what a pause does: the cache reaches the disk and what is due goes out.
    void DoOnApplicationQuit() override;

private:
    struct PendingAnswer {
        uint64_t ticket;
        std::weak_ptr<QueueItem> item;
        uint64_t attempt;
        bool decoded = false;
        DecodedAnswer answer;
    };

    void SetEnvironment(int environment);
    bool MaySend(const Request& request) const;
    std::shared_ptr<QueueItem> FindActive(const std::string& key) const;
    void StoreItem(std::shared_ptr<QueueItem> item);

    skid::Coroutine Ticker();
    skid::Coroutine FramePump();
    skid::Coroutine ResponseTimeout(std::weak_ptr<QueueItem> item, uint64_t attempt, float seconds);
    skid::Coroutine ProcessingPause();

    void CheckQueue();
    void AuthRequest(const std::shared_ptr<QueueItem>& item);
    void OnTransportAnswer(const std::shared_ptr<QueueItem>& item, uint64_t attempt,
                           const skid::WebResponse& response);
    // True when the status is a control code, now handled.
    bool ApplyControlCode(const std::shared_ptr<QueueItem>& item, long status);
    void StopQueue(const char* why);
    void DeliverDecodedAnswers();
    void HandleAnswer(const std::shared_ptr<QueueItem>& item, DecodedAnswer answer);
    void HandleSuccess(const std::shared_ptr<QueueItem>& item, DecodedAnswer& answer);
    void RetryQueueItem(QueueItem& item, bool forceRetry);
    void QueueItemError(QueueItem& item, QNCore::JsonTable error);
    void TransportFailed(QueueItem& item, const std::string& message);
    void StopTimer(QueueItem& item);

    static void CallFinished(const std::vector<QueueCallbacks>& callbacks,
                             const std::shared_ptr<ResponseObjectHandler>& answer);
    static void CallCache(const std::vector<QueueCallbacks>& callbacks,
                          const std::shared_ptr<ResponseObjectHandler>& answer);
    static void CallError(const std::vector<QueueCallbacks>& callbacks, const QNCore::JsonTable& error);
    static QNCore::JsonTable ErrorTable(int code, const std::string& status);

    Services m_services;
    Options m_options;
    IDelegate* m_delegate = nullptr;
    QNCore::IClientABTestSystem* m_clientABTests = nullptr;
    ServerTime m_serverTime;
    ServerCache m_cache;
    AuthDetails m_authDetails;
    AnswerDecoder m_decoder;
    skid::RoutineHost m_routines;
    std::function<void(const ResponseObjectHandler&)> m_newUserHandler;

    // In the order first queued, so a pass sends in a stable order.
    std::vector<std::shared_ptr<QueueItem>> m_queue;
    std::unordered_map<std::string, std::shared_ptr<QueueItem>> m_queueByKey;
    std::deque<PendingAnswer> m_pendingAnswers;
    std::unordered_set<skid::WebRequestId> m_inFlight;
    uint64_t m_nextTicket = 1;

    bool m_queueActive = false;
    bool m_queuePaused = false;
    bool m_queueStopped = false;
    bool m_networkLoss = false;  // never entered: the transport always answers (status 0 on failure)
    bool m_shownForceUpgrade = false;
    skid::CoroutineHandle m_unpauseTimer;
    std::string m_baseURI;
    ServerEnviromentID m_currentEnviroment = LIVE;
    std::vector<std::string> m_objectTypesToKeepInCache;
    bool m_isNewVersion = false;
};

}  // namespace QNServer
