/*
 * Fills the race spline with computer-driven cars and steers a saved difficulty by the results.
 * Generate clears the old field, works out speed and count from the level, and spawns the cars one
 * by one. A race over event steps the difficulty and saves it, and the next fill reads it back
 * through AISpeed, so a result changes the following field and not the cars already driving.
 * Clearing and labelling both go through the same list of spawned cars. Templates and pools have
 * to be set before a fill, and labels need the cars to exist first.
 */
#include "cars/AICarManager.h"

#include "cars/AICarController.h"
#include "cars/Car.h"
#include "cars/CarVisuals.h"
#include "cars/IJumpSpan.h"
#include "cars/IRaceControl.h"
#include "cars/RandomAINameManager.h"
#include "cars/ReferenceTopSpeed.h"
#include "cars/UnitHUD.h"
#include "core/Tessam.h"
#include "gameplay/GameplayEvents.h"
#include "gameplay/RaceHelpers.h"
#include "gameplay/SceneInterface.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/math/Mathf.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/spline/Spline.h"
#include "progression/GameManager.h"
#include "settings/GameSettings.h"
#include "track/TrackManager.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace QNGameplay {

namespace {
// Opponents' speed as a share of the reference top speed, by level: piecewise linear.
constexpr std::array<float, 4> SPEED_RATIO_LEVELS{0.0f, 6.0f, 30.0f, 1000.0f};
// Paired by position with the levels above, so the two arrays change together. Level 18, halfway
// from 6 to 30, gives 0.75.
constexpr std::array<float, 4> SPEED_RATIO_VALUES{0.5f, 0.7f, 0.8f, 0.9f};
// Opponents per metre of race: one entry per level up to 6, then the last four in turn.
constexpr std::array<float, 7> DENSITIES{0.01f, 0.01f, 0.008f, 0.01f, 0.02f, 0.005f, 0.012f};
// This index plus the number of repeating entries has to equal the size of DENSITIES: less would
// skip the tail, more would read past the end.
constexpr int32_t FIRST_REPEATING_DENSITY = 3;
constexpr int32_t REPEATING_DENSITIES = 4;
// The player's car in the list of models handed out: no pool holds an empty template name.
const std::string PLAYER_CAR_ENTRY;

std::shared_ptr<const QNSettings::GameSettings> Settings() {
    return QNCore::Tessam::GetGameSettings();
}

struct PoolChoice {
    bool useCars = false;
    bool useKarts = false;
};

PoolChoice PoolSettings(bool isOpponent) {
    const auto settings = Settings();
    if (!settings || !settings->carSettings) return {};
    const auto& chosen =
        isOpponent ? settings->carSettings->opponentCarSettings : settings->carSettings->ambientCarSettings;
    if (!chosen) return {};
    return {chosen->useCars, chosen->useKarts};
}
}  // namespace

void AICarManager::SetCarPools(std::vector<std::string> cars, std::vector<std::string> karts) {
    m_cars = std::move(cars);
    m_karts = std::move(karts);
}

void AICarManager::Init() {
    // A race's step of the difficulty reaches the disk just before its level's move does: a run
    // killed between the two replays a level whose result is counted already.
    const int32_t level = TrackManager::GetIndex();
    // A win at level 5 saves 6; if the game then starts at 5 again, 6 > 5 marks level 5 as
    // counted. A lost race saves its own level and so is not marked.
    if (QNCore::Tessam::GetInt(DIFFICULTY_NEXT_LEVEL_KEY, -1) > level) m_countedLevel = level;
    m_onRaceOver = GameplayEvents::RaceOver.Subscribe([this](int place) { OnRaceOver(place); });
    // The reset builds the next track under the field: left there, it would drive on, fall and
    // explode behind the start screen.
    m_onRestartedGame = GameplayEvents::RestartedGame.Subscribe([this] { ClearField(); });
}

void AICarManager::OnDestroy() {
    m_onRaceOver = {};
    m_onRestartedGame = {};
}

