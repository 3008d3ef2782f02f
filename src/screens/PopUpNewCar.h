#pragma once

#include "platform/events/Event.h"
#include "platform/scene/Object.h"
#include "platform/ui/SceneView.h"
#include "ui/popups/PopUpBase.h"

#include <functional>
#include <string>

namespace QNGameplay {

class NewCarUnlockStage;

// "New car!": shows the gift turning on its stage; closing it (its button, or the back action)
// drives the new car and runs the callback once.
class PopUpNewCar final : public QNCore::UI::PopUpBase {
public:
    static constexpr const char* RESOURCE_NAME = "Prefabs/Popups/PopUpNewCar";

    // Editor value: the part of the popup that shows the stage through the stage's camera.
    void SetStageView(skid::ui::SceneView* view) { m_stageView = view; }

    // The stage belongs to the popup from here on and goes with it.
    void Configure(NewCarUnlockStage* stage, std::string clientID, std::function<void()> closed);
    const std::string& GetClientID() const { return m_clientID; }
    NewCarUnlockStage* GetStage() const { return m_stage.Get(); }

    // Bound to the close button. Only the first tap counts.
    void OnCloseButtonPressed();

    void OnCreate() override;
    void OnDestroy() override;

protected:
    // The race's results wait on this popup's callback: the back action closes it the way its
    // button does, never by the plain close that would skip the callback.
    bool AllowHardBackButtonPress() override { return false; }

private:
    skid::ObjectRef<NewCarUnlockStage> m_stage;
    std::string m_clientID;
    std::function<void()> m_closed;
    bool m_closeHandled = false;
    skid::ObjectRef<skid::ui::SceneView> m_stageView;
    skid::Connection m_backPressed;
};

}  // namespace QNGameplay
