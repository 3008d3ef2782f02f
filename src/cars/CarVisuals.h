#pragma once

#include "platform/events/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <string>
#include <vector>

namespace skid {
class GameObject;
}  // namespace skid

namespace QNGameplay {

class BoostArrow;
class UnitHUD;

// What a car looks like: its model under the geometry parent, the skid marks its rear wheels lay
// while it is on the ground, its boost arrow and, for an opponent, the name label floating over it.
// The car (Car) says when; this holds and changes what is seen.
class CarVisuals final : public skid::Component {
public:
    // Scene set-up, by the race scene or a template.
    void SetBoostArrow(BoostArrow* arrow);
    void SetSkidMarks(std::vector<skid::GameObject*> containers, std::string modelTemplate);
    void SetCarGeometryParent(skid::GameObject* parent);

    BoostArrow* GetBoostArrow() const;
    // The arrow's length; nothing without an arrow.
    void SetBoostArrowSize(float size);

    // Replaces the model under the geometry parent with a copy of the named template.
    void SetCarVisual(const std::string& templateName);
    // The model of the car the player drives now (the car unlocks'); the current one stays when
    // there is none.
    void ShowSelectedCarModel();
    // From now on the model follows the car the player equips (the player's car does).
    void FollowEquippedCar();

    // A fresh mark under each rear wheel.
    void StartSkidMarks();
    // The marks being laid stay where they are; the wheels lay none until the next start.
    void LeaveSkidMarks();
    // Every mark still under the wheels goes.
    void RemoveSkidMarks();

    // The name label floating over an opponent; destroyed with the car.
    UnitHUD* GetUnitHUD() const;
    void SetUnitHUD(UnitHUD* label);

    void OnDestroy() override;

private:
    skid::ObjectRef<BoostArrow> m_boostArrow;
    std::vector<skid::ObjectRef<skid::GameObject>> m_skidMarkContainers;
    std::string m_skidMarkModel;
    skid::ObjectRef<skid::GameObject> m_carGeometryParent;
    skid::ObjectRef<UnitHUD> m_unitHUD;
    skid::Connection m_onCosmeticEquipped;
};

}  // namespace QNGameplay
