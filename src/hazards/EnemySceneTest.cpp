/*
 * Checks the enemy's two pure rules, the fatal speed and the drive forces, then its behaviour in a
 * running scene. The fixture registers templates for an enemy and its burst, and the tests
 * instantiate the enemy, set a player's car or a ramming body in motion around it and step frames.
 * The last test covers the spawner's pace and its limit.
 */
#include "hazards/Enemy.h"

#include "gameplay/CollisionLayers.h"
#include "hazards/EnemySpawner.h"
#include "support/RaceTestScene.h"

#include <gtest/gtest.h>

namespace QNGameplay::testing {
namespace {

TEST(Enemy, SurvivesAHitAtSixteenAndNotAboveIt) {
    EXPECT_FALSE(Enemy::IsFatalHit(15.0f));
    // The limit itself is survivable, as the comparison is strict.
    EXPECT_FALSE(Enemy::IsFatalHit(16.0f));
    EXPECT_TRUE(Enemy::IsFatalHit(16.01f));
}

TEST(Enemy, DrivesUpToItsTopSpeedAndGripsHarderWhileNotSliding) {
    const Enemy::Tuning tuning{
        .force = 80.0f, .topSpeed = 18.0f, .sidewaysGrip = 10.0f, .sidewaysStaticGrip = 30.0f};
    // A slide of 2 is under the threshold of 5, so the static grip answers: -2 times 30 is -60,
    // with the full 80 forward.
    EXPECT_EQ(Enemy::DriveForces(tuning, 5.0f, 2.0f), glm::vec2(-60.0f, 80.0f));
    // A slide of -6 is past it: 6 times the sliding grip of 10 is 60, and half of 80 is 40.
    EXPECT_EQ(Enemy::DriveForces(tuning, 5.0f, -6.0f), glm::vec2(60.0f, 40.0f)) << "sliding halves the drive";
    // The drive stops on reaching the top speed, not only beyond it.
    EXPECT_EQ(Enemy::DriveForces(tuning, 18.0f, 0.0f), glm::vec2(0.0f, 0.0f));
}

class EnemySceneTest : public RaceTestScene {
protected:
    static constexpr const char* ENEMY = "Test/Enemy";
    static constexpr const char* BURST = "Test/Burst";

    EnemySceneTest() {
        m_engine.GetResources().RegisterTemplate(BURST, [](skid::GameObject&) {});
        m_engine.GetResources().RegisterTemplate(ENEMY, [](skid::GameObject& root) {
            root.SetLayer(CollisionLayers::ENEMY);
            root.AddComponent<skid::BoxCollider>()->SetSize({1.4f, 0.8f, 1.8f});
            auto* body = root.AddComponent<skid::Rigidbody>();
            body->SetMass(4.0f);
            body->SetUseGravity(false);
            // Keeps contacts from tipping it over while it drives; the enemy lifts this itself
            // when it dies.
            body->SetConstraints(skid::FREEZE_ROTATION);
            auto* enemy = root.AddComponent<Enemy>();
            enemy->SetTuning(
                {.force = 80.0f, .topSpeed = 18.0f, .sidewaysGrip = 10.0f, .sidewaysStaticGrip = 30.0f});
            enemy->SetBurstEffect(BURST);
        });
        // Each enemy draws a random number at its start to decide on a hop, so a fixed seed makes
        // the runs repeatable.
        m_engine.GetRandom().SetSeed(7);
    }

    Enemy* MakeEnemy(const glm::vec3& position) {
        skid::GameObject* object = GetScene().Instantiate(ENEMY);
        object->GetTransform().SetPosition(position);
        return object->GetComponent<Enemy>();
    }

