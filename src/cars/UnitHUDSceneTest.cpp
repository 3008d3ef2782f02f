/*
 * Runs name labels in a real scene with a camera, a canvas and cars, and checks where they sit,
 * how visible they are and in what order they draw. Cars are placed by turning a chosen viewport
 * point and depth back into a world position, so the expected label position follows from simple
 * fractions of the canvas size. Engine ticks drive the labels' late updates, and the results are
 * read from rectangles, canvas groups and the sibling order.
 */
#include "cars/UnitHUD.h"

#include "camera/CameraController.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "race/GameController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNGameplay {
namespace {

// Builds the minimum a label needs: a race camera reachable through the game controller, a canvas
// above the label and a car to follow. The scene owns the objects behind the raw pointers.
class UnitHUDSceneTest : public ::testing::Test {
protected:
    UnitHUDSceneTest() {
        // The race camera: a rig with its viewing camera at the origin, looking along +z.
        skid::GameObject* rig = GetScene().CreateGameObject("Rig");
        m_camera = GetScene().CreateGameObject("View", &rig->GetTransform())->AddComponent<skid::Camera>();
        GameController::Instance()->SetCameraController(rig->AddComponent<CameraController>());
        m_canvas = GetScene().CreateGameObject("Canvas")->AddComponent<skid::ui::Canvas>();
        m_target = GetScene().CreateGameObject("Car");
        // This label hangs directly under the canvas, so its anchored position can be compared
        // with offsets from the canvas's centre.
        skid::GameObject* label = GetScene().CreateGameObject("Label", &m_canvas->GetTransform());
        m_rect = label->AddComponent<skid::ui::RectTransform>();
        m_text = GetScene().CreateGameObject("Name", &label->GetTransform())->AddComponent<skid::ui::Text>();
        m_label = label->AddComponent<UnitHUD>();
        m_label->SetNameText(m_text);
    }
    skid::Scene& GetScene() { return m_engine.GetScene(); }

    // A label area that covers the canvas but for a band of `band` canvas units at the top, as the
    // game screen keeps its HUD clear of labels.
    skid::GameObject* LabelArea(float band) {
        skid::GameObject* area = GetScene().CreateGameObject("Labels", &m_canvas->GetTransform());
        auto* rect = area->AddComponent<skid::ui::RectTransform>();
        rect->StretchToParent();
        // Shrinking about the centre alone would leave half the band free at each end; moving down
        // by the other half puts the bottom edge back and the whole band at the top. A band of 280
        // means a shift of 140.
        rect->SetSizeDelta({0.0f, -band});
        rect->SetAnchoredPosition({0.0f, -band / 2.0f});
        return area;
    }
    // A label like the game's under `parent`, following a new car at `viewport` (x, y, depth).
    UnitHUD* LabelFor(skid::GameObject& parent, const std::string& name, glm::vec3 viewport) {
        // The car's name is built from the label's, so a test can find it in the scene later.
        skid::GameObject* car = GetScene().CreateGameObject(name + "Car");
        car->GetTransform().SetPosition(m_camera->ViewportToWorldPoint(viewport));
        skid::GameObject* label = GetScene().CreateGameObject(name, &parent.GetTransform());
        // The height matters to the fade tests: the top lies 20 above the centre, and the fade
        // runs over 40 units.
        label->AddComponent<skid::ui::RectTransform>()->SetSizeDelta({200.0f, 40.0f});
        label->AddComponent<skid::ui::CanvasGroup>();
        auto* hud = label->AddComponent<UnitHUD>();
        hud->Init(&car->GetTransform(), name, true);
        return hud;
    }
    // Names in sibling order, which is also drawing order from back to front.
    static std::vector<std::string> Order(const skid::GameObject& parent) {
        std::vector<std::string> names;
        for (const skid::Transform* child : parent.GetTransform().Children())
            names.push_back(child->GetGameObject().GetName());
        return names;
    }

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
    EXPECT_EQ(UnitHUD::CanvasPosition(*m_camera, {0.0f, 0.0f, 10.0f}, size), glm::vec2(0.0f));
    // The viewport's top right corner must land half the canvas size from the centre on both axes.
    const glm::vec3 corner = m_camera->ViewportToWorldPoint({1.0f, 1.0f, 10.0f});
    const glm::vec2 atCorner = UnitHUD::CanvasPosition(*m_camera, corner, size);
    EXPECT_NEAR(atCorner.x, size.x / 2.0f, 0.01f);
    EXPECT_NEAR(atCorner.y, size.y / 2.0f, 0.01f);
    EXPECT_EQ(UnitHUD::CanvasPosition(*m_camera, {0.0f, 0.0f, -10.0f}, size),
              glm::vec2(UnitHUD::OFFSCREEN, UnitHUD::OFFSCREEN));

