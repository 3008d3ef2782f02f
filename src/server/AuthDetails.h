#pragma once

#include <cstddef>
#include <string>

namespace skid {
class PreferenceStore;
}

namespace QNServer {

class ResponseObjectHandler;

// The game's identity towards the back-end server: the install id made on this device, the player
// id and signing key the server issues when it creates the player, the platform edition, the app
// version the server cache was prepared for, and the server's request freeze. Each field is kept in
// the preference store under its own name. The signing key and the access token are secrets: they
// never reach the log. Main thread only.
class AuthDetails {
public:
    static constexpr const char* AUTH_CREATION_KEY = "authCreationKey";
    static constexpr const char* AUTH_PLAYER_ID = "authPlayerId";
    static constexpr const char* AUTH_INSTALL_ID = "authInstallId";
    static constexpr const char* AUTH_GAME_EDITION_ID = "authGameEditionId";
    static constexpr const char* AUTH_GAME_EDITION_VERSION = "authGameEditionVersion";
    static constexpr const char* FACEBOOK_ACCESS_TOKEN = "facebookAccessToken";
    static constexpr const char* AUTH_RESOURCE_VARIANT = "authResourceVariant";
    static constexpr const char* FREEZE_REQUESTS = "freezeRequests";

    static constexpr const char* GAME_EDITION_ID = "android";
    // bytes of fresh randomness in an install id (its text is their Base64, 44 characters)
    static constexpr size_t INSTALL_ID_BYTES = 32;

    // Not owned; outlives this record.
    explicit AuthDetails(skid::PreferenceStore& store);

    std::string authCreationKey;  // the signing key issued with the player; empty until then
    std::string authPlayerId;     // empty until the player exists
    std::string authInstallId;
    std::string authGameEditionId;
    std::string authGameEditionVersion;
    std::string facebookAccessToken;  // kept, not used by this game
    std::string authResourceVariant;  // read only: nothing in this game writes it
    bool freezeRequests = false;

    // Reads every field (missing strings read empty; freezeRequests is true exactly when the stored
    // int is 1). True when a player id was loaded.
    bool LoadFromPlayerPreferences();
    // Writes every field except authResourceVariant, then flushes. True when the flush succeeded.
    bool SaveToPlayerPreferences();
    // A new install id from the secure random source and the platform edition; not saved here.
    // False (nothing changed) when no random bytes could be had.
    bool NewInstallId();
    // Keeps a newly created player's identity and saves. An empty player id or key is refused
    // (logged, nothing stored, false).
    bool SaveAuth(const std::string& playerId, const std::string& creationKey);
    // The same from the player-creation answer: its first hit's id and its creation key.
    bool SaveAuth(const ResponseObjectHandler& answer);
    // Deletes the identity's keys from the preference store (nothing else), flushes, and forgets
    // the identity in memory.
    bool Logout();

    bool HasPlayer() const { return !authPlayerId.empty(); }

private:
    skid::PreferenceStore& m_store;
};

}  // namespace QNServer
