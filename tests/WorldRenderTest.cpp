// The race world in the game's window, as a player sees it: a jump ramp, opponents on every
// theme's road, the boost trail, skid marks, a crate's burst and the finish confetti. Each picture
// is kept under build/<preset>/screenshots/world_*.png and read back by its pixels.

#include "cars/Car.h"
#include "cars/FlickController.h"
#include "cars/SkidMark.h"
#include "gameplay/GameplayEvents.h"
#include "hazards/Obstacle.h"
#include "hazards/TrackHazardBuilder.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "progression/Theme.h"
#include "progression/ThemeManager.h"
#include "race/FinishConfetti.h"
#include "race/GameController.h"
#include "scenes/OpponentTemplates.h"
#include "scenes/RaceScene.h"
#include "scenes/TrackTemplates.h"
#include "screens/StartScreen.h"
#include "support/GameWindowFixture.h"
#include "support/PixelChecks.h"
#include "track/TrackManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QNGameplay::Car;
using QNGameplay::GameplayEvents;
using skid::testing::IsShadeOf;
using skid::testing::ShareOf;

class World : public skid::testing::GameWindowTest {
protected:
    // Boots, passes the logo into a race (the second level's: the first is the tutorial's) and waits until
    // its camera has swung into the race pose.
    // With `firstTrack` it races the first track with its tutorial switched off (no targets), for
    // its straight start.
    bool IntoTheRace(bool firstTrack = false) {
        if (!m_scene.Ready() || !m_booted) return false;
        bool racing = false;
        skid::Connection onStart = GameplayEvents::RaceStarted.Subscribe([&] { racing = true; });
        if (firstTrack) {
            m_scene.RunFrames(2);
            QNGameplay::FTUEManager::Find()->SetTargets({});
            PassTheLogo();
        } else {
            PassTheLogoIntoARaceWithoutTheTutorial();
        }
        for (int frame = 0; frame < 60 * 10 && !racing; ++frame) m_scene.RunFrames(1);
        if (!racing) return false;
        m_scene.RunFrames(60 * 3);
        return true;
    }
    Car& PlayerCar() const { return *QNGameplay::GameController::Instance()->GetCar(); }
    skid::Scene& Scene() { return m_scene.engine.GetScene(); }
    // Where a world point is drawn, in picture pixels (from the top left).
    glm::ivec2 OnPicture(const glm::vec3& world) const {
        const glm::vec3 screen = skid::Camera::Main()->WorldToScreenPoint(world);
        return m_scene.PicturePoint(glm::vec2(screen));
    }
    // The share of a square of `half` pixels around a world point that passes a test.
    template <typename Test>
    float ShareAround(const skid::Screenshot& shot, const glm::vec3& world, int half, Test&& test) const {
        const glm::ivec2 at = OnPicture(world);
        return ShareOf(shot, at - half, at + half, test);
    }
    glm::vec3 AheadOfTheCar(float metres, float across = 0.0f) const {
        const skid::Transform& car = PlayerCar().GetTransform();
        return car.GetPosition() + car.Forward() * metres + car.Right() * across;
    }
};

