#pragma once

#include "platform/math/AnimationCurve.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <glm/glm.hpp>

#include <optional>
#include <string>
#include <vector>

namespace skid {
class LineRenderer;
}

namespace QNGameplay {

// Draws a straight guide line from start to end of each position movement on its object, so the
// player sees where a moving hazard goes.
class PatternDrawer final : public skid::Component {
public:
    static constexpr const char* LINE_OBJECT_NAME = "LineRender";

    std::string m_lineTemplate;          // a template holding a line renderer; a plain line without
    std::optional<glm::vec4> m_lineMat;  // the lines' colour
    skid::AnimationCurve m_lineCurve = skid::AnimationCurve::Constant(0.2f);

    void OnStart() override;

    const std::vector<skid::ObjectRef<skid::LineRenderer>>& Lines() const { return m_lines; }

private:
    std::vector<skid::ObjectRef<skid::LineRenderer>> m_lines;
};

}  // namespace QNGameplay
