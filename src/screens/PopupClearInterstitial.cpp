/*
 * Keeps a static reference to the latest cover, so that it can be closed without a pointer to it.
 */
#include "screens/PopupClearInterstitial.h"

namespace QNGameplay {

void PopupClearInterstitial::OnCreate() {
    s_thisPopup = this;
}

void PopupClearInterstitial::ClosePopUp() {
    if (PopupClearInterstitial* popup = s_thisPopup.Get()) popup->OnCloseButtonPressed();
}

void PopupClearInterstitial::OnCloseButtonPressed() {
    // Only its own entry is cleared, never a newer cover's.
    if (s_thisPopup.Get() == this) s_thisPopup.Reset();
    Close();
}

void PopupClearInterstitial::OnDestroy() {
    if (s_thisPopup.Get() == this) s_thisPopup.Reset();
    PopUpBase::OnDestroy();
}

}  // namespace QNGameplay
