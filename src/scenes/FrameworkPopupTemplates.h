#pragma once

#include "platform/scene/Resources.h"

namespace QNScenes {

// The framework's own popups, under the names the core UI configuration gives them: the
// information popup, the forced-connection popup and, under the name start-up gives the server
// client, the forced-upgrade popup.
void RegisterFrameworkPopupTemplates(skid::Resources& resources);

}  // namespace QNScenes
