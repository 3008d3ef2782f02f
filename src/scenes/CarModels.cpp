/*
 * Turns a table of sizes and colours into car models built from scaled copies of one shared cube.
 * A car id is looked up in the table, and one part builder then fills either a new object or the
 * root of a registered template, so both routes give the same model. An unknown id ends the build
 * before a part is made. A new car needs a row in the table as well as its id in the header's
 * list, since templates are registered from the table while the catalogue walks the list.
 */
#include "scenes/CarModels.h"

#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

#include <glm/glm.hpp>

#include <memory>

namespace QNScenes {
namespace {

// One car's look: sizes in metres, colours linear RGBA.
struct CarLook {
    const char* id;
    glm::vec3 bodySize;
    glm::vec3 cabinSize;
    float cabinOffsetZ;  // + towards the nose
    glm::vec4 bodyColour;
    glm::vec4 cabinColour;
    glm::vec4 trimColour;  // bumpers and spoiler: the crumple panels
};

// Designer values: one row per car.
constexpr glm::vec4 WHEEL_COLOUR{0.08f, 0.08f, 0.09f, 1.0f};
constexpr glm::vec3 WHEEL_SIZE{0.22f, 0.42f, 0.42f};
// Half the wheel's 0.42 m, so the wheels touch the ground at y = 0.
constexpr float WHEEL_HEIGHT = 0.21f;
constexpr float BODY_CLEARANCE = 0.18f;
constexpr float BUMPER_DEPTH = 0.12f;
constexpr float SPOILER_HEIGHT = 0.08f;

constexpr CarLook CAR_LOOKS[] = {
    {CAR_01,
     {1.0f, 0.40f, 2.0f},
     {0.80f, 0.35f, 0.90f},
     -0.10f,
     {0.86f, 0.12f, 0.10f, 1.0f},
     {0.15f, 0.18f, 0.22f, 1.0f},
     {0.95f, 0.95f, 0.95f, 1.0f}},
    {CAR_02,
     {1.05f, 0.35f, 2.2f},
     {0.75f, 0.30f, 0.80f},
     -0.25f,
     {0.10f, 0.38f, 0.88f, 1.0f},
     {0.90f, 0.90f, 0.95f, 1.0f},
     {0.98f, 0.80f, 0.10f, 1.0f}},
    {CAR_03,
     {0.95f, 0.50f, 1.8f},
     {0.85f, 0.45f, 1.00f},
     0.00f,
     {0.98f, 0.78f, 0.08f, 1.0f},
     {0.10f, 0.10f, 0.12f, 1.0f},
     {0.20f, 0.20f, 0.22f, 1.0f}},
    {CAR_04,
     {1.10f, 0.32f, 2.4f},
     {0.70f, 0.28f, 0.70f},
     -0.40f,
     {0.12f, 0.70f, 0.30f, 1.0f},
     {0.05f, 0.20f, 0.10f, 1.0f},
     {0.90f, 0.90f, 0.90f, 1.0f}},
    {CAR_05,
     {1.00f, 0.45f, 2.1f},
     {0.90f, 0.50f, 1.20f},
     -0.30f,
     {0.55f, 0.20f, 0.75f, 1.0f},
     {0.95f, 0.85f, 0.98f, 1.0f},
     {0.10f, 0.10f, 0.10f, 1.0f}},
    {CAR_06,
     {1.08f, 0.38f, 2.3f},
     {0.78f, 0.32f, 0.85f},
     -0.15f,
     {0.95f, 0.45f, 0.05f, 1.0f},
     {0.12f, 0.12f, 0.14f, 1.0f},
     {0.05f, 0.05f, 0.05f, 1.0f}},
};

// The result points into the constant table, so it stays valid for the whole run; null means an
// unknown id.
const CarLook* FindLook(std::string_view carId) {
    for (const CarLook& look : CAR_LOOKS)
        if (carId == look.id) return &look;
    return nullptr;
}

}  // namespace

std::shared_ptr<const skid::Mesh> UnitCubeMesh() {
    // Built on the first call and then shared. It is const because a change to it would show in
    // each box that uses it.
    static const std::shared_ptr<const skid::Mesh> s_cube = [] {
        auto mesh = std::make_shared<skid::Mesh>();
        // Each face gets four corners of its own, 24 in all, because a corner shared between faces
        // could not hold a separate normal for each.
        const glm::vec3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const glm::vec3& n : normals) {
            // Two axes across the face, ordered so the triangles face outwards.
            const glm::vec3 u = glm::abs(n.y) > 0.5f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
            // This order makes u x v equal to n. For n = (1, 0, 0), u is (0, 1, 0) and v is (0, 0,
            // 1), and their cross product is n again.
            const glm::vec3 v = glm::cross(n, u);
            const uint32_t first = static_cast<uint32_t>(mesh->positions.size());
            for (const glm::vec2 corner :
                 {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
                mesh->positions.push_back(0.5f * (n + corner.x * u + corner.y * v));
                mesh->normals.push_back(n);
            }
            // Two triangles share the diagonal from corner 0 to corner 2, both counter-clockwise
            // seen from outside.
            for (uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u}) mesh->indices.push_back(first + index);
        }
        return mesh;
    }();
    return s_cube;
}

