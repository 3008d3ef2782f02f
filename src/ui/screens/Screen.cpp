/*
 * Both handlers pop whatever is on top of the stack, which need not be this screen.
 */
#include "ui/screens/Screen.h"

#include "ui/screens/ScreenManager.h"

namespace UI {

void Screen::OnBackPressed() {
    if (ScreenManager* manager = ScreenManager::Instance()) manager->PopScreen();
}

void Screen::OnBlackClicked() {
    if (ScreenManager* manager = ScreenManager::Instance()) manager->PopScreen();
}

}  // namespace UI
