/*
 * Changes what is seen of a car when asked to: arrow, model, name label and skid marks. The parts
 * are held as references that are looked up at each use, so one that is missing is skipped. Skid
 * marks go in a cycle: a start puts one under each container, and leaving or removing them must
 * come before the next start, because leaving detaches just the first child of a container.
 */
#include "cars/CarVisuals.h"

#include "cars/BoostArrow.h"
#include "cars/UnitHUD.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "progression/CarUnlockManager.h"
#include "progression/UnlockManager.h"

namespace QNGameplay {

void CarVisuals::SetBoostArrow(BoostArrow* arrow) {
    m_boostArrow = arrow;
    // The arrow stays hidden until a drag gives it a size.
    if (arrow) arrow->SetSize(0.0f);
}
void CarVisuals::SetSkidMarks(std::vector<skid::GameObject*> containers, std::string modelTemplate) {
    m_skidMarkContainers.assign(containers.begin(), containers.end());
    m_skidMarkModel = std::move(modelTemplate);
}
void CarVisuals::SetCarGeometryParent(skid::GameObject* parent) {
    m_carGeometryParent = parent;
}

BoostArrow* CarVisuals::GetBoostArrow() const {
    return m_boostArrow.Get();
}
void CarVisuals::SetBoostArrowSize(float size) {
    if (BoostArrow* arrow = GetBoostArrow()) arrow->SetSize(size);
}

UnitHUD* CarVisuals::GetUnitHUD() const {
    return m_unitHUD.Get();
}
void CarVisuals::SetUnitHUD(UnitHUD* label) {
    m_unitHUD = label;
}

void CarVisuals::OnDestroy() {
    // Drops the subscription first, since its callback holds a bare pointer to this component.
    m_onCosmeticEquipped = {};
    if (UnitHUD* label = m_unitHUD.Get()) GetScene().Destroy(&label->GetGameObject());
}

void CarVisuals::SetCarVisual(const std::string& templateName) {
    skid::GameObject* parent = m_carGeometryParent.Get();
    if (!parent) return;
    skid::Transform& holder = parent->GetTransform();
    // Loops over a copy, so that changes to the child list cannot upset the iteration.
    for (skid::Transform* child : std::vector<skid::Transform*>(holder.Children()))
        GetScene().Destroy(&child->GetGameObject());
    // Until the end of the frame the old model still counts among the children; the new one goes last.
    if (skid::GameObject* model = GetScene().Instantiate(templateName, &holder)) {
        model->GetTransform().SetLocalPosition(glm::vec3(0.0f));
        // The identity rotation; glm takes w first.
        model->GetTransform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
}

void CarVisuals::ShowSelectedCarModel() {
    const CarUnlockManager* cars = CarUnlockManager::Find();
    const std::string model = cars ? cars->GetCurrentCarModel() : std::string();
    if (!model.empty()) SetCarVisual(model);
}

void CarVisuals::FollowEquippedCar() {
    // Assigning the connection replaces an earlier one, so calling this again does not load the
    // model twice.
    m_onCosmeticEquipped =
        UnlockManager::CosmeticEquipped.Subscribe([this](const std::string&) { ShowSelectedCarModel(); });
}

void CarVisuals::StartSkidMarks() {
    if (m_skidMarkModel.empty()) return;
    for (const auto& container : m_skidMarkContainers)
        if (skid::GameObject* holder = container.Get())
            GetScene().Instantiate(m_skidMarkModel, &holder->GetTransform());
}

void CarVisuals::LeaveSkidMarks() {
    for (const auto& container : m_skidMarkContainers)
        if (skid::GameObject* holder = container.Get())
            if (skid::Transform* mark = holder->GetTransform().GetChild(0)) mark->SetParent(nullptr);
}

void CarVisuals::RemoveSkidMarks() {
    for (const auto& container : m_skidMarkContainers)
        if (skid::GameObject* holder = container.Get())
            for (skid::Transform* mark : std::vector<skid::Transform*>(holder->GetTransform().Children())) {
                // Detached at once because destruction waits for the end of the frame. Otherwise a
                // mark on its way out would still be the first child, and one started in the same
                // frame could be missed when marks are left behind.
                mark->SetParent(nullptr);
                GetScene().Destroy(&mark->GetGameObject());
            }
}

}  // namespace QNGameplay
