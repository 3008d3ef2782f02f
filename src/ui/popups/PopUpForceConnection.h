#pragma once

#include "ui/popups/PopUpBase.h"

namespace QNCore::UI {

// The framework's forced-connection popup: it holds the game while the device is offline. The
// connection gate that opened it closes it once the device is reachable again; the back key never
// does, or the player would walk past the gate.
class PopUpForceConnection final : public PopUpBase {
protected:
    bool AllowHardBackButtonPress() override { return false; }
};

}  // namespace QNCore::UI