AICarManager::DifficultySteps AICarManager::DifficultySettings() {
    const auto settings = Settings();
    if (!settings || !settings->gameplaySettings || !settings->gameplaySettings->aiDifficultySettings)
        return {};
    const QNSettings::AIDifficultySettings& given = *settings->gameplaySettings->aiDifficultySettings;
    // A NaN bound has to be caught here, because min > max is false for NaN.
    const bool finite = std::isfinite(given.increment) && std::isfinite(given.decrement) &&
                        std::isfinite(given.min) && std::isfinite(given.max);
    if (!finite || given.min > given.max) {
        skid::Log::Error(
            "game settings: aiDifficultySettings not finite or min above max; the defaults apply");
        return {};
    }
    // Filled by position in the struct's order, where max comes before min.
    return {given.increment, given.decrement, given.max, given.min};
}

// A NaN in the save would otherwise stay for good: adding a step and clamping both leave it NaN,
// and the speed would be NaN too.
float AICarManager::Difficulty() {
    const float stored = QNCore::Tessam::GetFloat(DIFFICULTY_KEY, STARTING_DIFFICULTY);
    return std::isfinite(stored) ? stored : STARTING_DIFFICULTY;
}

float AICarManager::AISpeedRatioForLevel(int32_t level) {
    return skid::Mathf::EvaluateLerpCurve(SPEED_RATIO_LEVELS, SPEED_RATIO_VALUES, static_cast<float>(level));
}

float AICarManager::CarDensityForLevel(int32_t level) {
    if (level < 0) return DENSITIES.front();
    if (level < static_cast<int32_t>(DENSITIES.size())) return DENSITIES[static_cast<size_t>(level)];
    // Level 7 gives 3 + 0 and starts the cycle; level 12 gives 3 + 5 % 4 = 4, a density of 0.02.
    const int32_t entry =
        FIRST_REPEATING_DENSITY + (level - static_cast<int32_t>(DENSITIES.size())) % REPEATING_DENSITIES;
    return DENSITIES[static_cast<size_t>(entry)];
}

float AICarManager::AISpeed(int32_t level) {
    return AISpeedRatioForLevel(level) * Difficulty() * ReferenceTopSpeed::ForLevel(level);
}

int AICarManager::CarCount(int32_t level, float raceLength) {
    const float wanted = CarDensityForLevel(level) * raceLength;
    // Written as a negated comparison so that NaN also gives 0.
    if (!(wanted > 0.0f)) return 0;
    // The cap is tested before the conversion, since a float too large for an int has no defined
    // result. Fractions are dropped: 0.012 x 240 = 2.88 gives 2 cars.
    return wanted >= static_cast<float>(MAX_CARS) ? MAX_CARS : static_cast<int>(wanted);
}

float AICarManager::NextDifficulty(float difficulty, int place, const DifficultySteps& settings) {
    const float next =
        place < FIRST_LOSING_PLACE ? difficulty + settings.increment : difficulty - settings.decrement;
    // Needs min <= max, which DifficultySettings ensures. The clamp also pulls in a saved value
    // that lies outside newer bounds; with the defaults 1.45 goes up to 1.5, not 1.55.
    return std::clamp(next, settings.min, settings.max);
}

void AICarManager::OnRaceOver(int place) {
    // A race won against nobody (the first level) says nothing about how hard the field should be.
    if (m_opponentsInRace == 0) return;
    const int32_t level = TrackManager::GetIndex();
    // This result was already counted before a restart, so its step is skipped once. Clearing the
    // mark lets a later race on the same level count again.
    if (m_countedLevel == level)
        m_countedLevel = -1;
    else
        QNCore::Tessam::SetFloat(DIFFICULTY_KEY, NextDifficulty(Difficulty(), place, DifficultySettings()));
    const bool movesOn = RaceHelpers::GetFinishedState(place) != RaceHelpers::FinishedState::LOST;
    // Init compares this level with the current one at the next start, so it goes out with the
    // difficulty in the one Save.
    QNCore::Tessam::SetInt(DIFFICULTY_NEXT_LEVEL_KEY, movesOn ? level + 1 : level);
    QNCore::Tessam::Save();
}

// Ambient cars from SpawnCar are in here too, so a caller that wants opponents has to ask
// IsOpponent. Cars due for destruction are left out, though their references stay in m_aiCars
// until the field is cleared.
std::vector<Car*> AICarManager::GetAICars() const {
    std::vector<Car*> cars;
    for (const auto& car : m_aiCars)
        if (Car* live = car.Get(); live && !live->GetGameObject().IsDestroyRequested()) cars.push_back(live);
    return cars;
}

