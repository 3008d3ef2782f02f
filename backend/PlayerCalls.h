#pragma once

#include "backend/BackendAnswer.h"
#include "backend/CallContext.h"

namespace QNBackend {

// The player's own record: creation, fetch, update, and the consents kept with it.
class PlayerCalls {
public:
    // POST users: a new player with a random id and a 32-byte signing key from the secure source,
    // a bank holding each currency's "gifted_at_registration", an empty inventory. Unsigned; a
    // resend of the same request ("install_id" and "request_data" text) gets the first player.
    static BackendAnswer Create(CallContext& context);
    // GET users/<id>: the player, and its consents as the helper "gdpr_consent_record".
    static BackendAnswer Get(CallContext& context);
    // PUT users/<id>: country, notification token, advertising and vendor ids, business token.
    static BackendAnswer Update(CallContext& context);
    // PUT gdpr/consent: per "consent_id" the element with the latest "device_time" is kept.
    static BackendAnswer UpdateConsent(CallContext& context);

    // Sets one consent to "admin_revoked" (operator); false when the player has no such consent.
    static bool RevokeConsent(IBackendTransaction& store, const std::string& playerId,
                              const std::string& consentId, int64_t now);

    static constexpr const char* PLAYER = "player";
    static constexpr const char* BANK = "bank";
    static constexpr const char* INVENTORY = "base_inventory";
    static constexpr const char* MUTATION_HISTORY = "mutation_history_data";
    static constexpr const char* CONSENT_RECORD = "gdpr_consent_record";
    static constexpr const char* ADMIN_REVOKED = "admin_revoked";
};

}  // namespace QNBackend
