/*
 * Tests the crate's pay as plain arithmetic, then the whole burst in a simulated scene. The
 * fixture sets crate coins of 10 and a bonus of 1.5, builds a crate 10 metres ahead of the origin
 * and records sounds and haptics. Each scene test sends a car at it and steps frames of 0.02
 * seconds, so the waits in the crate's coroutine can be counted in frames.
 */
#include "hazards/Crate.h"

#include "cars/AICarController.h"
#include "cars/Car.h"
#include "gameplay/GameSounds.h"
#include "gameplay/Tags.h"
#include "gameplay/UpgradeNames.h"
#include "hazards/Obstacle.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "progression/GameManager.h"
#include "progression/UpgradeManager.h"
#include "settings/UpgradeSettings.h"
#include "support/GameSoundsForTests.h"
#include "support/ProgressionTestScene.h"
#include "support/RecordingHaptics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace QNGameplay::testing {
namespace {

TEST(Crate, PaysTheBonusValueTimesTheCrateCoinsTruncated) {
    // 1.25 times 10 shows the truncation, 12.5 becoming 12, and the largest accepted figure,
    // 100000 at a bonus of 2, pays 200000 in full. The last two rows cover a bonus that is
    // negative or not a number, which pays nothing whatever the crate coins.
    const struct {
        float bonus;
        int32_t crateCoins;
        int64_t want;
    } cases[] = {{1.5f, 10, 15},
                 {1.25f, 10, 12},
                 {1.0f, 0, 0},
                 {2.0f, Crate::MAX_CRATE_COINS, 2 * int64_t{Crate::MAX_CRATE_COINS}},
                 {1.5f, -10, 0},                         // a server figure below nothing pays the default
                 {1.5f, Crate::MAX_CRATE_COINS + 1, 0},  // and so does one past what the game accepts
                 {-1.0f, 10, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 10, 0}};
    for (auto c : cases)
        EXPECT_EQ(Crate::EarnedCoins(c.bonus, c.crateCoins), c.want) << c.bonus << " " << c.crateCoins;
}

class CrateSceneTest : public ProgressionTestScene {
protected:
    CrateSceneTest() {
        m_player = &skid::testing::InstallGameSounds(m_engine.GetScene());
        QNCore::Umbrella::Instance().InitialiseHapticsUmbrella(&m_haptics);
        UseSettings(R"({"gameplaySettings": {"crateCoins": 10},
            "upgrades": {"bonusCoinSettings": {"value": {"initialValue": 1.5, "increaseValue": 0.25}}}})");
        // Registered at level 0, where the tests expect the initial value of 1.5. Without the
        // registration the crate would use a factor of 1 and pay 10, not 15.
        UpgradeManager::Instance()->Register(UpgradeNames::UPGRADE_BONUS_COINS,
                                             m_settings.document->upgrades->bonusCoinSettings.get(), 0);
        m_crate = MakeCrate({0.0f, 0.0f, 10.0f});
    }

    void Frames(int count) { m_engine.RunFrames(count, 0.02); }

    // A crate as the track builds one: its mesh, its hidden coins, its body and collider.
    Crate* MakeCrate(const glm::vec3& position) {
        skid::GameObject* root = m_engine.GetScene().CreateGameObject("Crate");
        // Inactive while it is put together, so the crate starts only when its children and coins
        // are in place; its OnStart hides the coins and picks the mesh.
        root->SetActive(false);
        root->GetTransform().SetPosition(position);
        auto cube = std::make_shared<skid::Mesh>();
        // Both parts get a renderer, so the crate has to tell its own mesh from the coins by the
        // reference given to SetCoins.
        for (const char* name : {"Mesh", "Coins"}) {
            skid::GameObject* part = m_engine.GetScene().CreateGameObject(name, &root->GetTransform());
            part->AddComponent<skid::MeshFilter>()->SetSharedMesh(cube);
            part->AddComponent<skid::MeshRenderer>();
        }
        root->AddComponent<skid::BoxCollider>()->SetSize(glm::vec3(3.0f));
        auto* body = root->AddComponent<skid::Rigidbody>();
        body->SetMass(30.0f);
        body->SetUseGravity(false);
        root->AddComponent<Obstacle>(Obstacle::Type::CRATE);
        auto* crate = root->AddComponent<Crate>();
        crate->SetCoins(&root->GetTransform().Find("Coins")->GetGameObject());
        root->SetActive(true);
        return crate;
    }

