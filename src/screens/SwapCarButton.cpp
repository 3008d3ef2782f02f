/*
 * Steps the driven car back through the owned ones and keeps the button and its "owned/total"
 * label up to date. Refresh reads everything from the car manager, at start, after a press and
 * whenever a cosmetic is unlocked.
 */
#include "screens/SwapCarButton.h"

#include "core/Tessam.h"
#include "core/utils/TextFormat.h"
#include "progression/CarUnlockManager.h"
#include "progression/UnlockManager.h"

namespace QNGameplay {

void SwapCarButton::Configure(skid::GameObject* button, skid::ui::Text* unlockNumber,
                              QNCore::UI::UIAnimator* anim) {
    m_button = button;
    m_unlockNumber = unlockNumber;
    m_anim = anim;
}

void SwapCarButton::OnStart() {
    m_onUnlocked = UnlockManager::CosmeticUnlocked.Subscribe([this](const std::string&) { Refresh(); });
    Refresh();
}

void SwapCarButton::Refresh() {
    CarUnlockManager* cars = CarUnlockManager::Instance();
    if (!cars) return;
    const int owned = cars->NumberOfUnlocks();
    if (skid::GameObject* button = m_button.Get()) button->SetActive(owned > 1);
    if (skid::ui::Text* text = m_unlockNumber.Get()) {
        std::string format = QNCore::Tessam::GetLocalisedText(UNLOCK_NUMBER_KEY);
        if (format.empty()) format = UNLOCK_NUMBER_FALLBACK;
        // The total is one more than NumberOfCars(): with 3 there and one car owned, the fallback
        // format gives "1/4".
        text->SetText(QNCore::Utils::FormatComposite(
            format, {std::to_string(owned), std::to_string(cars->NumberOfCars() + 1)}));
    }
}

void SwapCarButton::OnPressed() {
    QNCore::Tessam::PlaySFX(SOUND_BUTTON_POSITIVE, 0.0f, true, false, {}, SOUND_CHANNEL, 1.0f);
    if (QNCore::UI::UIAnimator* anim = m_anim.Get()) {
        // The callback runs later, when the animator may be gone, so it holds a checked reference
        // instead of the raw pointer.
        skid::ObjectRef<QNCore::UI::UIAnimator> animRef(anim);
        anim->PlayAnimation(ANIM_PRESS, [animRef] {
            if (QNCore::UI::UIAnimator* pressed = animRef.Get()) pressed->PlayAnimation(ANIM_DEFAULT);
        });
    }
    if (CarUnlockManager* cars = CarUnlockManager::Instance()) cars->CycleBackwardThroughCosmetics();
    Refresh();
}

}  // namespace QNGameplay
