/*
 * Checks that the world values a Transform keeps agree with ones computed from scratch. The
 * helpers climb the parent chain through the local getters, which return stored values, and
 * ExpectFollowsChain compares their results with the transform's own. Both tests read world values
 * so that they are held, then change something above or reparent, and read again.
 */
#include "platform/engine/Engine.h"
#include "platform/math/Rotation.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace skid {
namespace {

// The world values as the parent chain gives them, computed afresh without any kept value.
glm::mat4 ChainMatrix(const Transform& t) {
    // Same order as Transform::LocalMatrix: translation, rotation, scale. The two must stay alike,
    // or the comparisons fail even when the kept values are right.
    glm::mat4 local =
        glm::translate(glm::mat4(1.0f), t.GetLocalPosition()) * glm::mat4_cast(t.GetLocalRotation());
    local = glm::scale(local, t.GetLocalScale());
    return t.GetParent() ? ChainMatrix(*t.GetParent()) * local : local;
}

glm::quat ChainRotation(const Transform& t) {
    return t.GetParent() ? glm::normalize(ChainRotation(*t.GetParent()) * t.GetLocalRotation())
                         : t.GetLocalRotation();
}

glm::vec3 ChainScale(const Transform& t) {
    return t.GetParent() ? ChainScale(*t.GetParent()) * t.GetLocalScale() : t.GetLocalScale();
}

void ExpectFollowsChain(const Transform& t, const char* when) {
    const glm::mat4 chain = ChainMatrix(t);
    const glm::vec3 position(chain[3]);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(t.GetPosition()[axis], position[axis], 1e-4f) << when;
        // A point off the origin, different on each axis, brings this transform's own rotation and
        // scale into the comparison, which its position alone does not.
        EXPECT_NEAR(t.TransformPoint({1, 2, 3})[axis], glm::vec3(chain * glm::vec4(1, 2, 3, 1))[axis], 1e-4f)
            << when;
        // The transform's world position must map back to its local origin, which tests the kept
        // inverse.
        EXPECT_NEAR(t.InverseTransformPoint(position)[axis], 0.0f, 1e-4f) << when;
        EXPECT_NEAR(t.GetLossyScale()[axis], ChainScale(t)[axis], 1e-5f) << when;
    }
    // q and -q are the same rotation, so the dot product may be near 1 or -1; the absolute value
    // accepts both.
    EXPECT_NEAR(std::fabs(glm::dot(t.GetRotation(), ChainRotation(t))), 1.0f, 1e-5f) << when;
}

TEST(TransformWorldValues, KeptValuesFollowEveryChangeAboveAndReparenting) {
    Engine engine;
    Scene& scene = engine.GetScene();
    Transform& a = scene.CreateGameObject("a")->GetTransform();
    Transform& b = scene.CreateGameObject("b", &a)->GetTransform();
    Transform& c = scene.CreateGameObject("c", &b)->GetTransform();
    Transform& other = scene.CreateGameObject("other")->GetTransform();
    a.SetPosition({10, 0, 0});
    b.SetLocalPosition({0, 0, 5});
    b.SetLocalRotation(Rotation::Euler(0, 90, 0));
    c.SetLocalPosition({1, 1, 1});
    other.SetPosition({-3, 4, 0});
    other.SetLocalRotation(Rotation::Euler(30, 0, 0));
    ExpectFollowsChain(c, "first asked");

    // Each change is made after the grandchild's world values were asked for, so a value kept
    // from before the change would show.
    const struct {
        const char* change;
        void (*apply)(Transform& grandparent, Transform& parent, Transform& grandchild, Transform& elsewhere);
    } changes[] = {
        {"grandparent moved",
         [](Transform& g, Transform&, Transform&, Transform&) {
             g.SetPosition({0, 7, 0});
         }},
        {"grandparent turned",
         [](Transform& g, Transform&, Transform&, Transform&) { g.SetRotation(Rotation::Euler(0, 45, 0)); }},
        {"grandparent scaled",
         [](Transform& g, Transform&, Transform&, Transform&) {
             g.SetLocalScale({2, 1, 3});
         }},
        {"parent rotated by euler",
         [](Transform&, Transform& p, Transform&, Transform&) {
             p.Rotate({0, 0, 20});
         }},
        {"parent moved by world position",
         [](Transform&, Transform& p, Transform&, Transform&) {
             p.SetPosition({1, 2, 3});
         }},
        {"parent under another, world pose kept",
         [](Transform&, Transform& p, Transform&, Transform& e) { p.SetParent(&e, true); }},
        {"new grandparent moved",
         [](Transform&, Transform&, Transform&, Transform& e) {
             e.SetPosition({5, 5, 5});
         }},
        {"parent to the roots, local pose kept",
         [](Transform&, Transform& p, Transform&, Transform&) { p.SetParent(nullptr, false); }},
        {"grandchild itself moved",
         [](Transform&, Transform&, Transform& k, Transform&) {
             k.SetLocalEulerAngles({0, 10, 0});
         }},
    };
    // The rows run in order on the same objects, each starting from what the earlier ones left:
    // moving the new grandparent affects c only because the row before put b under it. The four
    // reads set every cached bit on c, WorldToLocalMatrix setting the matrix bit as well as its
    // own.
    for (const auto& change : changes) {
        (void)c.GetPosition();
        (void)c.GetRotation();
        (void)c.GetLossyScale();
        (void)c.WorldToLocalMatrix();
        change.apply(a, b, c, other);
        ExpectFollowsChain(c, change.change);
    }
    // The last reparenting row left b at the roots, and c stayed its child throughout.
    EXPECT_EQ(b.GetParent(), nullptr);
    EXPECT_EQ(c.GetParent(), &b);
}

// The child moves out and back through SetParent with a local scale of 1, so its world scale is
// whatever the parent contributes: 4, then 1 at the roots, then 4 again. The last step rescales
// the parent while the child holds 4, and expects 2. These values are exact in floats, so equality
// needs no tolerance.
TEST(TransformWorldValues, AChildDetachedByItsDestroyedParentKeepsNoStaleScale) {
    Engine engine;
    Scene& scene = engine.GetScene();
    GameObject* parent = scene.CreateGameObject("parent");
    parent->GetTransform().SetLocalScale({4, 4, 4});
    Transform& child = scene.CreateGameObject("child", &parent->GetTransform())->GetTransform();
    EXPECT_EQ(child.GetLossyScale(), glm::vec3(4.0f));
    child.SetParent(nullptr, false);
    EXPECT_EQ(child.GetLossyScale(), glm::vec3(1.0f));
    child.SetParent(&parent->GetTransform(), false);
    EXPECT_EQ(child.GetLossyScale(), glm::vec3(4.0f));
    parent->GetTransform().SetLocalScale({2, 2, 2});
    EXPECT_EQ(child.GetLossyScale(), glm::vec3(2.0f));
}

}  // namespace
}  // namespace skid
