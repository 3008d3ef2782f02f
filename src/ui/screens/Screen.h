#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "ui/animation/UIAnimator.h"
#include "ui/screens/ScreenID.h"

namespace UI {

// The base of every full-screen screen on the screen stack.
class Screen : public skid::Component {
public:
    ScreenID GetScreenID() const { return m_screenID; }
    void SetScreenID(ScreenID id) { m_screenID = id; }
    QNCore::UI::UIAnimator* GetUIAnimator() const { return m_uiAnimator.Get(); }
    void SetUIAnimator(QNCore::UI::UIAnimator* animator) { m_uiAnimator = animator; }

    // Bound to a back button and to the dark area around the screen: both leave the screen.
    void OnBackPressed();
    void OnBlackClicked();

private:
    ScreenID m_screenID = ScreenID::NONE;
    skid::ObjectRef<QNCore::UI::UIAnimator> m_uiAnimator;
};

}  // namespace UI
