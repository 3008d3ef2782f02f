// racestats: seeded headless races with the autopilot, one line of figures per race, for comparing
// how the game plays before and after a change (scripts/plays-the-same runs it over many seeds).
//
//   racestats --seed 3 --races 20 --data-dir DIR
//
// Each line: the race's level, track, the player's position, race time and coins, then over the
// race (from the lights going out to the finish) the frames in which a driving car was off the
// ground outside a jump, the frames of driving cars counted, the opponents that crashed, and the
// contacts begun between a car and an obstacle.
#include "cars/AICarController.h"
#include "cars/Car.h"
#include "gameplay/GameplayEvents.h"
#include "hazards/Obstacle.h"
#include "platform/log/Log.h"
#include "platform/physics/Collision.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "race/GameController.h"
#include "scenes/GameSession.h"
#include "ui/screens/ScreenManager.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double MAX_SECONDS_PER_RACE = 600.0;  // game seconds before a race counts as stuck

struct RaceCounts {
    int64_t airborneFrames = 0;
    int64_t drivingFrames = 0;
    int64_t opponentCrashes = 0;
    int64_t obstacleTouches = 0;
};

RaceCounts* g_counts = nullptr;

// Put on each obstacle: counts the contacts a car begins with it.
class TouchCounter final : public skid::Component {
public:
    void OnCollisionEnter(const skid::Collision& collision) override {
        if (g_counts && collision.gameObject && collision.gameObject->GetComponentInParent<QNGameplay::Car>())
            ++g_counts->obstacleTouches;
    }
};

bool BackOnStartScreen() {
    const UI::ScreenManager* screens = UI::ScreenManager::Find();
    const UI::Screen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    return screen && screen->GetScreenID() == UI::ScreenID::START_SCREEN;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"racestats: seeded headless races, one line of figures per race"};
    uint64_t seed = 1;
    int races = 20;
    std::string dataDir;
    app.add_option("--seed", seed, "seed of the game's random source");
    app.add_option("--races", races, "how many races")->check(CLI::Range(1, 1000));
    app.add_option("--data-dir", dataDir, "a fresh data directory")->required();
    CLI11_PARSE(app, argc, argv);
    skid::Log::SetLevel("error");

    RaceCounts counts;
    bool racing = false;
    std::vector<skid::ObjectRef<QNGameplay::AICarController>> crashed;
    std::vector<skid::ObjectRef<skid::GameObject>> counted;
    QNScenes::GameSession* current = nullptr;
    auto everyFrame = [&] {
        if (!racing || !current) return;
        g_counts = &counts;
        skid::Scene& scene = current->GetScene();
        for (QNGameplay::Car* car : scene.FindObjectsOfType<QNGameplay::Car>()) {
            if (car->State() != QNGameplay::Car::CarState::DRIVING) continue;
            ++counts.drivingFrames;
            if (!car->IsGrounded() && !car->IsJumping()) ++counts.airborneFrames;
        }
        for (QNGameplay::AICarController* ai : scene.FindObjectsOfType<QNGameplay::AICarController>()) {
            if (ai->GetState() != QNGameplay::AICarController::AIState::CRASHING) continue;
            bool known = false;
            for (const auto& ref : crashed) known = known || ref.Get() == ai;
            if (!known) {
                crashed.emplace_back(ai);
                ++counts.opponentCrashes;
            }
        }
        for (QNGameplay::Obstacle* obstacle : scene.FindObjectsOfType<QNGameplay::Obstacle>()) {
            skid::GameObject& object = obstacle->GetGameObject();
            if (object.GetComponent<TouchCounter>()) continue;
            object.AddComponent<TouchCounter>();
            counted.emplace_back(&object);
        }
    };

    QNScenes::GameSessionOptions options;
    options.dataDirectory = dataDir;
    options.assetsDirectory = SKIDLINE_ASSETS_DIR;
    options.seed = seed;
    options.autopilot = true;
    options.afterFrame = everyFrame;
    QNScenes::GameSession session(std::move(options));
    current = &session;
    if (session.Start() != QNScenes::GameSession::StartResult::PLAYING) {
        std::fprintf(stderr, "racestats: the game did not start\n");
        return 1;
    }
    skid::Connection onStart = QNGameplay::GameplayEvents::RaceStarted.Subscribe([&] {
        counts = {};
        crashed.clear();
        racing = true;
    });
    int finished = 0;
    skid::Connection onOver = QNGameplay::GameplayEvents::RaceOver.Subscribe([&](int) {
        racing = false;
        const QNGameplay::GameController* controller = QNGameplay::GameController::Find();
        if (!controller || !controller->GetLastRaceResult()) return;
        const QNGameplay::RaceResult& result = *controller->GetLastRaceResult();
        std::printf(
            "seed=%llu race=%d level=%d track=%s position=%d time=%.2f coins=%d airborne=%lld driving=%lld "
            "crashes=%lld touches=%lld\n",
            static_cast<unsigned long long>(seed), finished + 1, result.level + 1, result.trackID.c_str(),
            result.position, static_cast<double>(result.raceTime), result.coins,
            static_cast<long long>(counts.airborneFrames), static_cast<long long>(counts.drivingFrames),
            static_cast<long long>(counts.opponentCrashes), static_cast<long long>(counts.obstacleTouches));
        std::fflush(stdout);
        ++finished;
    });
    const auto maxFrames = static_cast<int64_t>(MAX_SECONDS_PER_RACE * 60.0) * races;
    session.TickUntil([&] { return finished >= races && BackOnStartScreen(); }, maxFrames);
    g_counts = nullptr;
    session.Quit();
    return finished >= races ? 0 : 1;
}
