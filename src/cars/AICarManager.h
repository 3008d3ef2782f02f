#pragma once

#include "platform/events/Event.h"
#include "platform/scene/MonoSingleton.h"
#include "platform/scene/Object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skid {
class Spline;
class Transform;
}  // namespace skid

namespace QNGameplay {

class Car;

// Fills the track with opponents at every game start: how many depends on the level and the
// race's length, how fast on the level, the reference top speed and a saved difficulty that rises
// after a podium and falls after anything worse. The first level has none.
class AICarManager : public skid::MonoSingleton<AICarManager> {
public:
    static constexpr float STARTING_DIFFICULTY = 0.5f;
    static constexpr const char* DIFFICULTY_KEY = "ai_difficulty";  // bucket "BUCKET_GAMEPLAY"
    // The level the last race's result sends the player to, saved with the difficulty.
    static constexpr const char* DIFFICULTY_NEXT_LEVEL_KEY = "ai_difficulty_next_level";  // "BUCKET_GAMEPLAY"
    static constexpr int MAX_CARS = 50;
    // Places before this one raise the difficulty; the rest lower it (1 for first).
    static constexpr int FIRST_LOSING_PLACE = 4;
    static constexpr const char* FODDER_NAME_PREFIX = "FODDER ";
    static constexpr int FODDER_NUMBERS = 100;  // "FODDER 0" .. "FODDER 99"
    // Metres kept between a spawned car and a jump's take-off or landing point.
    static constexpr float JUMP_CLEARANCE = 6.0f;

    // The settings' steps and bounds of the difficulty; the settings' defaults until set.
    struct DifficultySteps {
        float increment = 0.1f;
        float decrement = 0.1f;
        float max = 1.5f;
        float min = 0.1f;
    };
    // The settings document's steps, or its defaults when the server sent ones that are not
    // finite or whose minimum is above the maximum.
    static DifficultySteps DifficultySettings();

    // Scene set-up, by the race scene: the opponent template (a car with an AICarController), the
    // two model pools, and the name label template.
    void SetAICarTemplate(std::string templateName) { m_aiCarTemplate = std::move(templateName); }
    void SetCarPools(std::vector<std::string> cars, std::vector<std::string> karts);
    void SetUserNameTemplate(std::string templateName) { m_userNameTemplate = std::move(templateName); }

    void Init() override;
    void OnDestroy() override;

    // Replaces the field with a new one for the current level; none at level 0.
    void Generate();
    // Opponents the last fill put on the track; a race over without any leaves the difficulty.
    int GetOpponentsInRace() const { return m_opponentsInRace; }
    // Removes every spawned car (done at every race reset, so no field outlives its race).
    void ClearField();
    // Puts one car on the race spline at `spawnTF`, in a random lane. An opponent wears a model
    // from the opponents' pool, takes the next name and joins the standings; ambient traffic takes
    // the ambient pool, a "FODDER" name and stays out. `speed` below 0 keeps the template's top
    // speed. None when the spline has no length to stand on.
    Car* SpawnCar(float spawnTF, bool isOpponent, float speed);
    // A name label under `labelParent` for every spawned opponent in the standings; nothing
    // without a parent (no gameplay screen is up).
    void PopulateGameScreenHUD(skid::Transform* labelParent);

    static float Difficulty();
    static float AISpeedRatioForLevel(int32_t level);
    static float CarDensityForLevel(int32_t level);
    static float AISpeed(int32_t level);
    // Opponents on a race of `raceLength` metres at `level`.
    static int CarCount(int32_t level, float raceLength);
    // The difficulty after finishing at `place` (1 for first), within the settings' bounds.
    static float NextDifficulty(float difficulty, int place, const DifficultySteps& settings);

    // The opponents spawned by the last fill that still exist.
    std::vector<Car*> GetAICars() const;
    const std::vector<std::string>& GetStartOfRaceCars() const { return m_startOfRaceCars; }

private:
    void OnRaceOver(int place);
    void FillTrack();
    // `distance` along the spline, moved beyond any jump whose ramp or flight it falls on.
    float PastJumps(const skid::Spline& spline, float distance) const;
    std::vector<std::string> Pool(bool isOpponent) const;
    std::optional<std::string> OpponentModel();
    std::optional<std::string> AmbientModel();

    std::string m_aiCarTemplate;
    std::vector<std::string> m_cars;
    std::vector<std::string> m_karts;
    std::string m_userNameTemplate;
    std::vector<skid::ObjectRef<Car>> m_aiCars;
    // Models handed out since the last clear, so opponents wear different ones; each fill also
    // puts in an entry for the player's car, which no pool holds.
    std::vector<std::string> m_startOfRaceCars;
    int m_opponentsInRace = 0;
    // A level whose result stepped the difficulty in a run that ended before the level moved on;
    // its replay leaves the difficulty alone. -1 for none.
    int32_t m_countedLevel = -1;
    skid::Connection m_onRaceOver;
    skid::Connection m_onRestartedGame;
};

}  // namespace QNGameplay
