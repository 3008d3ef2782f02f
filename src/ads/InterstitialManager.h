#pragma once

#include "core/utils/MonoSingleton.h"
#include "platform/coroutine/Coroutine.h"
#include "platform/scene/Object.h"

#include <functional>
#include <string>

namespace QNCore::UI {
class PopUpBase;
}

namespace QNAds {

// Covers an interstitial with the clear-interstitial popup, so the screen under the ad is not seen
// while it comes and goes. The popup only goes up behind an ad that is really on screen: the
// facade completes at once when no ad is shown, which takes the cover down before it appears.
class InterstitialManager final : public QNCore::Utils::MonoSingleton<InterstitialManager> {
public:
    static constexpr float AD_POP_UP_WAIT_TIME = 0.5f;  // real seconds
    static constexpr const char* POPUP_RESOURCE = "Prefabs/PopUps/PopupClearInterstitial";

    void Init() {}
    void TryShowAd(const std::string& location, std::function<void()> callBack);
    void OnInterstitialShown();
    bool IsPopupShown() const { return m_popup.Get() != nullptr; }

private:
    skid::Coroutine ShowPopupAfterWait();
    void OnFinished();

    std::function<void()> m_callBack;
    skid::CoroutineHandle m_popupRoutine;
    skid::ObjectRef<QNCore::UI::PopUpBase> m_popup;
};

}  // namespace QNAds
