#pragma once

#include "platform/scene/Object.h"
#include "ui/popups/PopUpBase.h"

namespace QNGameplay {

// A plain cover that the interstitial logic puts up around an interstitial ad and takes down when
// the ad has finished.
class PopupClearInterstitial final : public QNCore::UI::PopUpBase {
public:
    static constexpr const char* RESOURCE_NAME = "Prefabs/PopUps/PopupClearInterstitial";

    // Closes the live one, if any, as its own close button does.
    static void ClosePopUp();
    static PopupClearInterstitial* Current() { return s_thisPopup.Get(); }

    // Bound to its close button.
    void OnCloseButtonPressed();

    void OnCreate() override;
    void OnDestroy() override;

private:
    static inline skid::ObjectRef<PopupClearInterstitial> s_thisPopup;
};

}  // namespace QNGameplay
