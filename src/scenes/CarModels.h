#pragma once

#include "platform/scene/Resources.h"
#include "progression/CarData.h"

#include <glm/glm.hpp>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skid {
class GameObject;
struct Mesh;
class Scene;
class Transform;
}  // namespace skid

namespace QNScenes {

// The cars of the build. These identifiers are the ones the settings document's car unlock order
// names, so a gift always finds its car.
inline constexpr const char* CAR_01 = "car_01";
inline constexpr const char* CAR_02 = "car_02";
inline constexpr const char* CAR_03 = "car_03";
inline constexpr const char* CAR_04 = "car_04";
inline constexpr const char* CAR_05 = "car_05";
inline constexpr const char* CAR_06 = "car_06";
inline constexpr std::array<const char*, 6> CAR_IDS{CAR_01, CAR_02, CAR_03, CAR_04, CAR_05, CAR_06};

// Each car's crumple panels sit under a child of this name (the new-car stage hides it).
inline constexpr const char* CAR_MORPH_OBJECT = "Morph";

// "Cars/car_01" and so on.
std::string CarTemplateName(std::string_view carId);

// Builds the model of the car under `parent` (a root object without one); none for an id that is
// not a car of the build. The model faces +z and stands on y = 0, about a metre wide.
skid::GameObject* BuildCarModel(skid::Scene& scene, std::string_view carId, skid::Transform* parent);
// Builds the model's parts into `root` itself (the template form); false for an unknown id.
bool BuildCarModelInto(skid::GameObject& root, std::string_view carId);

// A cube of side 1 about its centre with a hard edge at every face, shared by every part that
// scales it into shape.
std::shared_ptr<const skid::Mesh> UnitCubeMesh();
// A coloured box of the unit cube under `parent`: a model part `size` across at `centre` (metres).
void AddBox(skid::GameObject& parent, const char* name, const glm::vec3& centre, const glm::vec3& size,
            const glm::vec4& colour);

// Registers every car's model as a template under CarTemplateName.
void RegisterCarModels(skid::Resources& resources);
// Every car with its model template, in build order: the car unlock manager's list.
std::vector<QNGameplay::CarData> CarCatalogue();

}  // namespace QNScenes