void AICarManager::Generate() {
    // Zeroed before the early return, so a race over at level 0 cannot step the difficulty on the
    // strength of an earlier field.
    m_opponentsInRace = 0;
    if (TrackManager::GetIndex() == 0) return;
    ClearField();
    FillTrack();
}

// Leaves m_startOfRaceCars alone, so the models worn in one race still count as used in the next.
void AICarManager::ClearField() {
    for (const auto& car : m_aiCars)
        if (Car* live = car.Get()) GetScene().Destroy(&live->GetGameObject());
    m_aiCars.clear();
    m_opponentsInRace = 0;
}

void AICarManager::FillTrack() {
    const int32_t level = TrackManager::GetIndex();
    const float ratio = AISpeedRatioForLevel(level);
    const float speed = AISpeed(level);
    const IRaceControl* race = SceneInterface<IRaceControl>::Find();
    const skid::Spline* spline = race ? race->GetTrackSpline() : nullptr;
    const TrackManager* tracks = TrackManager::Find();
    const TrackData* track = tracks ? tracks->GetCurrent() : nullptr;
    if (!spline || !track) {
        skid::Log::Error("opponents: no race spline or current track; no field this race");
        return;
    }
    const float start = spline->TfToDistance(track->startTF);
    const float raceLength = spline->TfToDistance(track->finishTF) - start;
    m_startOfRaceCars.push_back(PLAYER_CAR_ENTRY);
    const int count = CarCount(level, raceLength);
    for (int i = 1; i <= count; ++i) {
        // At level 6 over 1000 m the field takes the first 30%: 300 m shared by 12 cars is one
        // every 25 m. Counting from 1 keeps the start line itself free, and with no cars the
        // division is not reached.
        const float distance =
            start + (1.0f - ratio) * raceLength * static_cast<float>(i) / static_cast<float>(count);
        if (SpawnCar(spline->DistanceToTf(PastJumps(*spline, distance)), true, speed)) ++m_opponentsInRace;
    }
}

float AICarManager::PastJumps(const skid::Spline& spline, float distance) const {
    // A car put down inside a ramp is held fast by it. One that would start between a take-off and
    // its landing starts as far beyond the landing instead, so the cars moved keep their spacing.
    for (const IJumpSpan* jump : GetScene().FindObjectsOfType<IJumpSpan>()) {
        if (!jump->GetStart() || !jump->GetEnd()) continue;
        const auto along = [&](const skid::Transform& end) {
            // The jump's ends are in world space, while the spline is searched in its own.
            const glm::vec3 local = spline.GetTransform().InverseTransformPoint(end.GetPosition());
            return spline.TfToDistance(spline.GetNearestTf(local));
        };
        const float from = along(*jump->GetStart()) - JUMP_CLEARANCE;
        const float to = along(*jump->GetEnd()) + JUMP_CLEARANCE;
        // Take-off at 100 and landing at 140 give the span 94 to 146; a car due at 100 moves by 52
        // to 152, 6 m past the end as it was 6 m past the beginning.
        if (distance > from && distance < to) distance += to - from;
    }
    return distance;
}

Car* AICarManager::SpawnCar(float spawnTF, bool isOpponent, float speed) {
    const IRaceControl* race = SceneInterface<IRaceControl>::Find();
    skid::Spline* spline = race ? race->GetTrackSpline() : nullptr;
    if (!spline || spline->ControlPointCount() < 2) return nullptr;

    // Half a metre stays free at each edge: a width of 25 gives offsets from -12 to 12. Widths
    // below 1 would turn the range round, hence the floor of 0.
    const float halfSpread = std::max(0.0f, (TrackManager::GetTrackWidth() - 1.0f) / 2.0f);
    const float offset = GetEngine().GetRandom().Range(-halfSpread, halfSpread);
    const glm::quat rotation = spline->GetTransform().GetRotation() * spline->GetOrientation(spawnTF);
    // Across the track is the spline's right vector, the same sideways the obstacles are measured by.
    const glm::vec3 position = spline->GetTransform().TransformPoint(
        spline->GetPoint(spawnTF) + spline->GetOrientation(spawnTF) * glm::vec3(offset, 0.0f, 0.0f));

    skid::GameObject* object = GetScene().Instantiate(m_aiCarTemplate, &GetTransform());
    Car* car = object ? object->GetComponent<Car>() : nullptr;
    AICarController* driver = object ? object->GetComponent<AICarController>() : nullptr;
    if (!car || !driver) {
        skid::Log::Error("opponents: template \"{}\" is not a car with an AI controller", m_aiCarTemplate);
        if (object) GetScene().Destroy(object);
        return nullptr;
    }
    object->GetTransform().SetPositionAndRotation(position, rotation);
    // Ambient cars are recorded as well, so ClearField removes them with the opponents.
    m_aiCars.emplace_back(car);
    driver->SetSplineToFollow(spline);
    driver->SetRoadOffset(offset);

    const std::optional<std::string> model = isOpponent ? OpponentModel() : AmbientModel();
    if (speed >= 0.0f) driver->SetTopSpeed(speed);
    const std::string name =
        isOpponent ? RandomAINameManager::GetRandomName()
                   : FODDER_NAME_PREFIX + std::to_string(GetEngine().GetRandom().Range(0, FODDER_NUMBERS));
    car->SetRankedPlayerName(name, false);
    car->EnableRanking(isOpponent);
    if (model) driver->SetCarVisual(*model);
    return car;
}

