#include "support/PhysicsTestScene.h"

#include <gtest/gtest.h>

#include <memory>

namespace skid {
namespace {

using testing::FlatGrid;
using testing::PhysicsScene;

GameObject* MeshGround(PhysicsScene& s, std::shared_ptr<const Mesh> mesh, const glm::vec3& at,
                       const glm::vec3& scale = glm::vec3(1.0f)) {
    GameObject* ground = s.GetScene().CreateGameObject("Ground");
    ground->GetTransform().SetPosition(at);
    ground->GetTransform().SetLocalScale(scale);
    ground->AddComponent<MeshCollider>()->SetSharedMesh(std::move(mesh));
    return ground;
}

// Where a box dropped at `x` comes to rest.
float RestingHeight(PhysicsScene& s, float x) {
    GameObject* box = s.Box({x, 4.0f, 0.0f});
    s.Steps(150);
    const float y = box->GetTransform().GetPosition().y;
    s.GetScene().Destroy(box);
    s.Steps(1);
    return y;
}

TEST(MeshColliderTrees, EqualMeshesShareOneBuildAtAnyScaleAndADisabledColliderBuildsNone) {
    PhysicsScene s;
    const size_t before = MeshCollider::TriangleTreesBuilt();
    // Two meshes of equal content, as a track built again gives: one tree for both, and for the
    // stretched copy too.
    MeshGround(s, FlatGrid(5.0f, 6), {0, 0, 0});
    MeshGround(s, FlatGrid(5.0f, 6), {20, 1, 0});
    MeshGround(s, FlatGrid(5.0f, 6), {-40, 2, 0}, {2, 1, 2});
    GameObject* disabled = MeshGround(s, FlatGrid(3.0f, 5), {60, 0, 0});
    disabled->GetComponent<MeshCollider>()->SetEnabled(false);
    s.Steps(1);
    EXPECT_EQ(MeshCollider::TriangleTreesBuilt() - before, 1u);

    // Each collides where it stands, at its own scale.
    EXPECT_NEAR(RestingHeight(s, 0.0f), 0.5f, 0.05f);
    EXPECT_NEAR(RestingHeight(s, 20.0f), 1.5f, 0.05f);
    EXPECT_NEAR(RestingHeight(s, -48.0f), 2.5f, 0.05f);  // beyond the unscaled grid's edge
    EXPECT_LT(RestingHeight(s, 60.0f), -1.0f);           // the disabled one holds nothing

    // A different mesh is a build of its own; enabling the disabled one builds it now.
    disabled->GetComponent<MeshCollider>()->SetEnabled(true);
    s.Steps(1);
    EXPECT_EQ(MeshCollider::TriangleTreesBuilt() - before, 2u);
    EXPECT_NEAR(RestingHeight(s, 60.0f), 0.5f, 0.05f);
}

TEST(MeshColliderTrees, AMeshChangedInPlaceOfItsOwnIsBuiltAfresh) {
    PhysicsScene s;
    GameObject* ground = MeshGround(s, FlatGrid(5.0f, 6), {0, 0, 0});
    EXPECT_NEAR(RestingHeight(s, 0.0f), 0.5f, 0.05f);
    // The same positions lifted by a metre: equal in size, not in content.
    auto lifted = std::make_shared<Mesh>(*FlatGrid(5.0f, 6));
    for (glm::vec3& p : lifted->positions) p.y += 1.0f;
    const size_t before = MeshCollider::TriangleTreesBuilt();
    ground->GetComponent<MeshCollider>()->SetSharedMesh(lifted);
    EXPECT_NEAR(RestingHeight(s, 0.0f), 1.5f, 0.05f);
    EXPECT_EQ(MeshCollider::TriangleTreesBuilt() - before, 1u);
}

}  // namespace
}  // namespace skid
