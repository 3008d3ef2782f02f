#pragma once

#include <glm/vec2.hpp>

#include <deque>

namespace skid {

// The primary pointer (the mouse or the first touch), positions in pixels from the bottom left.
struct PointerState {
    bool held = false;
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
    glm::vec2 position{0.0f, 0.0f};
};

// Where the frame loop reads the pointer from at the start of every frame.
class PointerSource {
public:
    virtual ~PointerSource() = default;
    // This frame's state; `previous` is last frame's.
    virtual PointerState Poll(const PointerState& previous) = 0;
};

// Pointer input for headless runs and tests: actions queued now are applied, in order, at the next
// frame's input step. A press and a release queued for the same frame give both edges that frame.
class ScriptedPointer final : public PointerSource {
public:
    void Press(glm::vec2 position) { m_actions.push_back({Action::PRESS, position}); }
    void MoveTo(glm::vec2 position) { m_actions.push_back({Action::MOVE, position}); }
    void Release() { m_actions.push_back({Action::RELEASE, {}}); }
    // Every queued action waits for the next frame; this one ends the current batch so the actions
    // after it reach a later frame.
    void NextFrame() { m_actions.push_back({Action::FRAME_BREAK, {}}); }

    bool HasPending() const { return !m_actions.empty(); }

    PointerState Poll(const PointerState& previous) override;

private:
    struct Action {
        enum Kind { PRESS, MOVE, RELEASE, FRAME_BREAK } kind;
        glm::vec2 position;
    };
    std::deque<Action> m_actions;
};

}  // namespace skid
