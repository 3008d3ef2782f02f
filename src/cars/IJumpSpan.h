#pragma once

namespace skid {
class Transform;
}  // namespace skid

namespace QNGameplay {

// The two ends of a jump, where no car is put down at the start of a race. Each jump ramp of the
// scene is one (found as a component of the scene).
class IJumpSpan {
public:
    virtual ~IJumpSpan() = default;

    // The take-off point; none until set.
    virtual skid::Transform* GetStart() const = 0;
    // The landing point; none until set.
    virtual skid::Transform* GetEnd() const = 0;
};

}  // namespace QNGameplay
