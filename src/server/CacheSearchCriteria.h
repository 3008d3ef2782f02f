#pragma once

#include "server/RecordType.h"

#include <map>
#include <string>

namespace QNServer {

// A search of the object cache: documents of `type` (or a class derived from it) whose every
// `fieldData` key holds exactly the expected string.
struct CacheSearchCriteria {
    RecordType type;
    std::map<std::string, std::string> fieldData;  // server key → expected string value
    // Asks the queue to merge the matches into server answers; no search of this game does.
    bool includeInServerResponse = false;

    template <typename T>
    static CacheSearchCriteria Of(std::map<std::string, std::string> fieldData = {}) {
        return CacheSearchCriteria{RecordType::Of<T>(), std::move(fieldData), false};
    }
};

}  // namespace QNServer
