/*
 * Binds the mutation counter to its JSON key.
 */
#include "server/MutationHistoryData.h"

#include "server/ServerObjectFields.h"

namespace QNServer {

void MutationHistoryData::AddMappings(ServerObjectMappings& mappings) {
    ServerObjectDocument::AddMappings(mappings);
    // The same numbering as the "mutation_index" that PartialOnlineData sends with each change.
    mappings.AddMapping("current_mutation_index", &MutationHistoryData::currentMutationIndex);
}

const ServerObjectMappings& MutationHistoryData::GetMappings() const {
    return ServerObjectMappings::For<MutationHistoryData>();
}

}  // namespace QNServer
