#pragma once

#include "core/json/JsonValue.h"

#include <optional>
#include <string>

namespace QNCore {

// The client A/B groups as the player handler and the server client reach them: the server layer
// asks, the settings layer answers.
class IClientABTestSystem {
public:
    virtual ~IClientABTestSystem() = default;
    // Draws and stores a group for every test not yet assigned on this installation; test id ->
    // group letter of the tests assigned now, or none when none was.
    virtual std::optional<JsonTable> AssignGroups() = 0;
    // Test id -> group letter of every test of the asset with a stored group (the creation request
    // lists them all, so a creation that failed earlier still carries its groups).
    virtual JsonTable GetStoredGroupLetters() = 0;
    // The stored group of the test; none for an empty identifier or a test never assigned.
    virtual std::optional<std::string> GetGroupIDFromTestID(const std::string& optimusID) = 0;
};

}  // namespace QNCore
