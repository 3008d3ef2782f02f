#pragma once

#include "platform/scene/Component.h"

namespace skid::ui {

// Marks the root of a popup, so code that only knows the interface model (the use statistics'
// search for the topmost popup, the renderer) can tell popups from screens. The popup system's
// base class carries it.
class PopupMark : public Component {};

}  // namespace skid::ui
