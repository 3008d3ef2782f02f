#pragma once

#include "platform/scene/Resources.h"

namespace QNScenes {

// The framework's own popups, under the names the core UI configuration gives them: the
// information popup and the forced-connection popup.
void RegisterFrameworkPopupTemplates(skid::Resources& resources);

}  // namespace QNScenes
