#pragma once

// The fixture of the opponents' scene tests: the economy fixture's save data and settings, a real
// physics world, the race controller on a straight track of a chosen length, and the opponents'
// manager with a template of our own. The engine's start empties the race's static hubs and the
// order of the opponents' names.

#include "cars/AICarController.h"
#include "cars/AICarManager.h"
#include "cars/Car.h"
#include "cars/CarVisuals.h"
#include "cars/CollisionDetector.h"
#include "cars/RandomAINameManager.h"
#include "cars/Ranking.h"
#include "gameplay/CollisionLayers.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/spline/Spline.h"
#include "race/GameController.h"
#include "support/FlatTrack.h"
#include "support/GameSoundsForTests.h"
#include "support/ProgressionTestScene.h"
#include "track/TrackManager.h"

#include <algorithm>
#include <string>
#include <vector>

namespace QNGameplay::testing {

class AICarTestScene : public ProgressionTestScene {
protected:
    static constexpr double STEP = 0.02;  // one fixed step per frame
    static constexpr const char* AI_CAR = "Test/AICar";
    static constexpr Car::Tuning TUNING{
        .force = 160.0f, .topSpeed = 30.0f, .sidewaysGrip = 30.0f, .sidewaysStaticGrip = 80.0f};

    AICarTestScene() {
        m_player = &skid::testing::InstallGameSounds(m_engine.GetScene());
        m_engine.GetResources().RegisterTemplate(AI_CAR, BuildAICar);
        for (const char* model : {"Test/ModelA", "Test/ModelB", "Test/ModelC", "Test/ModelD"})
            m_engine.GetResources().RegisterTemplate(model, [](skid::GameObject&) {});
        m_manager = AICarManager::Instance();
        m_manager->SetAICarTemplate(AI_CAR);
    }
    ~AICarTestScene() override {
        // The opponents' colliders leave the world before it goes.
        m_engine.GetScene().DestroyEverything();
    }

    void Frames(int count, double seconds = STEP) {
        for (int i = 0; i < count; ++i) m_engine.Tick(seconds);
    }

    // A straight level road along +z from the origin, `raceLength` metres from start to finish
    // with `lead` metres before the start and after the finish; the current track at `level`.
    skid::Spline* StraightTrack(int32_t level, float raceLength, float width = 25.0f, float lead = 100.0f) {
        TrackData track;
        track.clientID = "test_track";
        track.width = width;
        const float length = raceLength + 2.0f * lead;
        track.length = length;
        track.startTF = lead / length;
        track.finishTF = (lead + raceLength) / length;
        for (int i = 0; i <= 8; ++i)
            track.controlPoints.push_back({0.0f, 0.0f, length * static_cast<float>(i) / 8.0f});
        TrackManager::Instance()->SetCatalogue({track});
        TrackManager::SetIndex(level);
        skid::Spline* spline = BuildFlatTrack(m_engine.GetScene(), track);
        m_spline = spline;
        return spline;
    }

    // The box under the track whose top is the fall-off height.
    void GroundAt(float top) {
        auto* ground = m_engine.GetScene().CreateGameObject("Ground")->AddComponent<skid::BoxCollider>();
        ground->SetSize({10000.0f, 1.0f, 10000.0f});
        ground->SetCenter({0.0f, top - 0.5f, 0.0f});
        ground->SetTrigger(true);
        GameController::Instance()->SetGroundCollider(ground);
    }

    // How often `clip` was played on the game sound player.
    int TimesPlayed(const std::string& clip) const { return m_player->TimesPlayed(clip); }

    // Metres along the spline from the start line to the car's nearest point.
    float DistanceAfterStart(const Car& car) const {
        const TrackData& track = *TrackManager::Instance()->GetCurrent();
        const float tf = m_spline->GetNearestTf(car.GetTransform().GetPosition());
        return m_spline->TfToDistance(tf) - m_spline->TfToDistance(track.startTF);
    }

    // An opponent like the race scene's: the body on the root, its collider on a "CarCollider" part.
    static void BuildAICar(skid::GameObject& root) {
        auto* body = root.AddComponent<skid::Rigidbody>();
        body->SetMass(10.0f);
        body->SetDrag(0.1f);
        body->SetConstraints(skid::FREEZE_ROTATION);
        skid::GameObject* part = root.GetScene().CreateGameObject("CarCollider", &root.GetTransform());
        part->SetLayer(CollisionLayers::CAR_COLLIDER);
        auto* collider = part->AddComponent<skid::BoxCollider>();
        collider->SetSize({2.0f, 1.0f, 4.0f});
        collider->SetCenter({0.0f, 0.4f, 0.0f});
        collider->SetFriction(0.0f);
        part->AddComponent<CollisionDetector>();
        root.GetScene().CreateGameObject("Geometry", &root.GetTransform());
        root.AddComponent<AICarController>();
        root.AddComponent<CarVisuals>()->SetCarGeometryParent(
            &root.GetTransform().Find("Geometry")->GetGameObject());
        root.AddComponent<Car>()->SetTuning(TUNING);
    }

    // The name of the model the car wears (the last child of its geometry parent).
    static std::string ModelOf(const Car& car) {
        const skid::Transform* geometry = car.GetTransform().Find("Geometry");
        if (!geometry || geometry->ChildCount() == 0) return "";
        return geometry->GetChild(geometry->ChildCount() - 1)->GetGameObject().GetName();
    }

    skid::PhysicsWorld m_world{m_engine};
    QNGameplay::CWSoundManager* m_player = nullptr;
    AICarManager* m_manager = nullptr;
    skid::Spline* m_spline = nullptr;
};

}  // namespace QNGameplay::testing
