#pragma once

#include "ui/popups/PopUpBase.h"

namespace QNGameplay {

// The race paused: the game frozen under a small popup that resumes it or starts the race again.
// The time scale and physics step it found come back exactly when it goes, however it goes (its
// buttons, the back action, or being destroyed with its scene).
class PausePopUp final : public QNCore::UI::PopUpBase {
public:
    static constexpr const char* RESOURCE_NAME = "Prefabs/Popups/PausePopUp";
    static constexpr const char* RESUME_BUTTON = "ResumeButton";
    static constexpr const char* RESTART_BUTTON = "RestartButton";

    // Opens the popup over everything; none when its template is missing.
    static PausePopUp* Show();

    // Bound to the resume button: the game goes on once the popup has gone.
    void OnResumePressed();
    // Bound to the restart button: the race starts again from the start line, at normal speed.
    void OnRestartPressed();

    bool IsFreezing() const { return m_frozen; }

    void OnCreate() override;
    void OnDestroy() override;
    ~PausePopUp() override;

private:
    void Freeze();
    void Unfreeze();

    bool m_frozen = false;
    float m_timeScale = 1.0f;
    float m_fixedDeltaTime = 0.02f;  // scaled seconds per physics step, as found
};

}  // namespace QNGameplay
