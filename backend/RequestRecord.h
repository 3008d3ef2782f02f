#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QNBackend {

// What one request did, for the request log. Never holds a key or a signature.
struct RequestRecord {
    enum class Signature { ABSENT, VALID, INVALID };

    std::string environment;
    std::string method;
    std::string path;
    std::string player;
    Signature signature = Signature::ABSENT;
    int code = 0;
    // The fault script's rule that answered, or empty.
    std::string fault;
    // Mutation indexes of a partial-online-data batch: applied, refused (counted, not applied) and
    // skipped (at or below the last counted index).
    std::vector<int64_t> applied;
    std::vector<int64_t> refused;
    std::vector<int64_t> skipped;
    // The answer was the kept first answer of the same signed call.
    bool replayed = false;
    double milliseconds = 0;
};

}  // namespace QNBackend
