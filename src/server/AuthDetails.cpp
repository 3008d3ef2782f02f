#include "server/AuthDetails.h"

#include "platform/codec/SecureRandom.h"
#include "platform/log/Log.h"
#include "platform/storage/PreferenceStore.h"
#include "server/ResponseObjectHandler.h"

namespace QNServer {

AuthDetails::AuthDetails(skid::PreferenceStore& store) : m_store(store) {}

bool AuthDetails::LoadFromPlayerPreferences() {
    authCreationKey = m_store.GetString(AUTH_CREATION_KEY);
    authPlayerId = m_store.GetString(AUTH_PLAYER_ID);
    authInstallId = m_store.GetString(AUTH_INSTALL_ID);
    authGameEditionId = m_store.GetString(AUTH_GAME_EDITION_ID);
    authGameEditionVersion = m_store.GetString(AUTH_GAME_EDITION_VERSION);
    facebookAccessToken = m_store.GetString(FACEBOOK_ACCESS_TOKEN);
    authResourceVariant = m_store.GetString(AUTH_RESOURCE_VARIANT);
    freezeRequests = m_store.GetInt(FREEZE_REQUESTS) == 1;
    return HasPlayer();
}

bool AuthDetails::SaveToPlayerPreferences() {
    m_store.SetString(AUTH_CREATION_KEY, authCreationKey);
    m_store.SetString(AUTH_PLAYER_ID, authPlayerId);
    m_store.SetString(AUTH_INSTALL_ID, authInstallId);
    m_store.SetString(AUTH_GAME_EDITION_ID, authGameEditionId);
    m_store.SetString(AUTH_GAME_EDITION_VERSION, authGameEditionVersion);
    m_store.SetString(FACEBOOK_ACCESS_TOKEN, facebookAccessToken);
    m_store.SetInt(FREEZE_REQUESTS, freezeRequests ? 1 : 0);
    if (m_store.Flush()) return true;
    skid::Log::Error("server identity: the preference store did not save it; it is kept for the next save");
    return false;
}

bool AuthDetails::NewInstallId() {
    // Fresh bytes from the system source: an id made from the time could be guessed by anyone who
    // knows roughly when the game was installed.
    auto id = skid::SecureRandom::Base64Text(INSTALL_ID_BYTES);
    if (!id) {
        skid::Log::Error("server identity: no secure random bytes for an install id; keeping the old one");
        return false;
    }
    authInstallId = std::move(*id);
    authGameEditionId = GAME_EDITION_ID;
    return true;
}

bool AuthDetails::SaveAuth(const std::string& playerId, const std::string& creationKey) {
    if (playerId.empty() || creationKey.empty()) {
        // Which one is missing, never the values: the key is a secret.
        skid::Log::Error("server identity: a new player came without {}; nothing is stored",
                         playerId.empty()
                             ? (creationKey.empty() ? "a player id and a creation key" : "a player id")
                             : "a creation key");
        return false;
    }
    authPlayerId = playerId;
    authCreationKey = creationKey;
    authResourceVariant = m_store.GetString(AUTH_RESOURCE_VARIANT);
    return SaveToPlayerPreferences();
}

bool AuthDetails::SaveAuth(const ResponseObjectHandler& answer) {
    return SaveAuth(answer.GetObjectId().value_or(""), answer.GetCreationKey().value_or(""));
}

bool AuthDetails::Logout() {
    // Only the identity goes: the same store holds the player's saved progress.
    for (const char* key :
         {AUTH_CREATION_KEY, AUTH_PLAYER_ID, AUTH_INSTALL_ID, AUTH_GAME_EDITION_ID, AUTH_GAME_EDITION_VERSION,
          FACEBOOK_ACCESS_TOKEN, AUTH_RESOURCE_VARIANT, FREEZE_REQUESTS})
        m_store.DeleteKey(key);
    const bool flushed = m_store.Flush();
    if (!flushed) skid::Log::Error("server identity: the logout did not reach the preference store");
    // No request may be signed with the old key after a logout, saved or not.
    authCreationKey.clear();
    authPlayerId.clear();
    authInstallId.clear();
    authGameEditionId.clear();
    authGameEditionVersion.clear();
    facebookAccessToken.clear();
    authResourceVariant.clear();
    freezeRequests = false;
    return flushed;
}

}  // namespace QNServer