    m_label->Init(&m_target->GetTransform(), "Aiden", true);
    EXPECT_EQ(m_label->GetName(), "Aiden");
    EXPECT_EQ(m_text->GetText(), "Aiden");
    m_target->GetTransform().SetPosition(m_camera->ViewportToWorldPoint({0.25f, 0.75f, 20.0f}));
    m_engine.Tick(1.0 / 60.0);
    // A quarter across is 0.25 - 0.5 = -0.25 of the width from the centre; three quarters up is
    // +0.25 of the height.
    EXPECT_NEAR(m_rect->GetAnchoredPosition().x, -size.x / 4.0f, 0.01f);
    EXPECT_NEAR(m_rect->GetAnchoredPosition().y, size.y / 4.0f, 0.01f);
    m_target->GetTransform().SetPosition({0.0f, 0.0f, -5.0f});
    m_engine.Tick(1.0 / 60.0);
    // Exact equality works because the off-screen position is assigned without arithmetic.
    EXPECT_EQ(m_rect->GetAnchoredPosition(), m_label->GetOffscreenPos());
}

TEST_F(UnitHUDSceneTest, ALabelStartedOffIsInactiveAndOneWhoseCarIsGoneGoesToo) {
    // The reference turns false when the label is gone, where the raw pointer would dangle.
    skid::ObjectRef<UnitHUD> label(m_label);
    m_label->Init(&m_target->GetTransform(), "Zoe", false);
    EXPECT_FALSE(m_label->GetGameObject().IsActiveSelf());
    // Switched back on so that its late update can notice the missing car.
    m_label->GetGameObject().SetActive(true);
    GetScene().Destroy(m_target);
    m_engine.Tick(1.0 / 60.0);
    // The first tick lets the label see that its car is going; the second leaves time for its own
    // removal.
    m_engine.Tick(1.0 / 60.0);
    EXPECT_FALSE(label);
}

TEST_F(UnitHUDSceneTest, LabelsStayOutOfTheHUDBandFadingAsTheyNearIt) {
    const float band = 280.0f;
    skid::GameObject* area = LabelArea(band);
    const glm::vec2 size = m_canvas->GetSize();
    const float edge = size.y - band;  // canvas units from the bottom
    // Alpha is the gap between label top and edge over the height of 40. A centre 60 below the
    // edge leaves 60 - 20 = 40, so 1; a centre 30 below leaves 10, so 0.25; 20 below leaves
    // nothing.
    const struct {
        const char* name;
        float viewportY;  // of the car
        float alpha;
    } cases[] = {
        {"Middle", 0.5f, 1.0f},
        {"UnderTheBand", (edge - 60.0f) / size.y, 1.0f},     // top 40 under the edge: whole
        {"NearTheBand", (edge - 30.0f) / size.y, 0.25f},     // top 10 under the edge: fading
        {"AtTheEdge", (edge - 20.0f) / size.y, 0.0f},        // its top on the edge: gone
        {"InTheBand", (edge + band / 2.0f) / size.y, 0.0f},  // over the HUD: gone
    };
    std::vector<UnitHUD*> labels;
    // These labels share a column and some overlap, but the overlapped alpha is still its default
    // of 1, so the edge fade is what gets measured.
    for (const auto& c : cases) labels.push_back(LabelFor(*area, c.name, {0.3f, c.viewportY, 20.0f}));
    m_engine.Tick(1.0 / 60.0);
    for (size_t i = 0; i < labels.size(); ++i) {
        const auto& c = cases[i];
        const auto rect = skid::ui::UILayout::CanvasRect(labels[i]->GetGameObject());
        ASSERT_TRUE(rect.has_value());
        // Wherever the area starts, the label is centred where its car is seen.
        EXPECT_NEAR(rect->Center().x, 0.3f * size.x, 0.01f) << c.name;
        EXPECT_NEAR(rect->Center().y, c.viewportY * size.y, 0.01f) << c.name;
        const float alpha = skid::ui::CanvasGroup::EffectiveAlpha(labels[i]->GetGameObject());
        EXPECT_NEAR(alpha, c.alpha, 0.01f) << c.name;
        // A fully faded label may lie inside the band, since it cannot be seen there.
        if (alpha > 0.0f) {
            EXPECT_LE(rect->Max().y, edge + 0.01f) << c.name << " shows over the HUD";
        }
    }
}

TEST_F(UnitHUDSceneTest, NearerLabelsDrawOverFartherOnesAsTheCarsChangePlaces) {
    // With no band the area fills the canvas, so the edge fade stays out of the way of the
    // dimming.
    skid::GameObject* area = LabelArea(0.0f);
    UnitHUD* near = LabelFor(*area, "Near", {0.5f, 0.5f, 10.0f});
    UnitHUD* far = LabelFor(*area, "Far", {0.5f, 0.5f, 40.0f});
    UnitHUD* middle = LabelFor(*area, "Middle", {0.5f, 0.6f, 20.0f});  // clear of the other two
    // The same dimming is set on the three labels; it takes effect on one that a nearer label
    // overlaps.
    for (UnitHUD* label : {near, far, middle}) label->SetOverlappedAlpha(0.3f);
    m_engine.Tick(1.0 / 60.0);
    // A label can read a sibling's depth before that sibling has updated, so a second tick lets
    // the order settle.
    m_engine.Tick(1.0 / 60.0);
    // Later siblings draw on top.
    EXPECT_EQ(Order(*area), (std::vector<std::string>{"Far", "Middle", "Near"}));
    const auto alpha = [](const UnitHUD* label) {
        return skid::ui::CanvasGroup::EffectiveAlpha(label->GetGameObject());
    };
    EXPECT_FLOAT_EQ(alpha(near), 1.0f);
    EXPECT_FLOAT_EQ(alpha(far), 0.3f) << "the nearer name over it reads";
    EXPECT_FLOAT_EQ(alpha(middle), 1.0f) << "no label over it";

    // The near car falls behind the others: its label goes under theirs.
    skid::GameObject* car = GetScene().Find("NearCar");
    // Stops the test here if the car is missing, as the next step dereferences it.
    ASSERT_NE(car, nullptr);
    // At depth 60 the car is beyond those at 40 and 20, so no label is farther and its own goes to
    // index 0.
    car->GetTransform().SetPosition(m_camera->ViewportToWorldPoint({0.5f, 0.5f, 60.0f}));
    m_engine.Tick(1.0 / 60.0);
    m_engine.Tick(1.0 / 60.0);
    EXPECT_EQ(Order(*area), (std::vector<std::string>{"Near", "Far", "Middle"}));
    EXPECT_NEAR(near->GetDepth(), 60.0f, 0.01f);

    // Side by side, two labels keep their order from frame to frame.
    car->GetTransform().SetPosition(m_camera->ViewportToWorldPoint({0.5f, 0.5f, 40.0f}));
    // Near and Far now share the same viewport point and depth. The tie is broken by their current
    // sibling order, so the order after this tick has to hold in the following ones.
    m_engine.Tick(1.0 / 60.0);
    const std::vector<std::string> settled = Order(*area);
    for (int frame = 0; frame < 3; ++frame) {
        m_engine.Tick(1.0 / 60.0);
        EXPECT_EQ(Order(*area), settled);
    }
}

}  // namespace
}  // namespace QNGameplay
