#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <limits>
#include <string>

namespace skid {
class Camera;
class Transform;
}  // namespace skid

namespace QNGameplay {

// The name label floating over an opponent. After every frame's updates it moves to where its car
// is seen through the race camera; a car behind the camera puts it far off every screen. It goes
// when its car goes.
//
// Its parent's rectangle is the area labels may use (the game screen keeps it clear of the HUD at
// the top): a label fades out as it nears the area's top edge and is gone before it crosses it. Among
// the labels under one parent the nearer ones draw over the farther ones, and a label a nearer one
// overlaps is dimmed, so the nearer name reads. Its alpha goes on its canvas group.
class UnitHUD final : public skid::Component {
public:
    static constexpr const char* DISAPPEAR_STATE = "Disappear";
    static constexpr float OFFSCREEN = std::numeric_limits<float>::max();

    // The label's text; set by the template.
    void SetNameText(skid::ui::Text* text) { m_nameText = text; }

    // Follows `target` showing `name`; the label is active only when `isEnabled`.
    void Init(skid::Transform* target, const std::string& name, bool isEnabled);
    const std::string& GetName() const { return m_name; }
    // Plays the label's "Disappear" state when it has an animator.
    void FadeOut();

    // Where a world point seen through `camera` sits on a canvas of `canvasSize`, from the canvas's
    // centre; the off-screen position for a point behind the camera.
    static glm::vec2 CanvasPosition(const skid::Camera& camera, const glm::vec3& world, glm::vec2 canvasSize);
    glm::vec2 GetOffscreenPos() const { return m_offscreenPos; }
    // How visible the label stays where a nearer label overlaps it (1: not dimmed).
    void SetOverlappedAlpha(float alpha) { m_overlappedAlpha = std::clamp(alpha, 0.0f, 1.0f); }
    // The label's distance in front of the camera this frame (negative: behind it).
    float GetDepth() const { return m_depth; }
    // How visible the label is, from 1 (inside its area) down to 0 (at the area's top edge).
    static float AlphaBelowEdge(float labelTop, float areaTop, float fadeDistance);

    void OnCreate() override;
    void OnLateUpdate() override;

private:
    // Places the label; how visible its place in the area lets it be.
    float PlaceInParentArea(glm::vec2 fromCanvasCentre, glm::vec2 canvasSize);
    // Orders the label among its siblings; whether a nearer label overlaps it.
    bool DrawOverFartherLabels();

    skid::ObjectRef<skid::GameObject> m_target;
    skid::ObjectRef<skid::ui::Text> m_nameText;
    skid::ObjectRef<skid::ui::Canvas> m_canvas;
    std::string m_name;
    glm::vec2 m_offscreenPos{OFFSCREEN, OFFSCREEN};
    float m_depth = -std::numeric_limits<float>::max();
    float m_areaAlpha = 1.0f;
    float m_overlappedAlpha = 1.0f;
};

}  // namespace QNGameplay
