/*
 * Runs the name label in a live engine scene to check where it is placed and when it goes away.
 * The fixture builds a camera rig, a canvas, a plain object in the car's role and a label under
 * the canvas. The tests call Init, move or destroy the target, and tick the engine so that the
 * label's late update runs. The raw pointers refer to objects of the scene in m_engine and hold
 * only as long as those objects do.
 */
#include "race/UnitHUD.h"

#include "camera/CameraController.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "race/GameController.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

class UnitHUDSceneTest : public ::testing::Test {
protected:
    UnitHUDSceneTest() {
        // The race camera: a rig with its viewing camera at the origin, looking along +z.
        skid::GameObject* rig = GetScene().CreateGameObject("Rig");
        m_camera = GetScene().CreateGameObject("View", &rig->GetTransform())->AddComponent<skid::Camera>();
        // The label takes its camera from the controller; without one its late update returns
        // before placing it.
        GameController::Instance()->SetCameraController(rig->AddComponent<CameraController>());
        m_canvas = GetScene().CreateGameObject("Canvas")->AddComponent<skid::ui::Canvas>();
        m_target = GetScene().CreateGameObject("Car");
        // The label must sit beneath the canvas, because UnitHUD searches its parents for one.
        skid::GameObject* label = GetScene().CreateGameObject("Label", &m_canvas->GetTransform());
        m_rect = label->AddComponent<skid::ui::RectTransform>();
        m_text = GetScene().CreateGameObject("Name", &label->GetTransform())->AddComponent<skid::ui::Text>();
        m_label = label->AddComponent<UnitHUD>();
        m_label->SetNameText(m_text);
    }
    skid::Scene& GetScene() { return m_engine.GetScene(); }

    skid::Engine m_engine;
    skid::Camera* m_camera = nullptr;
    skid::ui::Canvas* m_canvas = nullptr;
    skid::GameObject* m_target = nullptr;
    skid::ui::RectTransform* m_rect = nullptr;
    skid::ui::Text* m_text = nullptr;
    UnitHUD* m_label = nullptr;
};

TEST_F(UnitHUDSceneTest, TheLabelSitsWhereItsCarIsSeenAndFarOffScreenWhenTheCarIsBehind) {
    const glm::vec2 size = m_canvas->GetSize();
    // A point straight ahead is at viewport (0.5, 0.5), and taking off half the canvas leaves
    // zero.
    EXPECT_EQ(UnitHUD::CanvasPosition(*m_camera, {0.0f, 0.0f, 10.0f}, size), glm::vec2(0.0f));
    const glm::vec3 corner = m_camera->ViewportToWorldPoint({1.0f, 1.0f, 10.0f});
    const glm::vec2 atCorner = UnitHUD::CanvasPosition(*m_camera, corner, size);
    EXPECT_NEAR(atCorner.x, size.x / 2.0f, 0.01f);
    EXPECT_NEAR(atCorner.y, size.y / 2.0f, 0.01f);
    EXPECT_EQ(UnitHUD::CanvasPosition(*m_camera, {0.0f, 0.0f, -10.0f}, size),
              glm::vec2(UnitHUD::OFFSCREEN, UnitHUD::OFFSCREEN));

    m_label->Init(&m_target->GetTransform(), "Aiden", true);
    EXPECT_EQ(m_label->GetName(), "Aiden");
    EXPECT_EQ(m_text->GetText(), "Aiden");
    // Viewport (0.25, 0.75) is a quarter of the canvas left of the centre and a quarter above it:
    // 0.25w - 0.5w = -w/4 and 0.75h - 0.5h = h/4.
    m_target->GetTransform().SetPosition(m_camera->ViewportToWorldPoint({0.25f, 0.75f, 20.0f}));
    m_engine.Tick(1.0 / 60.0);
    EXPECT_NEAR(m_rect->GetAnchoredPosition().x, -size.x / 4.0f, 0.01f);
    EXPECT_NEAR(m_rect->GetAnchoredPosition().y, size.y / 4.0f, 0.01f);
    m_target->GetTransform().SetPosition({0.0f, 0.0f, -5.0f});
    m_engine.Tick(1.0 / 60.0);
    EXPECT_EQ(m_rect->GetAnchoredPosition(), m_label->GetOffscreenPos());
}

TEST_F(UnitHUDSceneTest, ALabelStartedOffIsInactiveAndOneWhoseCarIsGoneGoesToo) {
    // The raw m_label would dangle once the label is destroyed, while this reference turns false.
    skid::ObjectRef<UnitHUD> label(m_label);
    m_label->Init(&m_target->GetTransform(), "Zoe", false);
    EXPECT_FALSE(m_label->GetGameObject().IsActiveSelf());
    // Switched back on so that its late update can find the target gone.
    m_label->GetGameObject().SetActive(true);
    GetScene().Destroy(m_target);
    // The label asks for its own destruction during a late update, and the second tick leaves a
    // further frame for that to be carried out.
    m_engine.Tick(1.0 / 60.0);
    m_engine.Tick(1.0 / 60.0);
    EXPECT_FALSE(label);
}

}  // namespace
}  // namespace QNGameplay
