/*
 * Builds what the player sees when a new car is given, which is a small stage with a camera of its
 * own, the popup with a view for it and the swap button, and creates the manager that holds the
 * car list. Each builder puts its behaviour on the root, hangs the parts below it and passes the
 * behaviour the parts it works with. The templates must be registered before they are asked for by
 * name, and the manager is given its cars while its object is inactive.
 */
#include "scenes/CarUnlockTemplates.h"

#include "core/Tessam.h"
#include "platform/math/AnimationCurve.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SceneView.h"
#include "platform/ui/Text.h"
#include "progression/CarUnlockManager.h"
#include "scenes/CarModels.h"
#include "scenes/UILayout.h"
#include "screens/AudioAutoButton.h"
#include "screens/NewCarUnlockStage.h"
#include "screens/PopUpNewCar.h"
#include "screens/ProgressionPopUps.h"
#include "screens/SwapCarButton.h"
#include "ui/animation/UIAnimator.h"

#include <glm/glm.hpp>

#include <string>

namespace QNScenes {
namespace {

using Layout::Element;
using Layout::Label;
using Layout::Linear;
using Layout::Localised;

using skid::ui::AnimatedProperty;

// Designer values. Stage: metres about the stage's origin; the camera frames the car in the
// middle of the popup. UI: canvas units of the 540 x 960 reference screen. Colours linear RGBA.
constexpr glm::vec3 STAGE_CAMERA_POSITION{2.6f, 1.8f, 3.4f};
// About half the height of a car: car_01 is 0.93 m tall from the floor to its roof.
constexpr glm::vec3 STAGE_CAR_FOCUS{0.0f, 0.5f, 0.0f};
constexpr float STAGE_CAMERA_FOV = 35.0f;
constexpr glm::vec4 STAGE_BACKGROUND{0.16f, 0.19f, 0.27f, 1.0f};
constexpr float STAGE_TURN_SPEED = 40.0f;  // degrees a second
constexpr glm::vec3 STAGE_FLOOR_SIZE{4.0f, 0.1f, 4.0f};
constexpr glm::vec4 STAGE_FLOOR_COLOUR{0.30f, 0.32f, 0.38f, 1.0f};

// Leaves 30 units free at each side of the reference screen and 130 above and below.
constexpr glm::vec2 NEW_CAR_PANEL_SIZE{480.0f, 700.0f};
constexpr glm::vec4 NEW_CAR_PANEL_COLOUR{0.10f, 0.12f, 0.18f, 0.9f};
constexpr glm::vec4 EQUIP_BUTTON_COLOUR{0.20f, 0.75f, 0.30f, 1.0f};
constexpr glm::vec2 NEW_CAR_VIEW_POSITION{0.0f, 10.0f};  // between the title and the button
// With its middle at 10 the view spans -210 to 230, which leaves 25 units to the title above,
// starting at 255, and 25 to the button below, ending at -235. Resize one of the three and the
// others need a look.
constexpr glm::vec2 NEW_CAR_VIEW_SIZE{440.0f, 440.0f};
constexpr float POPUP_INTRO_LENGTH = 0.3f;  // seconds
constexpr float POPUP_OUTRO_LENGTH = 0.2f;

constexpr glm::vec2 SWAP_BUTTON_SIZE{110.0f, 110.0f};
constexpr glm::vec4 SWAP_BUTTON_COLOUR{0.95f, 0.55f, 0.10f, 1.0f};
constexpr float SWAP_PRESS_LENGTH = 0.15f;  // seconds
constexpr float SWAP_PRESS_SCALE = 0.85f;
// The swap button's car icon, side on, in canvas units about the icon's middle.
constexpr glm::vec2 SWAP_ICON_POSITION{0.0f, 14.0f};
constexpr glm::vec4 ICON_BODY_COLOUR{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 ICON_WINDOW_COLOUR{0.55f, 0.80f, 1.0f, 1.0f};
constexpr glm::vec4 ICON_WHEEL_COLOUR{0.12f, 0.12f, 0.14f, 1.0f};
struct IconPart {
    const char* name;
    glm::vec2 position;
    glm::vec2 size;
    // A reference, so it must name a constant that lasts as long as the table, as the icon colours
    // above do.
    const glm::vec4& colour;
};
// The window shares the cabin's middle and is smaller, which leaves a rim of 5 units at its sides
// and 3.5 above and below.
constexpr IconPart SWAP_ICON_PARTS[] = {
    {"Body", {0.0f, 0.0f}, {76.0f, 22.0f}, ICON_BODY_COLOUR},
    {"Cabin", {-4.0f, 18.0f}, {44.0f, 16.0f}, ICON_BODY_COLOUR},
    {"Window", {-4.0f, 18.0f}, {34.0f, 9.0f}, ICON_WINDOW_COLOUR},
    {"RearWheel", {-22.0f, -12.0f}, {18.0f, 18.0f}, ICON_WHEEL_COLOUR},
    {"FrontWheel", {22.0f, -12.0f}, {18.0f, 18.0f}, ICON_WHEEL_COLOUR},
};

void BuildStage(skid::GameObject& root) {
    auto* stage = root.AddComponent<QNGameplay::NewCarUnlockStage>();
    skid::GameObject* floor = root.GetScene().CreateGameObject("Floor", &root.GetTransform());
    // Lowered by half its thickness, so the floor's top lies at y = 0, where the car models stand.
    floor->GetTransform().SetLocalPosition({0.0f, -STAGE_FLOOR_SIZE.y * 0.5f, 0.0f});
    floor->AddComponent<skid::MeshFilter>()->SetSharedMesh(UnitCubeMesh());
    floor->GetTransform().SetLocalScale(STAGE_FLOOR_SIZE);
    floor->AddComponent<skid::MeshRenderer>()->SetColor(STAGE_FLOOR_COLOUR);

    // An empty object at the stage's origin that marks the car's place. The stage is given its
    // transform, so the car can come and go without touching the floor or the camera.
    skid::GameObject* spawn = root.GetScene().CreateGameObject("CarSpawn", &root.GetTransform());
    stage->SetCarSpawn(&spawn->GetTransform());

    skid::GameObject* cameraObject = root.GetScene().CreateGameObject("StageCamera", &root.GetTransform());
    cameraObject->GetTransform().SetLocalPosition(STAGE_CAMERA_POSITION);
    // Needs the position set first, since the direction is worked out from where the camera
    // stands.
    cameraObject->GetTransform().LookAt(STAGE_CAR_FOCUS);
    auto* camera = cameraObject->AddComponent<skid::Camera>();
    camera->SetFieldOfView(STAGE_CAMERA_FOV);
    camera->SetBackgroundColor(STAGE_BACKGROUND);
    camera->SetDrawsToScreen(false);  // seen through the popup's view only
    stage->SetTurnSpeed(STAGE_TURN_SPEED);
}

void BuildNewCarPopUp(skid::GameObject& root) {
    // The root fills its parent, so the panel at (0, 0) is placed relative to the whole area the
    // popup covers.
    root.AddComponent<skid::ui::RectTransform>()->StretchToParent();
    auto* popup = root.AddComponent<QNGameplay::PopUpNewCar>();
    skid::GameObject* panel = Element(root, "Panel", {0.0f, 0.0f}, NEW_CAR_PANEL_SIZE);
    panel->AddComponent<skid::ui::Image>()->SetColor(NEW_CAR_PANEL_COLOUR);
    Label(*panel, "Title", {0.0f, 290.0f}, {440.0f, 70.0f}, 52)->SetText(Localised("SwapCosmetic.NewCar"));
    popup->SetStageView(Element(*panel, "CarView", NEW_CAR_VIEW_POSITION, NEW_CAR_VIEW_SIZE)
                            ->AddComponent<skid::ui::SceneView>());
    // The label offers to equip the car, while the press runs the popup's close handler.
    skid::GameObject* equip = Element(*panel, "CloseButton", {0.0f, -280.0f}, {260.0f, 90.0f});
    equip->AddComponent<skid::ui::Image>()->SetColor(EQUIP_BUTTON_COLOUR);
    // The listener holds a reference it can test instead of a bare pointer, so a press that
    // arrives after the popup is gone does nothing.
    skid::ObjectRef<QNGameplay::PopUpNewCar> self(popup);
    equip->AddComponent<skid::ui::Button>()->AddListener([self] {
        if (auto* live = self.Get()) live->OnCloseButtonPressed();
    });
    Label(*equip, "Label", {0.0f, 0.0f}, {240.0f, 70.0f}, 36)->SetText(Localised("SwapCosmetic.Equip"));

    // The name given here must match the panel created above, because the scale states find their
    // target by it.
    Layout::AddPopupScaleStates(root, "Panel", 0.6f, POPUP_INTRO_LENGTH, POPUP_OUTRO_LENGTH);
}

void BuildSwapCarButton(skid::GameObject& root) {
    // Only the size is set; the place is left to whoever puts the button on a screen.
    root.AddComponent<skid::ui::RectTransform>()->SetSizeDelta(SWAP_BUTTON_SIZE);
    auto* swap = root.AddComponent<QNGameplay::SwapCarButton>();
    skid::GameObject* buttonObject = Element(root, "Button", {0.0f, 0.0f}, SWAP_BUTTON_SIZE);
    buttonObject->AddComponent<skid::ui::Image>()->SetColor(SWAP_BUTTON_COLOUR);
    // It plays its own sound: no automatic click.
    buttonObject->SetTag(QNUserInterface::AudioAutoButton::DONT_TRIGGER_AUTO_SOUND_TAG);
    skid::ObjectRef<QNGameplay::SwapCarButton> self(swap);
    buttonObject->AddComponent<skid::ui::Button>()->AddListener([self] {
        if (auto* live = self.Get()) live->OnPressed();
    });
    skid::GameObject* icon = Element(*buttonObject, "CarIcon", SWAP_ICON_POSITION, {80.0f, 50.0f});
    for (const IconPart& part : SWAP_ICON_PARTS) {
        auto* image = Element(*icon, part.name, part.position, part.size)->AddComponent<skid::ui::Image>();
        image->SetColor(part.colour);
        image->SetRaycastTarget(false);  // the press goes to the button under the icon
    }
    // Left without text here: the label goes to the swap component below, which gets it together
    // with the button and the animator.
    skid::ui::Text* number = Label(*buttonObject, "UnlockNumber", {0.0f, -36.0f}, {100.0f, 30.0f}, 22);

    auto* animator = buttonObject->AddComponent<skid::ui::Animator>();
    // One curve drives both axes, so the button keeps its proportions while it shrinks and grows.
    const auto scale = [](skid::AnimationCurve curve) {
        return std::vector<skid::ui::AnimationTrack>{{"", AnimatedProperty::SCALE_X, curve},
                                                     {"", AnimatedProperty::SCALE_Y, curve}};
    };
    // Holds the scale at 1, so a return to this state also undoes a press that was cut short.
    animator->AddState({.name = QNGameplay::SwapCarButton::ANIM_DEFAULT,
                        .length = 0.0f,
                        .tracks = scale(skid::AnimationCurve::Linear({{0.0f, 1.0f}, {1.0f, 1.0f}}))});
    // Starts at 0.85 and grows back to full size in 0.15 s; halfway, at 0.075 s, the scale is
    // 0.925. The curve and the state use the same length, so the growth ends with the state.
    animator->AddState({.name = QNGameplay::SwapCarButton::ANIM_PRESS,
                        .length = SWAP_PRESS_LENGTH,
                        .tracks = scale(Linear(SWAP_PRESS_SCALE, 1.0f, SWAP_PRESS_LENGTH))});
    animator->SetDefaultState(QNGameplay::SwapCarButton::ANIM_DEFAULT);
    // Its state names must match those added to the animator above: a new state has to go into
    // both.
    auto* uiAnimator = buttonObject->AddComponent<QNCore::UI::UIAnimator>();
    uiAnimator->AddState(QNGameplay::SwapCarButton::ANIM_DEFAULT);
    uiAnimator->AddState(QNGameplay::SwapCarButton::ANIM_PRESS);
    // Comes last, when the button, the number and the animator with its states are all in place.
    swap->Configure(buttonObject, number, uiAnimator);
}

}  // namespace

void RegisterCarUnlockTemplates(skid::Resources& resources) {
    // The car models are registered here as well, so one call provides the templates that the
    // catalogue's entries name.
    RegisterCarModels(resources);
    resources.RegisterTemplate(NEW_CAR_UNLOCK_STAGE_TEMPLATE, BuildStage);
    resources.RegisterTemplate(QNGameplay::PopUpNewCar::RESOURCE_NAME, BuildNewCarPopUp);
    resources.RegisterTemplate(SWAP_CAR_BUTTON_TEMPLATE, BuildSwapCarButton);
}

// The popups' instance must exist by the time this is called, as it is told here which stage to
// use. It gets the stage's template name and not an object, so no stage is built at this point.
skid::GameObject* CreateCarUnlockManager(skid::Scene& scene) {
    skid::GameObject* object = scene.CreateGameObject(CAR_UNLOCK_MANAGER_OBJECT);
    // Remembered so that the object ends in the state it was created in instead of being forced
    // active.
    const bool wasActive = object->IsActiveSelf();
    // The cars are editor values: in place before the manager's creation runs.
    object->SetActive(false);
    auto* manager = object->AddComponent<QNGameplay::CarUnlockManager>();
    manager->SetAllCars(CarCatalogue());
    // Switching the object back on is what lets the manager's creation run, so values it needs at
    // that moment must be set above this line.
    object->SetActive(wasActive);
    // The gift is shown by the screens' side, on this stage.
    QNGameplay::ProgressionPopUps::Instance()->SetUnlockStage(NEW_CAR_UNLOCK_STAGE_TEMPLATE);
    return object;
}

}  // namespace QNScenes