std::vector<std::string> AICarManager::Pool(bool isOpponent) const {
    const PoolChoice use = PoolSettings(isOpponent);
    std::vector<std::string> pool;
    if (use.useCars) pool.insert(pool.end(), m_cars.begin(), m_cars.end());
    if (use.useKarts) pool.insert(pool.end(), m_karts.begin(), m_karts.end());
    return pool;
}

std::optional<std::string> AICarManager::OpponentModel() {
    const std::vector<std::string> pool = Pool(true);
    if (pool.size() < 2) return std::nullopt;
    // The player's entry takes one place: with four models, three opponents fill the list and the
    // next draw starts afresh from all four.
    if (m_startOfRaceCars.size() >= pool.size()) m_startOfRaceCars.clear();
    auto unused = [&] {
        std::vector<const std::string*> free;
        for (const std::string& model : pool)
            if (std::find(m_startOfRaceCars.begin(), m_startOfRaceCars.end(), model) ==
                m_startOfRaceCars.end())
                free.push_back(&model);
        return free;
    };
    std::vector<const std::string*> free = unused();
    // A pool that names a model twice runs out of unused models before the list is full: start
    // handing them out again rather than looking for one that is not there.
    if (free.empty()) {
        // With A, A, B in the pool, A and B handed out make two entries of three: not full, yet
        // nothing is left. After the clear the whole pool is free again, so the second search
        // finds something.
        m_startOfRaceCars.clear();
        free = unused();
    }
    const std::string model =
        *free[static_cast<size_t>(GetEngine().GetRandom().Range(0, static_cast<int>(free.size())))];
    m_startOfRaceCars.push_back(model);
    return model;
}

std::optional<std::string> AICarManager::AmbientModel() {
    const std::vector<std::string> pool = Pool(false);
    if (pool.empty()) return std::nullopt;
    // Nothing is remembered for ambient cars, so models may repeat and a pool of one will do.
    return pool[static_cast<size_t>(GetEngine().GetRandom().Range(0, static_cast<int>(pool.size())))];
}

void AICarManager::PopulateGameScreenHUD(skid::Transform* labelParent) {
    if (!labelParent) return;
    for (Car* car : GetAICars()) {
        if (!car->IsOpponent()) continue;
        CarVisuals* visuals = car->GetVisuals();
        if (!visuals) continue;
        // A repeated call replaces the label instead of adding a second one.
        if (UnitHUD* old = visuals->GetUnitHUD()) GetScene().Destroy(&old->GetGameObject());
        skid::GameObject* label = GetScene().Instantiate(m_userNameTemplate, labelParent);
        UnitHUD* hud = label ? label->GetComponent<UnitHUD>() : nullptr;
        if (!hud) {
            skid::Log::Error("opponents: label template \"{}\" has no UnitHUD", m_userNameTemplate);
            if (label) GetScene().Destroy(label);
            // The remaining cars would use the same template and fail alike, so the loop ends
            // here.
            return;
        }
        hud->Init(&car->GetTransform(), car->GetRankedPlayerName(), true);
        visuals->SetUnitHUD(hud);
    }
}

}  // namespace QNGameplay