void AddBox(skid::GameObject& parent, const char* name, const glm::vec3& centre, const glm::vec3& size,
            const glm::vec4& colour) {
    // The size becomes the part's scale, so an object hung under a box would be stretched with it.
    // Groups such as the crumple panels therefore hang under an unscaled object.
    skid::GameObject* part = parent.GetScene().CreateGameObject(name, &parent.GetTransform());
    part->GetTransform().SetLocalPosition(centre);
    part->GetTransform().SetLocalScale(size);
    part->AddComponent<skid::MeshFilter>()->SetSharedMesh(UnitCubeMesh());
    part->AddComponent<skid::MeshRenderer>()->SetColor(colour);
}

namespace {

void BuildParts(skid::GameObject& root, const CarLook& look) {
    const glm::vec3 body = look.bodySize;
    // For car_01 this is 0.18 + 0.40 / 2 = 0.38, so the body reaches from 0.18 to 0.58, and the
    // cabin stands on that top.
    const float bodyCentreY = BODY_CLEARANCE + body.y * 0.5f;
    AddBox(root, "Body", {0.0f, bodyCentreY, 0.0f}, body, look.bodyColour);
    AddBox(root, "Cabin", {0.0f, BODY_CLEARANCE + body.y + look.cabinSize.y * 0.5f, look.cabinOffsetZ},
           look.cabinSize, look.cabinColour);

    const float wheelX = body.x * 0.5f;
    // Keeps the wheels within the body's length: for car_01, 1.0 - 0.42 * 0.8 = 0.664, so a front
    // wheel ends at 0.874, short of the nose at 1.0.
    const float wheelZ = body.z * 0.5f - WHEEL_SIZE.z * 0.8f;
    const struct {
        const char* name;
        float x, z;
    } wheels[] = {{"WheelFrontLeft", -wheelX, wheelZ},
                  {"WheelFrontRight", wheelX, wheelZ},
                  {"WheelRearLeft", -wheelX, -wheelZ},
                  {"WheelRearRight", wheelX, -wheelZ}};
    for (const auto& wheel : wheels)
        AddBox(root, wheel.name, {wheel.x, WHEEL_HEIGHT, wheel.z}, WHEEL_SIZE, WHEEL_COLOUR);

    // The panels a crash crumples.
    skid::GameObject* morph = root.GetScene().CreateGameObject(CAR_MORPH_OBJECT, &root.GetTransform());
    // Two percent wider than the body, so the bumper's ends stand clear of the body's sides. Its
    // centre lies half its depth beyond the nose: for car_01 it fills z from 1.00 to 1.12.
    const glm::vec3 bumper{body.x * 1.02f, body.y * 0.4f, BUMPER_DEPTH};
    const float bumperY = BODY_CLEARANCE + bumper.y * 0.5f;
    AddBox(*morph, "MorphBumperFront", {0.0f, bumperY, (body.z + BUMPER_DEPTH) * 0.5f}, bumper,
           look.trimColour);
    AddBox(*morph, "MorphBumperRear", {0.0f, bumperY, -(body.z + BUMPER_DEPTH) * 0.5f}, bumper,
           look.trimColour);
    // Stands on the body's top with its back edge level with the tail: for car_01, z runs from
    // -1.00 to -0.76.
    AddBox(*morph, "MorphSpoiler",
           {0.0f, BODY_CLEARANCE + body.y + SPOILER_HEIGHT * 0.5f, -body.z * 0.5f + BUMPER_DEPTH},
           {body.x * 0.9f, SPOILER_HEIGHT, BUMPER_DEPTH * 2.0f}, look.trimColour);
}

}  // namespace

std::string CarTemplateName(std::string_view carId) {
    return "Cars/" + std::string(carId);
}

bool BuildCarModelInto(skid::GameObject& root, std::string_view carId) {
    const CarLook* look = FindLook(carId);
    if (!look) return false;
    BuildParts(root, *look);
    return true;
}

skid::GameObject* BuildCarModel(skid::Scene& scene, std::string_view carId, skid::Transform* parent) {
    // Checked before the object is made, so an unknown id leaves no empty root in the scene.
    if (!FindLook(carId)) return nullptr;
    return scene.Instantiate(
        CarTemplateName(carId),
        [id = std::string(carId)](skid::GameObject& root) { BuildCarModelInto(root, id); }, parent);
}

void RegisterCarModels(skid::Resources& resources) {
    for (const CarLook& look : CAR_LOOKS) {
        // The builder keeps its own copy of the id, so it does not depend on this loop when it
        // runs later.
        std::string id = look.id;
        resources.RegisterTemplate(CarTemplateName(id),
                                   [id](skid::GameObject& root) { BuildCarModelInto(root, id); });
    }
}

std::vector<QNGameplay::CarData> CarCatalogue() {
    std::vector<QNGameplay::CarData> cars;
    for (const char* id : CAR_IDS) cars.push_back({id, CarTemplateName(id)});
    return cars;
}

}  // namespace QNScenes