    // A body on the cars' layer moving at `velocity`.
    void Rammer(const glm::vec3& position, const glm::vec3& velocity) {
        skid::GameObject* object = GetScene().CreateGameObject("Rammer");
        // The enemy judges a hit by the layer of what touched it, so a bare body without a Car is
        // enough.
        object->SetLayer(CollisionLayers::CAR_COLLIDER);
        object->GetTransform().SetPosition(position);
        object->AddComponent<skid::BoxCollider>()->SetSize({2.0f, 1.0f, 4.0f});
        auto* body = object->AddComponent<skid::Rigidbody>();
        body->SetMass(10.0f);
        body->SetUseGravity(false);
        body->SetVelocity(velocity);
    }
};

TEST_F(EnemySceneTest, ItTurnsTowardsThePlayersCarAndDrivesAtIt) {
    Car* player = MakeCar({30.0f, 0.0f, 30.0f});
    // Has to come before the first frame, in which the enemy starts and asks the race for its car.
    GameController::Instance()->SetCar(player);
    Enemy* enemy = MakeEnemy({0.0f, 0.0f, 0.0f});
    Frames(1);
    EXPECT_EQ(enemy->GetPlayerCar(), player) << "the race controller's car by default";
    Frames(50);
    glm::vec3 toPlayer = player->GetTransform().GetPosition() - enemy->GetTransform().GetPosition();
    toPlayer.y = 0.0f;  // the player's car drops with no road under it; the enemy turns on the level
    // A dot product of 0.999 allows about 2.5 degrees between the heading and the true direction.
    EXPECT_GT(glm::dot(enemy->GetTransform().Forward(), glm::normalize(toPlayer)), 0.999f);
    // They start 30 times the root of 2 apart, about 42.4 metres, so less than 40 shows the enemy
    // has closed in.
    EXPECT_LT(glm::distance(enemy->GetTransform().GetPosition(), player->GetTransform().GetPosition()),
              40.0f);
}

TEST_F(EnemySceneTest, AHardHitKillsItAndItBurstsFivePointThreeSecondsLater) {
    Enemy* enemy = MakeEnemy({0.0f, 0.0f, 0.0f});
    skid::ObjectRef<Enemy> ref(enemy);
    Frames(1);
    // 30 metres per second is well over the survivable 16. The rammer's side is 1 metre from its
    // centre and the enemy's 0.7, so 4.3 metres are left to cross, about 0.14 seconds.
    Rammer({-6.0f, 0.0f, 0.0f}, {30.0f, 0.0f, 0.0f});
    for (int frame = 0; frame < 30 && enemy->GetState() == Enemy::EnemyState::DRIVING; ++frame) Frames(1);
    ASSERT_EQ(enemy->GetState(), Enemy::EnemyState::DYING);
    // The two waits straddle the 5.3 second dying time: 5.2 seconds after the hit it still exists,
    // 5.4 seconds after it is gone.
    Frames(static_cast<int>(5.2 / STEP));
    EXPECT_TRUE(ref) << "still flying apart";
    Frames(static_cast<int>(0.2 / STEP));
    EXPECT_FALSE(ref);
    EXPECT_NE(GetScene().Find("Burst"), nullptr);
}

TEST_F(EnemySceneTest, ASoftHitLeavesItDriving) {
    Enemy* enemy = MakeEnemy({0.0f, 0.0f, 0.0f});
    Frames(1);
    // 8 metres per second is half the speed an enemy survives.
    Rammer({-6.0f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f});
    Frames(60);
    EXPECT_EQ(enemy->GetState(), Enemy::EnemyState::DRIVING);
}

TEST_F(EnemySceneTest, ASpawnerSendsOneAtOnceThenOneASecondAHundredInAll) {
    // An empty template: the spawner is counted on its own, with no enemies driving about.
    m_engine.GetResources().RegisterTemplate("Test/Dummy", [](skid::GameObject&) {});
    auto* spawner = GetScene().CreateGameObject("Spawner")->AddComponent<EnemySpawner>();
    spawner->SetEnemyTemplate("Test/Dummy");
    Frames(1);
    EXPECT_EQ(spawner->GetSpawned(), 1);
    EXPECT_EQ(spawner->GetTransform().ChildCount(), 1u) << "as its own children";
    Frames(150);  // three seconds
    // The one sent at once plus one for each of the three seconds.
    EXPECT_EQ(spawner->GetSpawned(), 4);
    Frames(300, 0.25);  // 75 s more
    // 300 steps of a quarter second are 75 seconds, and 4 plus 75 is 79.
    EXPECT_EQ(spawner->GetSpawned(), 79);
    // Another 50 seconds would bring it to 129, so the count can only match if the spawner stops
    // at its limit.
    Frames(200, 0.25);
    EXPECT_EQ(spawner->GetSpawned(), EnemySpawner::ENEMY_COUNT);
}

}  // namespace
}  // namespace QNGameplay::testing
