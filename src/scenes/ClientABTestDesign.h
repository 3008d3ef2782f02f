#pragma once

#include "core/services/ClientABTestScriptable.h"

namespace QNScenes {

// The designers' client A/B tests.
class ClientABTestDesign {
public:
    // A neutral test: two equal groups that nothing in the game branches on, so new players are
    // split, stored and reported end to end.
    static constexpr const char* NEUTRAL_TEST = "skidline_neutral_1";

    static QNCore::ClientABTestScriptable Asset();
};

}  // namespace QNScenes
