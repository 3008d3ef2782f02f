#include "ui/popups/PopUpBase.h"

#include "core/events/CoreEvents.h"
#include "core/umbrella/Umbrella.h"
#include "ui/animation/UIAnimator.h"
#include "ui/popups/UIEvents.h"

namespace QNCore::UI {

skid::GameObject* PopUpBase::PopupCanvas() {
    return Umbrella::Instance().Core().GetCanvas();
}

void PopUpBase::PlaceOnTop(skid::GameObject& copy) {
    // Drawn last among the canvas's children, so over everything already there.
    if (copy.GetTransform().GetParent()) copy.GetTransform().SetSiblingIndex(INT_MAX);
}

void PopUpBase::InitialiseBase(std::function<void()> closedCallback) {
    m_closedcallback = std::move(closedCallback);
    ++s_popupsActive;
    m_counted = true;
    m_uiAnimator = GetComponent<UIAnimator>();
    UIEvents::PopUpShown.Raise(s_popupsActive);
    m_backPressed = Events::CoreEvents::SystemBackPressed.Subscribe([this] { HandleBackPressed(); });
}

void PopUpBase::HandleBackPressed() {
    // With popups stacked the back action would be ambiguous, so it closes none of them.
    if (s_popupsActive == 1 && AllowHardBackButtonPress()) OnHardBackButtonPressed();
}

void PopUpBase::Close() {
    if (m_closing || IsDestroyRequested()) return;
    m_closing = true;
    Umbrella::Instance().Audio().PlaySFX(SOUND_BUTTON_NEGATIVE, 0.0f, true, false, {}, SOUND_CHANNEL, 1.0f);
    UIAnimator* animator = m_uiAnimator.Get();
    if (animator && animator->HasAnimationStateWithName(ANIM_OUTRO)) {
        skid::ObjectRef<PopUpBase> self(this);
        auto finished = [self] {
            if (PopUpBase* popup = self.Get()) popup->FinishClosing();
        };
        if (animator->PlayAnimation(ANIM_OUTRO, finished)) return;
        // An outro that cannot start would never finish: the popup would stay on screen for good.
        skid::Log::Warn("popup \"{}\": its outro could not start; closing at once",
                        GetGameObject().GetName());
    }
    FinishClosing();
}

void PopUpBase::FinishClosing() {
    if (IsDestroyRequested()) return;
    std::function<void()> closed = std::move(m_closedcallback);
    m_closedcallback = nullptr;
    if (closed) closed();
    GetScene().Destroy(&GetGameObject());
}

void PopUpBase::OnDestroy() {
    // Requests a popup started would be cancelled here; no popup starts any yet.
    Uncount();
}

PopUpBase::~PopUpBase() {
    // A popup whose object never became active gets no OnDestroy, but was counted.
    Uncount();
}

void PopUpBase::Uncount() {
    m_backPressed.Disconnect();
    if (!m_counted) return;
    m_counted = false;
    --s_popupsActive;
    UIEvents::PopUpClosed.Raise(s_popupsActive);
}

}  // namespace QNCore::UI
