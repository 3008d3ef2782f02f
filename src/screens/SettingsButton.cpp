/*
 * Forwards a press to the settings popup and keeps no state.
 */
#include "screens/SettingsButton.h"

#include "screens/PopUpSettings.h"

namespace QNUserInterface {

void SettingsButton::OnPress() {
    PopUpSettings::Show();
}

}  // namespace QNUserInterface
