#pragma once

#include "core/services/CoreServices.h"
#include "core/services/PopUpOpener.h"
#include "core/stats/UseStatsManager.h"
#include "platform/events/Event.h"
#include "platform/scene/Object.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace skid {
class GameObject;
class Scene;
}  // namespace skid

namespace QNCore::UI {

// The core UI's configuration: the framework's popup templates and the canvas popups go on.
struct CoreUIInterface {
    std::string infoPopupTemplate = "Prefabs/Popups/PopUpInfo";
    std::string forcedConnectionPopupTemplate = "Prefabs/Popups/PopUpForceConnection";
    // None: the core UI makes its own popup canvas, over every other canvas.
    skid::GameObject* canvas = nullptr;
};

// The core UI behind the facade's Core accessor: the information popup and the popup canvas. It
// also passes the platform's back action on as the framework's SystemBackPressed, which the
// popups listen to, and opens the popups that services above the UI ask for by template name.
class CoreUI final : public ICoreUI, public IPopUpOpener {
public:
    static constexpr const char* POPUP_CANVAS_NAME = "PopupCanvas";
    // Above the screens' canvas (order 0), so popups cover every screen.
    static constexpr int POPUP_CANVAS_SORTING_ORDER = 100;

    CoreUI(skid::Scene& scene, CoreUIInterface config);

    // The information popup, through the popup system; a non-empty text replaces its body. When the
    // popup cannot be shown (no template), `closed` runs at once, so a caller waiting on it goes on.
    void ShowPopUpInfo(std::function<void()> closed, const std::string& overrideBodyText) override;
    skid::GameObject* GetCanvas() override;

    // Any popup template registered under that name, through the popup system (PopUpBase).
    bool HasPopUpTemplate(const std::string& templateName) const override;
    std::unique_ptr<IOpenPopUp> OpenPopUp(const std::string& templateName) override;

    const CoreUIInterface& GetConfig() const { return m_config; }

    // For the use statistics' session event: the nearest canvas on a child of the popup canvas or
    // above it (none when there is none), and whether the child is a popup.
    static std::optional<Stats::UseStatsManager::CanvasPlacement> ReadCanvasPlacement(
        skid::GameObject& child);

private:
    CoreUIInterface m_config;
    skid::ObjectRef<skid::GameObject> m_canvas;
    skid::Connection m_systemBack;
};

}  // namespace QNCore::UI