    // A car moving at `speed` along +z from the origin, the player's unless `opponent`.
    Car* SendCar(float speed, bool opponent = false) {
        skid::GameObject* object = m_engine.GetScene().CreateGameObject("Car");
        object->SetActive(false);
        // The tag is the first thing the crate checks, so an opponent is turned away there, before
        // its Car is even looked up.
        object->SetTag(opponent ? "Untagged" : Tags::PLAYER);
        object->AddComponent<skid::BoxCollider>()->SetSize({2.0f, 1.0f, 4.0f});
        auto* body = object->AddComponent<skid::Rigidbody>();
        body->SetUseGravity(false);
        body->SetConstraints(skid::FREEZE_ROTATION);
        // Added before the Car and before activation, so the controller is already there when the
        // car starts.
        if (opponent) object->AddComponent<AICarController>();
        auto* car = object->AddComponent<Car>();
        object->SetActive(true);
        body->SetVelocity({0.0f, 0.0f, speed});
        return car;
    }

    int TimesPlayed(const std::string& prefix) const {
        return skid::testing::TimesPlayedStartingWith(*m_player, prefix);
    }

    // Built from the engine before the constructor's body runs, so the physics world exists by the
    // time the crate's body and collider are added.
    skid::PhysicsWorld m_world{m_engine};
    QNGameplay::CWSoundManager* m_player = nullptr;
    QNCore::RecordingHaptics m_haptics;
    Crate* m_crate = nullptr;
};

TEST_F(CrateSceneTest, ThePlayersCarBurstsItOnceForTheBonusCoinsAndItGoes) {
    // A reference that turns empty when the crate is destroyed; the raw pointer could not be
    // tested at the end.
    skid::ObjectRef<Crate> crate(m_crate);
    Frames(2);
    ASSERT_FALSE(m_crate->GetCoins()->IsActiveSelf()) << "the coins wait for the burst";
    Car* car = SendCar(15.0f);
    // The car's nose starts at z 2 and the crate's near face is at 8.5, so at 15 metres per second
    // they meet after about 0.43 seconds, some 22 frames; 100 is only a limit.
    for (int frame = 0; frame < 100 && !m_crate->HasBurst(); ++frame) Frames(1);
    ASSERT_TRUE(m_crate->HasBurst());
    EXPECT_EQ(TimesPlayed(Crate::BUMP_CLIP_PREFIX), 1);
    EXPECT_EQ(CoinUtils::GetCachedCoins(), 0) << "paid when it bursts, a tenth of a second on";
    // Six frames are 0.12 seconds, just past the 0.1 second wait before the explosion.
    Frames(6);
    EXPECT_EQ(CoinUtils::GetCachedCoins(), 15) << "1.5 x 10";
    EXPECT_EQ(TimesPlayed(GameSounds::EXPLOSION), 1);
    ASSERT_FALSE(m_haptics.Pulses().empty());
    EXPECT_EQ(m_haptics.Pulses().back().type, QNCore::HapticType::HEAVY);
    EXPECT_TRUE(m_crate->GetCoins()->IsActiveSelf());
    EXPECT_FALSE(m_crate->GetMeshRenderer()->IsEnabled());

    // Rammed again while it flies apart: a bump, but no second pay-out.
    car->GetTransform().SetPosition(m_crate->GetTransform().GetPosition() - glm::vec3(0.0f, 0.0f, 6.0f));
    // Aimed at the crate's present place because the first hit has moved it: 6 metres times 5 is
    // 30 metres per second, which closes the gap in about 0.2 seconds.
    car->GetRigidbody()->SetVelocity(
        (m_crate->GetTransform().GetPosition() - car->GetTransform().GetPosition()) * 5.0f);
    Frames(30);
    EXPECT_EQ(TimesPlayed(Crate::BUMP_CLIP_PREFIX), 2);
    EXPECT_EQ(CoinUtils::GetCachedCoins(), 15);
    // 250 frames, on top of the 30 just run, so the five-second wait that began at the burst is
    // over.
    Frames(static_cast<int>(5.0 / 0.02));
    EXPECT_FALSE(crate) << "gone five seconds after the burst";
}

TEST_F(CrateSceneTest, AnOpponentsCarDoesNothingToIt) {
    Frames(2);
    SendCar(15.0f, true);
    // Two seconds at 15 metres per second would cover 30 metres, far more than the way to the
    // crate, so the car has had time to reach it.
    Frames(100);
    EXPECT_FALSE(m_crate->HasBurst());
    EXPECT_EQ(CoinUtils::GetCachedCoins(), 0);
    EXPECT_EQ(TimesPlayed(Crate::BUMP_CLIP_PREFIX), 0);
}

}  // namespace
}  // namespace QNGameplay::testing