TEST_F(World, AJumpRampIsAShadedStripedKickerAndOpponentsReadOnEveryThemesRoad) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(IntoTheRace(true));
    const glm::vec3 foot = AheadOfTheCar(28.0f);
    ASSERT_NE(QNGameplay::TrackHazardBuilder::Instance()->PlaceJump({foot, AheadOfTheCar(68.0f)}), nullptr);
    // Every opponent model, parked in two rows between the car and the ramp.
    std::vector<glm::vec3> parked;
    std::vector<std::string> models = QNScenes::OpponentTemplates::CarModels();
    for (const std::string& kart : QNScenes::OpponentTemplates::KartModels()) models.push_back(kart);
    for (size_t i = 0; i < models.size(); ++i) {
        const float across = -9.0f + 4.5f * static_cast<float>(i % 5);
        const glm::vec3 at = AheadOfTheCar(i < 5 ? 8.0f : 16.0f, across);
        skid::GameObject* model = Scene().Instantiate(models[i]);
        ASSERT_NE(model, nullptr) << models[i];
        model->GetTransform().SetPositionAndRotation(at, PlayerCar().GetTransform().GetRotation());
        model->GetTransform().SetLocalScale(glm::vec3(2.0f));
        parked.push_back(at + glm::vec3(0.0f, 0.4f, 0.0f));
    }
    const std::vector<glm::vec4> paints = QNScenes::OpponentTemplates::BodyPaints();
    ASSERT_EQ(paints.size(), models.size());
    m_scene.RunFrames(2);

    auto* themes = QNGameplay::ThemeManager::Instance();
    for (size_t t = 0; t < themes->GetThemeCount(); ++t) {
        const QNGameplay::Theme theme = *themes->GetCurrent();
        const skid::Screenshot shot = Keep("world_ramp_and_opponents_" + theme.clientID);
        // The ramp's bands, yellow and red, and its shaded frame at the sides.
        const glm::vec3 lip =
            foot + PlayerCar().GetTransform().Forward() * 9.0f + glm::vec3(0.0f, 1.6f, 0.0f);
        EXPECT_GT(ShareAround(shot, lip, 6,
                              [](const glm::vec4& p) {
                                  return IsShadeOf(p, {0.95f, 0.85f, 0.15f, 1.0f}) ||
                                         IsShadeOf(p, {0.90f, 0.22f, 0.12f, 1.0f});
                              }),
                  0.6f)
            << theme.clientID;
        // Each opponent's paint shows around its spot, and is no shade of the road's colour.
        for (size_t i = 0; i < parked.size(); ++i) {
            EXPECT_GT(
                ShareAround(shot, parked[i], 8, [&](const glm::vec4& p) { return IsShadeOf(p, paints[i]); }),
                0.04f)
                << models[i] << " on " << theme.clientID;
            EXPECT_FALSE(IsShadeOf(paints[i], theme.m_track)) << models[i] << " on " << theme.clientID;
        }
        QNGameplay::TrackManager::IncAndSetIndex(1);
        themes->RecolourObjects();
        m_scene.RunFrames(3);
    }
}

TEST_F(World, FromTheFifthTrackMoversSlideAlongTheirPathsPaintedOnTheRoad) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    m_scene.RunFrames(2);
    QNGameplay::TrackManager::IncAndSetIndex(4);  // track_05, the first with a mover
    QNGameplay::GameController::Instance()->ResetRace();
    bool racing = false;
    skid::Connection onStart = GameplayEvents::RaceStarted.Subscribe([&] { racing = true; });
    PassTheLogo();
    for (int frame = 0; frame < 120 && Screen() != UI::ScreenID::START_SCREEN; ++frame) m_scene.RunFrames(1);
    m_scene.RunFrames(30);
    Click(QNGameplay::StartScreen::PLAY_BUTTON);
    for (int frame = 0; frame < 60 * 10 && !racing; ++frame) m_scene.RunFrames(1);
    ASSERT_TRUE(racing);
    QNGameplay::Obstacle* mover = nullptr;
    for (QNGameplay::Obstacle* obstacle : Scene().FindObjectsOfType<QNGameplay::Obstacle>())
        if (obstacle->IsMover()) mover = obstacle;
    ASSERT_NE(mover, nullptr);
    // The car brought up to 14 m before the mover's pivot, facing it, at full speed as after a
    // first flick, and the camera given time to follow it there.
    const skid::Transform& pivot = *mover->GetTransform().GetParent();
    PlayerCar().GetTransform().SetPositionAndRotation(
        pivot.GetPosition() - pivot.Forward() * 14.0f + glm::vec3(0.0f, 0.3f, 0.0f), pivot.GetRotation());
    QNGameplay::FlickController::SetTimeScale(1.0f, true);
    m_scene.RunFrames(180);
    const glm::vec3 before = mover->GetTransform().GetPosition();
    m_scene.RunFrames(30);
    EXPECT_GT(glm::distance(mover->GetTransform().GetPosition(), before), 0.5f) << "it moves";
    const skid::Screenshot shot = Keep("world_mover_and_its_path");
    // The painted path across the road beside the mover: 3 m to the side of the pivot, on the line.
    const glm::vec3 onPath =
        pivot.GetPosition() +
        pivot.Right() * (mover->GetTransform().GetLocalPosition().x > 0.0f ? -2.0f : 2.0f);
    EXPECT_GT(ShareAround(shot, onPath, 3,
                          [](const glm::vec4& p) {
                              return IsShadeOf(p, {1.0f, 0.80f, 0.20f, 1.0f});
                          }),
              0.2f);
}

