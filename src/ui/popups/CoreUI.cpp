/*
 * Sets up the canvas popups are placed on and opens popups for code that knows only the core
 * interfaces. Requests go through PopUpBase::ShowPopup, which finds the canvas through the
 * Umbrella, so this object has to be registered there before popups are opened. It also forwards
 * the platform's back action as a core event and reports canvas placement to the use statistics.
 */
#include "ui/popups/CoreUI.h"

#include "core/events/CoreEvents.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/PopupMark.h"
#include "platform/ui/SystemBack.h"
#include "ui/popups/PopUpInfo.h"

namespace QNCore::UI {
namespace {

// A popup opened for a service: closed once, by the service, and never reached after it is gone.
class ServicePopUp final : public IOpenPopUp {
public:
    explicit ServicePopUp(PopUpBase* popup) : m_popup(popup) {}
    // The reference is empty once the popup is destroyed, and it is reset after the first close,
    // so later calls find nothing to close.
    void Close() override {
        if (PopUpBase* popup = m_popup.Get()) popup->Close();
        m_popup.Reset();
    }

private:
    skid::ObjectRef<PopUpBase> m_popup;
};

}  // namespace

CoreUI::CoreUI(skid::Scene& scene, CoreUIInterface config) : m_config(std::move(config)) {
    skid::GameObject* canvas = m_config.canvas;
    // Only a canvas made here is kept across scene loads and given a sorting order and scaler; one
    // from the configuration is used as it is.
    if (!canvas) {
        canvas = scene.CreateGameObject(POPUP_CANVAS_NAME);
        scene.KeepAcrossLoads(canvas);
        canvas->AddComponent<skid::ui::Canvas>()->SetSortingOrder(POPUP_CANVAS_SORTING_ORDER);
        // Popups are laid out for the portrait reference and seen whole in a window of any shape.
        canvas->AddComponent<skid::ui::CanvasScaler>()->SetScreenMatchMode(
            skid::ui::CanvasScaler::ScreenMatchMode::EXPAND);
    }
    m_canvas = canvas;
    // Popups are pressed through the scene's event system; make sure there is one.
    skid::ui::EventSystem::Current();
    m_systemBack =
        skid::ui::SystemBack::Pressed.Subscribe([] { Events::CoreEvents::SendSystemBackPressedEvent(); });
}

void CoreUI::ShowPopUpInfo(std::function<void()> closed, const std::string& overrideBodyText) {
    // `closed` is copied, not moved, because the failure branch below still has to call it.
    auto* popup = PopUpBase::ShowPopup<PopUpInfo>(m_config.infoPopupTemplate, closed);
    if (!popup) {
        skid::Log::Error("core UI: the information popup \"{}\" could not be shown",
                         m_config.infoPopupTemplate);
        if (closed) closed();
        return;
    }
    if (!overrideBodyText.empty()) popup->SetBodyText(overrideBodyText);
}

bool CoreUI::HasPopUpTemplate(const std::string& templateName) const {
    skid::Engine* engine = skid::Engine::Current();
    return engine && engine->GetResources().HasTemplate(templateName);
}

std::unique_ptr<IOpenPopUp> CoreUI::OpenPopUp(const std::string& templateName) {
    // Asking for the base type accepts a template with any kind of popup. No closed callback is
    // passed, so the service is not told when the player closes it.
    PopUpBase* popup = PopUpBase::ShowPopup<PopUpBase>(templateName);
    if (!popup) return nullptr;
    return std::make_unique<ServicePopUp>(popup);
}

skid::GameObject* CoreUI::GetCanvas() {
    return m_canvas.Get();
}

std::optional<Stats::UseStatsManager::CanvasPlacement> CoreUI::ReadCanvasPlacement(skid::GameObject& child) {
    // The search starts at the child itself: a popup with its own canvas reports that canvas's
    // order, and one without reports the popup canvas's.
    const auto* canvas = child.GetComponentInParent<skid::ui::Canvas>();
    if (!canvas) return std::nullopt;
    return Stats::UseStatsManager::CanvasPlacement{canvas->GetSortingLayerValue(), canvas->GetSortingOrder(),
                                                   child.GetComponent<skid::ui::PopupMark>() != nullptr};
}

}  // namespace QNCore::UI
