/*
 * Runs the track generation in a real engine with a spline, an extruder and a barrier, and checks
 * that one level gives one layout. The fixture wires the scene and a one-track catalogue 50 m
 * wide; the test lays the track out twice with a different random seed set in between, then runs
 * frames until the generator is back on.
 */
#include "track/TrackSplineManager.h"

#include "platform/engine/Engine.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"
#include "race/GameController.h"
#include "track/TrackManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace QNGameplay {
namespace {

// The level is the saved track index; without save data every run is level 0.
struct SeededTrack {
    // Declared first because the members below are built from it in this order, and it is
    // destroyed after them.
    skid::Engine engine;
    skid::Scene& scene = engine.GetScene();
    skid::Spline* spline = scene.CreateGameObject("Spline")->AddComponent<skid::Spline>();
    skid::GameObject* generatorObject = scene.CreateGameObject("Generator");
    skid::SplineExtruder* generator = generatorObject->AddComponent<skid::SplineExtruder>();
    skid::GameObject* barrier = scene.CreateGameObject("Barrier");
    TrackSplineManager* manager = scene.CreateGameObject("Manager")->AddComponent<TrackSplineManager>();

    SeededTrack() {
        skid::ExtrusionModule road;
        road.crossSection = {{-0.5f, 0.0f}, {0.5f, 0.0f}};
        // These become the recorded default scales, so they must be set before SetSplineGenerator
        // is called below.
        road.scale = {25.0f, 1.0f};
        generator->SetSpline(spline);
        generator->SetModules({road});
        TrackData track;
        track.width = 50.0f;
        track.controlPoints = {{0, 0, 0}, {0, 0, 1}};
        TrackManager::Instance()->SetCatalogue({track});
        manager->SetTrackSpline(spline);
        manager->SetSplineGenerator(generator);
        manager->SetBackBarrier(&barrier->GetTransform());
        manager->SetNumberOfNodesAfterFinishLine(3);
    }

    // Reads the nodes without running a frame: the sequence places them before its first wait,
    // while the generator is still off.
    std::vector<glm::vec3> Layout() {
        manager->GenerateTrack();
        std::vector<glm::vec3> points;
        for (skid::Transform* node : spline->FindControlPoints()) points.push_back(node->GetLocalPosition());
        return points;
    }
};

TEST(TrackSplineManager, TheLevelAloneDecidesTheLayout) {
    SeededTrack t;
    const std::vector<glm::vec3> first = t.Layout();
    EXPECT_FALSE(t.generatorObject->IsActiveSelf()) << "off while the nodes change";
    // Level 0: 500 m in 4 segments, 2 nodes before the start and 3 after the finish.
    ASSERT_EQ(first.size(), 9u);
    // Two nodes before the start line put the first at -250; the last, k = 8, is at 750.
    for (size_t k = 0; k < first.size(); ++k)
        EXPECT_EQ(first[k].z, -250.0f + 125.0f * static_cast<float>(k)) << k;
    // Index k is node i = k - 2, so k = 4 is node i = 2, placed before its own shift is added. The
    // first node that can be off centre is k = 5.
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(first[k].x, 0.0f) << "shifts begin after i = 2, node " << k;
    EXPECT_NE(first[5].x, 0.0f);

    // A foreign seed shows that the second layout depends on the level's seed and not on the
    // random state left behind.
    t.engine.GetRandom().SetSeed(99);  // whatever came before
    t.engine.RunFrames(2);
    EXPECT_EQ(t.Layout(), first);
    // Twice the 25 m default doubles both scale components, 25 to 50 and 1 to 2. After two runs it
    // would be 100 and 4 if the scaling built on itself.
    EXPECT_EQ(t.generator->Modules()[0].scale, glm::vec2(50.0f, 2.0f)) << "the current track's width";
    EXPECT_EQ(t.barrier->GetTransform().GetLocalScale().x, 70.0f);

    // Gives the wait and the build up to three frames and stops as soon as both are done, so a
    // stuck sequence fails below and doesn't hang.
    for (int frame = 0; frame < 3 && !(t.generatorObject->IsActiveSelf() && t.generator->IsInitialized());
         ++frame)
        t.engine.RunFrames(1);
    EXPECT_TRUE(t.generatorObject->IsActiveSelf());
    EXPECT_TRUE(t.generator->IsInitialized());
    EXPECT_EQ(t.spline->ControlPointCount(), 9u) << "the earlier layout's nodes are gone";
}

}  // namespace
}  // namespace QNGameplay
