#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backend/BackendAnswer.h"
#include "backend/BackendRequest.h"
#include "backend/BackendSeed.h"
#include "backend/BackendStore.h"
#include "backend/RequestRecord.h"
#include "backend/SettingsDocuments.h"

namespace QNBackend {

struct CallContext;

// The back-end's calls, independent of HTTP: a request in, an answer out. Paths are
// /<environment>/<endpoint>[/<object>[/<action>]]; each environment has its own players, catalogue,
// settings document, minimum version and maintenance switch.
//
// Every call but player creation is signed: "auth_player_id" names a known player and
// "request_data_hash" is Base64(HMAC-SHA256(the player's creation key, the "request_data" text as
// received)), whose "uri" names the path called. The answer is made only after its writes are
// committed. Safe to call from many threads at once.
class BackendService {
public:
    using Clock = std::function<int64_t()>;  // ms since 1970 UTC

    BackendService(BackendSeed seed, IBackendStore& store, Clock clock);

    BackendAnswer Handle(const BackendRequest& request, RequestRecord& record);

    // Operator switches; false for an unknown environment or player.
    bool SetMaintenance(const std::string& environment, bool on);
    bool SetMinimumVersion(const std::string& environment, const std::string& version);
    bool SetLocked(const std::string& environment, const std::string& playerId, bool locked);
    // What the back-end holds for one player (for the operator): id, locked, the last counted
    // mutation index, bank and inventory balances and consents; none for an unknown player.
    std::optional<QNCore::JsonValue> DescribePlayer(const std::string& environment,
                                                    const std::string& playerId);
    // Sets the player's consent to "admin_revoked".
    bool RevokeConsent(const std::string& environment, const std::string& playerId,
                       const std::string& consentId);

    // The environment's maintenance switch and minimum version as they stand; none for an unknown one.
    struct GateState {
        bool maintenance = false;
        std::string minimumVersion;
    };
    std::optional<GateState> Gate(const std::string& environment);

    // The settings documents served, and their history (for the operator's console).
    SettingsDocuments& Settings() { return m_settings; }
    const BackendSeed& Seed() const { return m_seed; }

    int64_t Now() const { return m_clock(); }
    IBackendStore& Store() { return m_store; }

    // True when `version` is at least `minimum` (dotted numbers; a missing part counts as 0); an
    // unreadable version is never enough.
    static bool VersionAtLeast(const std::string& version, const std::string& minimum);

private:
    BackendAnswer HandleInEnvironment(const EnvironmentSeed& environment, const BackendRequest& request,
                                      const std::vector<std::string>& segments, RequestRecord& record);
    BackendAnswer HandleSigned(CallContext& context);
    BackendAnswer Route(CallContext& context);
    GateState GateOf(const std::string& environment);

    BackendSeed m_seed;
    IBackendStore& m_store;
    Clock m_clock;
    SettingsDocuments m_settings;
    std::mutex m_gateMutex;
    std::map<std::string, GateState> m_gates;
};

}  // namespace QNBackend
