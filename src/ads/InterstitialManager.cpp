/*
 * Starts the timed cover before asking for the ad, because the facade may answer within the call
 * and OnFinished() must then find the routine to stop. The ad's end and the popup's closing both
 * arrive at OnFinished(), which empties each member before acting on it, so the second arrival
 * does nothing.
 */
#include "ads/InterstitialManager.h"

#include "core/Tessam.h"
#include "ui/popups/PopUpBase.h"

namespace QNAds {

void InterstitialManager::TryShowAd(const std::string& location, std::function<void()> callBack) {
    m_callBack = std::move(callBack);
    OnInterstitialShown();
    QNCore::Tessam::ShowInterstitialAd(location, [ref = skid::ObjectRef<InterstitialManager>(this)] {
        if (InterstitialManager* self = ref.Get()) self->OnFinished();
    });
}

void InterstitialManager::OnInterstitialShown() {
    if (m_popupRoutine.Valid()) StopCoroutine(m_popupRoutine);
    m_popupRoutine = IsActiveAndEnabled() ? StartCoroutine(ShowPopupAfterWait()) : skid::CoroutineHandle{};
}

skid::Coroutine InterstitialManager::ShowPopupAfterWait() {
    co_await skid::WaitRealSeconds{AD_POP_UP_WAIT_TIME};
    m_popupRoutine = {};
    m_popup = QNCore::UI::PopUpBase::ShowPopup<QNCore::UI::PopUpBase>(
        POPUP_RESOURCE, [ref = skid::ObjectRef<InterstitialManager>(this)] {
            if (InterstitialManager* self = ref.Get()) self->OnFinished();
        });
}

void InterstitialManager::OnFinished() {
    if (m_popupRoutine.Valid()) StopCoroutine(m_popupRoutine);
    m_popupRoutine = {};
    if (QNCore::UI::PopUpBase* popup = m_popup.Get()) {
        m_popup.Reset();
        // As its close button does; its closed callback comes back here and finds nothing to do.
        popup->Close();
    }
    // Moved out and cleared before the call, so a callback that starts the next ad can store its
    // own without losing it.
    std::function<void()> callBack = std::move(m_callBack);
    m_callBack = nullptr;
    if (callBack) callBack();
}

}  // namespace QNAds
