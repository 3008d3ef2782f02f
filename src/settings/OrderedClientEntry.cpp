/*
 * Ties two keys of an ordered entry to the members they fill, and returns this type's own mapping
 * table through the virtual getter.
 */
#include "settings/OrderedClientEntry.h"

#include "server/ServerObjectFields.h"

namespace QNSettings {

void OrderedClientEntry::AddMappings(QNServer::ServerObjectMappings& mappings) {
    mappings.AddMapping("clientID", &OrderedClientEntry::clientID);
    mappings.AddMapping("order", &OrderedClientEntry::order);
}

const QNServer::ServerObjectMappings& OrderedClientEntry::GetMappings() const {
    return QNServer::ServerObjectMappings::For<OrderedClientEntry>();
}

}  // namespace QNSettings
