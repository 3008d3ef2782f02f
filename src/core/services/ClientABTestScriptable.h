#pragma once

#include <string>
#include <vector>

namespace QNCore {

// One group of a client A/B test: the value the game keeps for it and its relative share.
struct ClientABTestGroup {
    std::string clientID;
    float weight = 0.0f;
};

// One test the designers split new players by; the first group is group A.
struct ClientABTest {
    bool assignPlayers = true;
    std::string optimusID;  // shared with the server; empty: never assigned
    std::vector<ClientABTestGroup> groups;
};

// The designers' list of client A/B tests (their content lives with the scenes).
struct ClientABTestScriptable {
    std::vector<ClientABTest> clientABTests;
};

}  // namespace QNCore
