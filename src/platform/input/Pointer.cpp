/*
 * Replays queued pointer actions into one frame's state, up to a frame break or the end of the
 * queue.
 */
#include "platform/input/Pointer.h"

namespace skid {

PointerState ScriptedPointer::Poll(const PointerState& previous) {
    PointerState state;
    // Only held and position carry over; edges start false, so they last one frame.
    state.held = previous.held;
    state.position = previous.position;
    while (!m_actions.empty()) {
        Action action = m_actions.front();
        m_actions.pop_front();
        if (action.kind == Action::FRAME_BREAK) break;
        switch (action.kind) {
            case Action::PRESS:
                // A press while already held moves the pointer without a new edge.
                if (!state.held) state.pressedThisFrame = true;
                state.held = true;
                state.position = action.position;
                break;
            case Action::MOVE:
                state.position = action.position;
                break;
            case Action::RELEASE:
                if (state.held) state.releasedThisFrame = true;
                state.held = false;
                break;
            case Action::FRAME_BREAK:
                break;
        }
    }
    return state;
}

}  // namespace skid
