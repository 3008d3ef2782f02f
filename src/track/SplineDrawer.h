#pragma once

#include "platform/math/AnimationCurve.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <glm/glm.hpp>

#include <optional>
#include <string>

namespace skid {
class LineRenderer;
}

namespace QNGameplay {

class Spline;

// Draws a spline as a line: a child line renderer through accuracy + 1 points along it. With
// real-time updates the line follows the spline every physics step.
class SplineDrawer final : public skid::Component {
public:
    static constexpr const char* LINE_OBJECT_NAME = "LineRender";

    skid::ObjectRef<Spline> m_spline;
    // A template holding a line renderer to copy for the line; a plain line without one.
    std::string m_lineRenderTemplate;
    std::optional<glm::vec4> m_lineMat;  // the line's colour; the renderer's own without one
    skid::AnimationCurve m_lineCurve = skid::AnimationCurve::Constant(0.2f);
    int m_accuracy = 100;
    bool m_updateInRealtime = false;

    void OnStart() override;
    void OnFixedUpdate() override;

    skid::LineRenderer* GetLine() const { return m_line.Get(); }

private:
    void Fill();

    skid::ObjectRef<skid::LineRenderer> m_line;
};

}  // namespace QNGameplay