TEST_F(World, AFlickLeavesABoostTrailAndASlideLeavesSkidMarksOnTheRoad) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(IntoTheRace());
    Car& car = PlayerCar();
    FlickAlongTheTrack(car);
    m_scene.RunFrames(14);
    const auto* trail = car.GetTransform().Find("BoostTrail");
    ASSERT_NE(trail, nullptr);
    const auto* emitter = trail->GetGameObject().GetComponent<skid::ParticleEmitter>();
    ASSERT_GE(emitter->AliveCount(), 5u);
    const skid::Screenshot boost = Keep("world_boost_trail");
    EXPECT_GE(m_scene.renderer->GetSceneRenderer().ParticlesDrawnLastFrame(), 5u);
    // The streak behind the car, warm white over the road where its particles stand (the car's
    // body may hide the youngest, just behind its tail).
    int warm = 0;
    for (const skid::Particle& p : emitter->Particles())
        if (ShareAround(boost, p.position, 3, [](const glm::vec4& c) {
                return c.r > 0.8f && c.g > 0.6f && c.r > c.b + 0.15f;
            }) > 0.2f)
            ++warm;
    EXPECT_GE(warm, 3);

    // A long drag across the car's line turns it while it runs on: it slides and marks the road.
    const glm::vec2 centre = glm::vec2(m_scene.window->GetDrawableSize()) * 0.5f;
    Mouse(SDL_MOUSEBUTTONDOWN, centre);
    for (int i = 1; i <= 20; ++i) Mouse(SDL_MOUSEMOTION, centre + glm::vec2(-8.0f * i, -6.0f * i));
    Mouse(SDL_MOUSEBUTTONUP, centre + glm::vec2(-160.0f, -120.0f));
    m_scene.RunFrames(20);
    size_t stripTriangles = 0;
    glm::vec3 onTheStrip{0.0f};
    for (const auto* mark : Scene().FindObjectsOfType<QNGameplay::SkidMark>())
        if (auto strip = mark->GetStrip(); strip && strip->TriangleCount() > stripTriangles) {
            stripTriangles = strip->TriangleCount();
            // The middle of an early piece of the strip (each piece is four corners), away from the
            // boost trail that the drag's release left over the newest ones.
            const size_t piece = strip->positions.size() / 16 * 4;
            onTheStrip = (strip->positions[piece] + strip->positions[piece + 1] +
                          strip->positions[piece + 2] + strip->positions[piece + 3]) /
                         4.0f;
        }
    ASSERT_GT(stripTriangles, 4u) << "the slide laid a strip";
    const skid::Screenshot skids = Keep("world_skid_marks");
    EXPECT_GT(ShareAround(skids, onTheStrip, 2,
                          [](const glm::vec4& p) {
                              return std::max({p.r, p.g, p.b}) < 0.2f;
                          }),
              0.3f)
        << "dark marks on the road";
}

