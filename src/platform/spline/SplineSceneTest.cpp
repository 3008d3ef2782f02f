/*
 * Runs Spline and SplineExtruder inside an engine scene and checks when their cached results
 * follow a change. Edits to points or modules first only leave the component out of date; a
 * Refresh, a Rebuild or the next engine tick takes them up. The revision number and the identity
 * of the mesh pointer tell a real rebuild from one that found nothing new.
 */
#include "platform/engine/Engine.h"
#include "platform/render/MeshFilter.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"

#include <gtest/gtest.h>

#include <vector>

namespace skid {
namespace {

constexpr double FRAME = 1.0 / 60.0;

// Members are initialised in the order they are declared, and root needs engine as spline needs
// root, so this order must stay.
struct SplineScene {
    Engine engine;
    GameObject* root = engine.GetScene().CreateGameObject("Track");
    Spline* spline = root->AddComponent<Spline>();
};

// Evenly spaced points on the z axis from the origin, so a spline through them is (count - 1) *
// spacing long: Line(4, 10) ends at z = 30.
std::vector<glm::vec3> Line(int count, float spacing) {
    std::vector<glm::vec3> points;
    for (int i = 0; i < count; ++i) points.push_back({0.0f, 0.0f, spacing * static_cast<float>(i)});
    return points;
}

TEST(Spline, ItsControlPointsAreItsChildrenInOrderAndAddingOnesRefreshesOnRequest) {
    SplineScene s;
    EXPECT_TRUE(s.spline->IsInitialized());  // built, with no points, when it was enabled
    EXPECT_EQ(s.spline->ControlPointCount(), 0u);

    std::vector<glm::vec3> points = Line(4, 10.0f);
    s.spline->AddPoints(points);
    EXPECT_FALSE(s.spline->IsInitialized());  // waiting for a refresh
    EXPECT_EQ(s.spline->ControlPointCount(), 0u);
    s.spline->Refresh();
    EXPECT_TRUE(s.spline->IsInitialized());
    ASSERT_EQ(s.spline->ControlPointCount(), 4u);
    EXPECT_EQ(s.spline->GetControlPoint(2)->GetGameObject().GetName(), "CP0002");
    EXPECT_EQ(s.spline->GetControlPoint(3), s.root->GetTransform().GetChild(3));
    EXPECT_NEAR(s.spline->GetLength(), 30.0f, 1e-3f);
    EXPECT_NEAR(s.spline->GetPoint(s.spline->ControlPointTf(2)).z, 20.0f, 1e-4f);
}

TEST(Spline, DeletingAControlPointTakesItOutAtTheNextRefreshWithoutWaitingForTheFrameToEnd) {
    SplineScene s;
    s.spline->AddPoints(Line(5, 10.0f));
    s.spline->Refresh();
    Transform* doomed = s.spline->GetControlPoint(4);
    s.spline->DeleteControlPoint(*doomed);
    // With the points at z = 0 and z = 40 gone, those at 10, 20 and 30 remain, which is a length
    // of 20.
    s.spline->DeleteControlPoint(0);
    s.spline->Refresh();
    ASSERT_EQ(s.spline->ControlPointCount(), 3u);
    EXPECT_NEAR(s.spline->GetPoint(0.0f).z, 10.0f, 1e-4f);
    EXPECT_NEAR(s.spline->GetPoint(1.0f).z, 30.0f, 1e-4f);
    EXPECT_NEAR(s.spline->GetLength(), 20.0f, 1e-3f);

    // A transform that is not one of its points is left alone.
    GameObject* stranger = s.engine.GetScene().CreateGameObject("stranger");
    s.spline->DeleteControlPoint(stranger->GetTransform());
    EXPECT_FALSE(stranger->IsDestroyRequested());
    s.engine.Tick(FRAME);
    EXPECT_EQ(s.root->GetTransform().ChildCount(), 3u);
}

TEST(Spline, PointsMovedOrAddedByCodeAreTakenUpInTheNextFrame) {
    SplineScene s;
    s.spline->AddPoints(Line(3, 10.0f));
    s.engine.Tick(FRAME);
    ASSERT_EQ(s.spline->ControlPointCount(), 3u);
    const uint64_t revision = s.spline->GetRevision();

    s.engine.Tick(FRAME);
    EXPECT_EQ(s.spline->GetRevision(), revision);  // nothing changed, nothing rebuilt

    s.spline->GetControlPoint(2)->SetLocalPosition({0, 0, 50});
    // Creating the object under the root is enough to make it a control point; no call on the
    // spline is made.
    GameObject* extra = s.engine.GetScene().CreateGameObject("extra", &s.root->GetTransform());
    extra->GetTransform().SetLocalPosition({0, 0, 60});
    EXPECT_NEAR(s.spline->GetLength(), 20.0f, 1e-3f);  // queries answer from the last refresh
    s.engine.Tick(FRAME);
    EXPECT_EQ(s.spline->ControlPointCount(), 4u);
    // The points now lie at 0, 10, 50 and 60, so the length is 10 + 40 + 10.
    EXPECT_NEAR(s.spline->GetLength(), 60.0f, 1e-2f);

    extra->SetActive(false);  // an inactive child is not a point
    s.engine.Tick(FRAME);
    EXPECT_EQ(s.spline->ControlPointCount(), 3u);
}

TEST(SplineExtruder, BuildsTheMeshIntoItsMeshFilterAndRebuildsWhenTheSplineOrAModuleChanges) {
    SplineScene s;
    s.spline->AddPoints(Line(3, 20.0f));
    auto* extruder = s.root->AddComponent<SplineExtruder>();
    ExtrusionModule road;
    road.crossSection = {{-0.5f, 0.0f}, {0.5f, 0.0f}};
    road.scale = {25.0f, 1.0f};
    extruder->SetModules({road});
    extruder->SetSettings({.ringSpacing = 4.0f});
    EXPECT_FALSE(extruder->IsInitialized());

    s.engine.Tick(FRAME);
    ASSERT_TRUE(extruder->IsInitialized());
    auto* filter = s.root->GetComponent<MeshFilter>();
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->GetSharedMesh(), extruder->GetMesh());
    // Line(3, 20) is 40 long, and a spacing of 4 gives 11 rings of two vertices.
    EXPECT_EQ(filter->GetSharedMesh()->VertexCount(), 11u * 2u);
    EXPECT_NEAR(filter->GetSharedMesh()->BoundsMax().x, 12.5f, 1e-4f);

