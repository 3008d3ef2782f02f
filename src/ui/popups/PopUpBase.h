#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Object.h"
#include "platform/ui/PopupMark.h"

#include <climits>
#include <functional>
#include <string>
#include <type_traits>

namespace QNCore::UI {

class UIAnimator;

// The base of every popup: a copy of a template laid over everything on the framework's popup
// canvas, counted while it lives, closed by its own buttons or by the system back action, with an
// optional "Outro" animation before it goes. A popup owns itself until it is closed.
class PopUpBase : public skid::ui::PopupMark {
public:
    static constexpr const char* ANIM_INTRO = "Intro";
    static constexpr const char* ANIM_OUTRO = "Outro";
    // The audio sound list's entry played on closing, and the channel of interface sounds.
    static constexpr const char* SOUND_BUTTON_NEGATIVE = "ButtonNegative";
    static constexpr int SOUND_CHANNEL = 2;

    // Creates a copy of the template registered under `resourceName` on the popup canvas and returns
    // its T. None when there is no such template, or when the copy has no T: that copy stays where it
    // is, uncounted and without a closed callback.
    template <typename T>
    static T* ShowPopup(const std::string& resourceName, std::function<void()> closedCallback = {}) {
        static_assert(std::is_base_of_v<PopUpBase, T>, "popups derive from PopUpBase");
        skid::Engine* engine = skid::Engine::Current();
        if (!engine) return nullptr;
        skid::GameObject* canvas = PopupCanvas();
        skid::GameObject* copy =
            engine->GetScene().Instantiate(resourceName, canvas ? &canvas->GetTransform() : nullptr);
        return Initialise<T>(copy, std::move(closedCallback));
    }
    // The same with a template given directly (`name` names the copy).
    template <typename T>
    static T* ShowPopup(const std::string& name, const skid::Resources::TemplateBuilder& builder,
                        std::function<void()> closedCallback = {}) {
        static_assert(std::is_base_of_v<PopUpBase, T>, "popups derive from PopUpBase");
        skid::Engine* engine = skid::Engine::Current();
        if (!engine) return nullptr;
        skid::GameObject* canvas = PopupCanvas();
        skid::GameObject* copy =
            engine->GetScene().Instantiate(name, builder, canvas ? &canvas->GetTransform() : nullptr);
        return Initialise<T>(copy, std::move(closedCallback));
    }

    // Plays the closing sound, then the "Outro" when there is one, and goes: the closed callback
    // runs, then the popup is destroyed (at the end of the frame). Without an outro, or when the
    // outro cannot start, that happens at once. A popup closes once: later calls do nothing.
    void Close();
    // Bound to close buttons.
    void OnClosedPopUpPressed() { Close(); }
    bool IsClosing() const { return m_closing; }

    static bool IsTherePopupActive() { return s_popupsActive > 0; }
    static int NumPopupsActive() { return s_popupsActive; }

    ~PopUpBase() override;
    void OnDestroy() override;

protected:
    // Whether the system back action may close this popup (when it is the only one).
    virtual bool AllowHardBackButtonPress() { return true; }
    // What the system back action does when it may: close, unless the popup has a better answer.
    virtual void OnHardBackButtonPressed() { Close(); }

private:
    static skid::GameObject* PopupCanvas();
    static void PlaceOnTop(skid::GameObject& copy);

    template <typename T>
    static T* Initialise(skid::GameObject* copy, std::function<void()> closedCallback) {
        if (!copy) return nullptr;
        PlaceOnTop(*copy);
        T* popup = copy->GetComponent<T>();
        if (!popup) {
            skid::Log::Error("popup \"{}\" has no component of the type asked for; it is left uncounted",
                             copy->GetName());
            return nullptr;
        }
        popup->InitialiseBase(std::move(closedCallback));
        return popup;
    }

    void InitialiseBase(std::function<void()> closedCallback);
    void HandleBackPressed();
    void FinishClosing();
    // Takes this popup off the count once, whichever of destruction or deletion comes first.
    void Uncount();

    static inline int s_popupsActive = 0;
    static void ResetStatics() { s_popupsActive = 0; }
    static inline const bool s_resetRegistered = skid::StaticResets::Register("PopUpBase", &ResetStatics);

    std::function<void()> m_closedcallback;
    skid::ObjectRef<UIAnimator> m_uiAnimator;
    skid::Connection m_backPressed;
    bool m_counted = false;
    bool m_closing = false;
};

}  // namespace QNCore::UI
