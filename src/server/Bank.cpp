/*
 * Registers the bank's balances field after the base document's own mappings and hands out Bank's
 * mapping table.
 */
#include "server/Bank.h"

#include "server/ServerObjectFields.h"

namespace QNServer {

void Bank::AddMappings(ServerObjectMappings& mappings) {
    ServerObjectDocument::AddMappings(mappings);
    mappings.AddMapping("balances", &Bank::balances);
}

const ServerObjectMappings& Bank::GetMappings() const {
    return ServerObjectMappings::For<Bank>();
}

}  // namespace QNServer
