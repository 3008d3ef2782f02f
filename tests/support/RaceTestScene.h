#pragma once

// Shared set-up of the race tests: a headless engine with its physics world (its start empties the
// race's static hubs), haptics recorded, and helpers that build a flat track and a car on it.

#include "cars/AICarController.h"
#include "cars/Car.h"
#include "cars/Ranking.h"
#include "core/services/RecordingServices.h"
#include "core/umbrella/Umbrella.h"
#include "gameplay/GameplayEvents.h"
#include "gameplay/Tags.h"
#include "platform/engine/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"
#include "platform/spline/Spline.h"
#include "platform/time/Time.h"
#include "race/GameController.h"
#include "support/FlatTrack.h"
#include "support/RecordingHaptics.h"
#include "track/TrackManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace QNGameplay::testing {

class RaceTestScene : public ::testing::Test {
protected:
    // One frame of 0.02 s holds exactly one fixed step at time scale 1.
    static constexpr double STEP = 0.02;

    RaceTestScene() { QNCore::Umbrella::Instance().InitialiseHapticsUmbrella(&m_haptics); }
    ~RaceTestScene() override { QNCore::Umbrella::Instance().Clear(); }

    skid::Scene& GetScene() { return m_engine.GetScene(); }
    void Frames(int count, double seconds = STEP) {
        for (int i = 0; i < count; ++i) m_engine.Tick(seconds);
    }

    // A straight track along +z from the origin, `length` metres long and `width` wide, as the
    // current track, with its spline, surface and collider known to the race controller.
    skid::Spline* StraightTrack(float length = 400.0f, float width = 25.0f, float startTF = 0.05f,
                                float finishTF = 0.9f) {
        TrackData track;
        track.width = width;
        track.length = length;
        track.startTF = startTF;
        track.finishTF = finishTF;
        for (int i = 0; i <= 4; ++i)
            track.controlPoints.push_back({0.0f, 0.0f, length * static_cast<float>(i) / 4.0f});
        return Track(track);
    }

    skid::Spline* Track(const TrackData& track) {
        TrackManager::Instance()->SetCatalogue({track});
        return BuildFlatTrack(GetScene(), *TrackManager::Instance()->GetCurrent());
    }

    // The box under the track whose top is the fall-off height.
    skid::BoxCollider* GroundAt(float top) {
        auto* ground = GetScene().CreateGameObject("Ground")->AddComponent<skid::BoxCollider>();
        ground->SetSize({10000.0f, 1.0f, 10000.0f});
        ground->SetCenter({0.0f, top - 0.5f, 0.0f});
        ground->SetTrigger(true);
        GameController::Instance()->SetGroundCollider(ground);
        return ground;
    }

    // A 2 x 1 x 4 box car at `position`, heading +z; an opponent's when asked. The race controller
    // is not told of it.
    Car* MakeCar(const glm::vec3& position, bool opponent = false, const Car::Tuning& tuning = TUNING) {
        skid::GameObject* object = GetScene().CreateGameObject(opponent ? "Opponent" : "Player");
        object->SetActive(false);
        object->SetTag(opponent ? "Untagged" : Tags::PLAYER);
        object->GetTransform().SetPosition(position);
        auto* collider = object->AddComponent<skid::BoxCollider>();
        collider->SetSize({2.0f, 1.0f, 4.0f});
        collider->SetFriction(0.0f);
        auto* body = object->AddComponent<skid::Rigidbody>();
        body->SetMass(10.0f);
        body->SetConstraints(skid::FREEZE_ROTATION);
        if (opponent) object->AddComponent<AICarController>();
        auto* car = object->AddComponent<Car>();
        car->SetTuning(tuning);
        object->SetActive(true);
        return car;
    }

    static constexpr Car::Tuning TUNING{
        .force = 160.0f, .topSpeed = 40.0f, .sidewaysGrip = 30.0f, .sidewaysStaticGrip = 80.0f};

    skid::Engine m_engine;
    skid::PhysicsWorld m_world{m_engine};
    QNCore::RecordingHaptics m_haptics;
};

}  // namespace QNGameplay::testing
