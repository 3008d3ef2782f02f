#pragma once

#include <string>

namespace QNGameplay {

// One car the game can show: its identifier in the settings document and the template of its model
// (which the race car and the new-car stage copy).
struct CarData {
    std::string clientID;
    std::string carGo;  // template name; empty: no model
};

}  // namespace QNGameplay