TEST_F(World, ACrateBurstsIntoSplintersAndCoinsThatFlyUpTheScreen) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(IntoTheRace());
    // Crates are met at full speed, after the first flick has ended the slow motion.
    FlickAlongTheTrack(PlayerCar());
    skid::GameObject* burst = Scene().Instantiate(QNScenes::TrackTemplates::CRATE_BURST);
    ASSERT_NE(burst, nullptr);
    burst->GetTransform().SetPosition(AheadOfTheCar(35.0f));
    m_scene.RunFrames(8);
    const skid::Screenshot early = Keep("world_crate_burst");
    const auto* coins =
        burst->GetTransform().Find("FlyingCoins")->GetGameObject().GetComponent<skid::ParticleEmitter>();
    ASSERT_EQ(coins->AliveCount(), 10u);
    const glm::vec4 gold{1.0f, 0.84f, 0.10f, 1.0f};
    int goldOnScreen = 0;
    for (const skid::Particle& coin : coins->Particles())
        if (ShareAround(early, coin.position, 2, [&](const glm::vec4& p) { return IsShadeOf(p, gold); }) >
            0.2f)
            ++goldOnScreen;
    EXPECT_GE(goldOnScreen, 5);
    // Near the end of their flight the coins gather at the top middle of the picture.
    const glm::vec2 target(static_cast<float>(early.size.x) / 2.0f, static_cast<float>(early.size.y) * 0.04f);
    auto meanDistance = [&] {
        float sum = 0.0f;
        for (const skid::Particle& coin : coins->Particles())
            sum += glm::distance(glm::vec2(OnPicture(coin.position)), target);
        return sum / static_cast<float>(coins->AliveCount());
    };
    const float atBurst = meanDistance();
    m_scene.RunFrames(22);
    Keep("world_crate_coins_flying");
    m_scene.RunFrames(21);
    Keep("world_crate_coins_arriving");
    ASSERT_EQ(coins->AliveCount(), 10u);
    EXPECT_LT(meanDistance(), 80.0f);
    EXPECT_LT(meanDistance(), atBurst * 0.5f);
}

TEST_F(World, AnExplosionThrowsFireAndSmoke) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(IntoTheRace());
    FlickAlongTheTrack(PlayerCar());
    skid::GameObject* explosion = Scene().Instantiate(QNScenes::EXPLOSION);
    ASSERT_NE(explosion, nullptr);
    explosion->GetTransform().SetPosition(AheadOfTheCar(30.0f, 5.0f));
    m_scene.RunFrames(10);
    const skid::Screenshot shot = Keep("world_explosion");
    const auto* fire =
        explosion->GetTransform().Find("Fire")->GetGameObject().GetComponent<skid::ParticleEmitter>();
    ASSERT_GT(fire->AliveCount(), 20u);
    int hot = 0;
    for (const skid::Particle& p : fire->Particles())
        if (ShareAround(shot, p.position, 1,
                        [](const glm::vec4& c) { return c.r > 0.7f && c.r > c.b + 0.3f; }) > 0.5f)
            ++hot;
    EXPECT_GT(hot, 10) << "fire shows around the blast";
}

TEST_F(World, APassingFinishBurstsIntoConfettiOverTheCar) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(IntoTheRace());
    Car& car = PlayerCar();
    FlickUntil([&] { return car.State() == Car::CarState::FINISHED; });
    ASSERT_EQ(car.State(), Car::CarState::FINISHED);
    m_scene.RunFrames(20);
    const auto* confetti = Scene().FindObjectOfType<QNGameplay::FinishConfetti>();
    ASSERT_NE(confetti, nullptr);
    ASSERT_EQ(confetti->BurstsShown(), 1);
    const auto* emitter = confetti->GetGameObject().GetComponent<skid::ParticleEmitter>();
    ASSERT_GT(emitter->AliveCount(), 100u);
    const skid::Screenshot shot = Keep("world_finish_confetti");
    // Confetti in several colours across the picture.
    int coloured = 0;
    for (const glm::vec4 tint :
         {glm::vec4{0.95f, 0.20f, 0.25f, 1.0f}, glm::vec4{1.00f, 0.85f, 0.10f, 1.0f},
          glm::vec4{0.20f, 0.55f, 1.00f, 1.0f}, glm::vec4{0.30f, 0.85f, 0.35f, 1.0f}}) {
        int seen = 0;
        for (const skid::Particle& p : emitter->Particles())
            if (p.tint == tint && ShareAround(shot, p.position, 1,
                                              [&](const glm::vec4& c) { return IsShadeOf(c, tint); }) > 0.5f)
                ++seen;
        if (seen >= 3) ++coloured;
    }
    EXPECT_GE(coloured, 3);
}

}  // namespace