    // A wider track: the game scales the module by width / 25 and the surface follows next frame.
    extruder->SetModuleScale(0, {50.0f, 1.0f});
    EXPECT_FALSE(extruder->IsInitialized());
    s.engine.Tick(FRAME);
    EXPECT_NEAR(filter->GetSharedMesh()->BoundsMax().x, 25.0f, 1e-4f);

    s.spline->AddPoint({0, 0, 80});
    s.engine.Tick(FRAME);
    EXPECT_TRUE(extruder->IsInitialized());
    // The new point at z = 80 doubles the length, so the same spacing now gives 80 / 4 + 1 = 21
    // rings.
    EXPECT_EQ(filter->GetSharedMesh()->VertexCount(), 21u * 2u);
}

TEST(SplineExtruder, TheSamePointsAndWidthAgainKeepTheBuiltMesh) {
    SplineScene s;
    s.spline->AddPoints(Line(3, 20.0f));
    auto* extruder = s.root->AddComponent<SplineExtruder>();
    ExtrusionModule road;
    road.crossSection = {{-0.5f, 0.0f}, {0.5f, 0.0f}};
    extruder->SetModules({road});
    s.engine.Tick(FRAME);
    // Holding the old mesh keeps its address taken, so the pointer comparisons below cannot match
    // a new mesh that happens to reuse freed memory.
    const std::shared_ptr<const Mesh> built = extruder->GetMesh();
    const uint64_t revision = s.spline->GetRevision();

    // A track rebuilt after a restart: every node replaced by one at the same place.
    for (Transform* point : s.spline->FindControlPoints()) s.spline->DeleteControlPoint(*point);
    s.spline->AddPoints(Line(3, 20.0f));
    s.spline->Refresh();
    extruder->SetModuleScale(0, road.scale);
    extruder->Rebuild();
    // Equal positions do not raise the revision even though the nodes behind them are new, and the
    // extruder keeps its mesh along with it.
    EXPECT_EQ(s.spline->GetRevision(), revision);
    EXPECT_EQ(extruder->GetMesh(), built);
    EXPECT_TRUE(extruder->IsInitialized());

    // The same calls with one point moved sideways by a unit show that the mesh above was kept
    // because nothing differed, not because a rebuild was missed.
    s.spline->GetControlPoint(1)->SetLocalPosition({1.0f, 0.0f, 20.0f});
    s.spline->Refresh();
    extruder->Rebuild();
    EXPECT_NE(extruder->GetMesh(), built) << "a moved point builds anew";
}

}  // namespace
}  // namespace skid
