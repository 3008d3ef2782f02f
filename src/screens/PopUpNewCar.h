#pragma once

#include "platform/scene/Object.h"
#include "ui/popups/PopUpBase.h"

#include <functional>
#include <string>

namespace QNGameplay {

class NewCarUnlockStage;

// "New car!": shows the gift on its stage; closing it drives the new car.
class PopUpNewCar final : public QNCore::UI::PopUpBase {
public:
    static constexpr const char* RESOURCE_NAME = "Prefabs/Popups/PopUpNewCar";

    // The stage belongs to the popup from here on and goes with it.
    void Configure(NewCarUnlockStage* stage, std::string clientID, std::function<void()> closed);
    const std::string& GetClientID() const { return m_clientID; }
    NewCarUnlockStage* GetStage() const { return m_stage.Get(); }

    // Bound to the close button. Only the first tap counts.
    void OnCloseButtonPressed();

    void OnDestroy() override;

protected:
    // The race's results wait on this popup's callback, which the back key would skip.
    bool AllowHardBackButtonPress() override { return false; }

private:
    skid::ObjectRef<NewCarUnlockStage> m_stage;
    std::string m_clientID;
    std::function<void()> m_closed;
    bool m_closeHandled = false;
};

}  // namespace QNGameplay
