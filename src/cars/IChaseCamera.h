#pragma once

namespace skid {
class Camera;
}  // namespace skid

namespace QNGameplay {

// The camera that follows the player's car, as the car, its controls and its name labels use it.
// The race's camera controller answers it (SceneInterface<IChaseCamera>).
class IChaseCamera {
public:
    virtual ~IChaseCamera() = default;

    // After a boost: the camera lets the car run ahead for `duration` seconds.
    virtual void LagCameraBriefly(float duration) = 0;
    // A new drag: the camera stops lagging behind the last boost.
    virtual void ClearBoostLag() = 0;
    virtual void SetFieldOfViewMultiplier(float multiplier) = 0;
    virtual void ZoomInAtFinish() = 0;
    // Degrees about +y the camera looks along; the drag is read in its frame.
    virtual float Yaw() const = 0;
    // The viewing camera; none without a rig.
    virtual skid::Camera* Camera() const = 0;
};

}  // namespace QNGameplay
