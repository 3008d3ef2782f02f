/*
 * Checks the car models part by part in an engine's scene, then that the shipped settings name the
 * same cars as the build, then that the shared cube's triangles face outwards. The ids come from
 * the build's own list, so a car added there is covered too.
 */
#include "scenes/CarModels.h"

#include "platform/engine/Engine.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/ProgressionTestScene.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

namespace QNScenes {
namespace {

TEST(CarModels, EveryCarBuildsFromColouredShapesWithItsMorphPanels) {
    skid::Engine engine;
    skid::GameObject* parent = engine.GetScene().CreateGameObject("Garage");
    // Equal colours fall together in the set, so its size matches the number of cars only when no
    // two bodies look alike.
    std::set<std::tuple<float, float, float>> bodyColours;
    for (const char* id : CAR_IDS) {
        skid::GameObject* car = BuildCarModel(engine.GetScene(), id, &parent->GetTransform());
        ASSERT_NE(car, nullptr) << id;
        EXPECT_EQ(car->GetTransform().GetParent(), &parent->GetTransform());
        int parts = 0;
        bool hasMorph = false;
        for (skid::Transform* child : car->GetTransform().Children()) {
            skid::GameObject& part = child->GetGameObject();
            if (part.GetName() == CAR_MORPH_OBJECT) {
                // The panel group has no mesh of its own, so it skips the mesh checks and the part
                // count; it only has to hold something.
                hasMorph = !child->Children().empty();
                continue;
            }
            auto* filter = part.GetComponent<skid::MeshFilter>();
            ASSERT_TRUE(filter && filter->GetSharedMesh() && filter->GetSharedMesh()->IsValid()) << id;
            ASSERT_NE(part.GetComponent<skid::MeshRenderer>(), nullptr) << id;
            if (part.GetName() == "Body") {
                const glm::vec4 c = part.GetComponent<skid::MeshRenderer>()->GetColor();
                bodyColours.insert({c.r, c.g, c.b});
            }
            ++parts;
        }
        EXPECT_GE(parts, 6) << id << ": body, cabin and four wheels";
        EXPECT_TRUE(hasMorph) << id;
    }
    EXPECT_EQ(bodyColours.size(), CAR_IDS.size()) << "each car has a colour of its own";
    EXPECT_EQ(BuildCarModel(engine.GetScene(), "car_99", nullptr), nullptr);
}

TEST(CarModels, TheShippedUnlockOrderNamesTheCarsOfTheBuild) {
    auto settings = QNGameplay::testing::ShippedSettings();
    ASSERT_TRUE(settings && settings->carSettings && settings->carSettings->carUnlocks);
    std::set<std::string> listed;
    for (const auto& entry : *settings->carSettings->carUnlocks) listed.insert(entry->clientID);
    const std::set<std::string> built(CAR_IDS.begin(), CAR_IDS.end());
    // Comparing sets finds a car missing on either side, but it ignores the order and a car listed
    // twice.
    EXPECT_EQ(listed, built);
    for (const QNGameplay::CarData& car : CarCatalogue()) EXPECT_EQ(car.carGo, CarTemplateName(car.clientID));
}

TEST(CarModels, TheUnitCubeFacesOutwards) {
    const auto cube = UnitCubeMesh();
    ASSERT_TRUE(cube->IsValid());
    for (size_t t = 0; t < cube->TriangleCount(); ++t) {
        const glm::vec3 a = cube->positions[cube->indices[3 * t]];
        const glm::vec3 b = cube->positions[cube->indices[3 * t + 1]];
        const glm::vec3 c = cube->positions[cube->indices[3 * t + 2]];
        const glm::vec3 centre = (a + b + c) / 3.0f;
        // The cube lies about the origin, so a triangle's centre also points outwards from it. On
        // the +x face the cross product is (1, 0, 0) and the centre's x is 0.5, which gives 0.5; a
        // reversed triangle would give -0.5.
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), centre), 0.0f) << "triangle " << t;
    }
}

}  // namespace
}  // namespace QNScenes
