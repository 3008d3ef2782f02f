/*
 * Binds the player document and its nested acquisition record to their JSON keys. The player's
 * table starts with the document keys and adds eleven of its own, in the order the key table test
 * expects.
 */
#include "server/Player.h"

#include "server/ServerObjectFields.h"

namespace QNServer {

// Calls no base AddMappings: this is a nested part, not a document, so it has no object ID or
// dates.
void Player::Acquisition::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("status", &Acquisition::status);
    mappings.AddMapping("source", &Acquisition::source);
    mappings.AddMapping("source_hash", &Acquisition::sourceHash);
    mappings.AddMapping("campaign", &Acquisition::campaign);
    mappings.AddMapping("campaign_hash", &Acquisition::campaignHash);
}
const ServerObjectMappings& Player::Acquisition::GetMappings() const {
    return ServerObjectMappings::For<Acquisition>();
}

void Player::AddMappings(ServerObjectMappings& mappings) {
    ServerObjectDocument::AddMappings(mappings);
    mappings.AddMapping("country", &Player::country);
    mappings.AddMapping("push_notification_token", &Player::pushNotificationToken);
    // Separate from the acquisition's "status", which sits one level deeper in the JSON.
    mappings.AddMapping("status", &Player::status);
    mappings.AddMapping("last_active", &Player::lastActive);
    mappings.AddMapping("player_type", &Player::playerType);
    // The value is an object, read and written through Acquisition's own mappings.
    mappings.AddMapping("acquisition", &Player::acquisition);
    mappings.AddMapping("record_analytics", &Player::recordAnalytics);
    mappings.AddMapping("advertising_id", &Player::advertisingID);
    mappings.AddMapping("vendor_id", &Player::vendorID);
    mappings.AddMapping("pristine_player", &Player::pristinePlayer);
    mappings.AddMapping("facebook_business_token", &Player::facebookBusinessToken);
}

// Virtual, so a record that the factory returns as its base type still uses the player's full
// table.
const ServerObjectMappings& Player::GetMappings() const {
    return ServerObjectMappings::For<Player>();
}

}  // namespace QNServer
