#pragma once

#include "platform/events/Event.h"
#include "platform/scene/Object.h"
#include "ui/screens/Screen.h"

namespace skid {
class GameObject;
class Transform;
}  // namespace skid
namespace skid::ui {
class Text;
}

namespace QNGameplay {

class PositionNumber;

// The race's overlay: the level-number banner, the start lights, the live position and ranking,
// the finishing message, the tutorial's hints, the drag hint before the first flick and the word
// that the car fell. The back action pauses the race under a popup.
class GameScreen final : public UI::Screen {
public:
    static constexpr const char* ANIM_INTRO = "intro";
    static constexpr const char* ANIM_NULL = "null";
    // The tutorial panel's button, which hides the panel.
    static constexpr const char* TUTORIAL_OK_BUTTON = "TutorialOk";

    // Scene references, set by the screen's template.
    struct Fields {
        skid::GameObject* finishedSequence = nullptr;
        skid::ui::Text* finishedPositionText = nullptr;
        skid::GameObject* levelNumberSequence = nullptr;
        skid::GameObject* startingSequence = nullptr;
        skid::ui::Text* levelNumberSequenceText = nullptr;
        QNCore::UI::UIAnimator* realTimeRankingAnimator = nullptr;
        skid::GameObject* handTutorial = nullptr;
        skid::GameObject* popupTutorial = nullptr;
        PositionNumber* positionNumber = nullptr;
        skid::Transform* AIHUDTransform = nullptr;
        // "Drag to aim", from the lights going out until the race's first flick.
        skid::GameObject* dragHint = nullptr;
        // That the player's car fell, from the fall until the race starts again.
        skid::GameObject* fellOffMessage = nullptr;
    };
    void Configure(const Fields& fields);

    // The current screen's GameScreen, or none.
    static GameScreen* GetGameScreen();

    void ShowHandFTUE() { SetShown(m_handTutorial, true); }
    void HideHandFTUE() { SetShown(m_handTutorial, false); }
    bool IsHandFTUEActive() const { return IsShown(m_handTutorial); }
    void ShowMainFTUE() { SetShown(m_popupTutorial, true); }
    void HideMainFTUE() { SetShown(m_popupTutorial, false); }
    bool IsMainFTUEActive() const { return IsShown(m_popupTutorial); }
    skid::Transform* GetAIHUDTransform() const;
    bool IsDragHintShown() const { return IsShown(m_dragHint); }
    bool IsFellOffMessageShown() const { return IsShown(m_fellOffMessage); }
    bool IsFinishedSequenceShown() const { return IsShown(m_finishedSequence); }
    // Whether the back action would pause the race now: it runs, the player's car is in it (not
    // waiting for the lights, falling or finished) and no popup is up.
    bool CanPause() const;

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    static void SetShown(const skid::ObjectRef<skid::GameObject>& object, bool shown);
    static bool IsShown(const skid::ObjectRef<skid::GameObject>& object);
    void OnLevelNumberSequence(bool show);
    void OnFirstInput();
    void OnRaceOver(int position);
    void OnRaceStarted();
    void OnSystemBack();
    void ShowFellOffWhenThePlayerFalls();

    skid::ObjectRef<skid::GameObject> m_finishedSequence;
    skid::ObjectRef<skid::ui::Text> m_finishedPositionText;
    skid::ObjectRef<skid::GameObject> m_levelNumberSequence;
    skid::ObjectRef<skid::GameObject> m_startingSequence;
    skid::ObjectRef<skid::ui::Text> m_levelNumberSequenceText;
    skid::ObjectRef<QNCore::UI::UIAnimator> m_realTimeRankingAnimator;
    skid::ObjectRef<skid::GameObject> m_handTutorial;
    skid::ObjectRef<skid::GameObject> m_popupTutorial;
    skid::ObjectRef<PositionNumber> m_positionNumber;
    skid::ObjectRef<skid::GameObject> m_AIHUDTransform;
    skid::ObjectRef<skid::GameObject> m_dragHint;
    skid::ObjectRef<skid::GameObject> m_fellOffMessage;
    bool m_racing = false;  // from the lights going out to the finish
    bool m_hasFlicked = false;
    skid::Connection m_onRaceStarted;
    skid::Connection m_onSystemBack;
    skid::Connection m_onRaceOver;
    skid::Connection m_onLevelNumberSequence;
    skid::Connection m_onFirstInput;
};

}  // namespace QNGameplay
