#pragma once

// The game's own sections of the game settings document: the race economy and flows, themes, cars
// and tracks. Fields start at the documented defaults (zero, false, empty or absent where none is
// stated).

#include "settings/FrameworkSettings.h"
#include "settings/OrderedClientEntry.h"

namespace QNSettings {

// Coins paid at the end of a race.
class LevelFinishedSettings final : public ServerObjectBase {
public:
    float standardCoinAward = 0.0f;
    float coinLevelMultiplier = 0.0f;
    float coinPodiumMultiplier = 0.0f;
    int32_t winRequirement = 0;  // the worst finishing place that still passes the level

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

// Steps and bounds of the adaptive AI difficulty.
class AIDifficultySettings final : public ServerObjectBase {
public:
    float increment = 0.1f;
    float decrement = 0.1f;
    float max = 1.5f;
    float min = 0.1f;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

// The prize-box flow; carried, none of the game's flows uses it.
class PrizeBoxSettings final : public ServerObjectBase {
public:
    int32_t giveKeyEveryX = 0;
    FieldList<int32_t> prizeOrder;
    FieldList<int32_t> cosmeticUnlockOrder;
    std::string adLocation;
    int64_t timeBeforeNoThanksAppears = 0;
    int32_t forceCosmeticAfterX = 0;
    int32_t repeatLastXPrizeOrder = 0;
    bool enabled = false;
    int32_t repeatLastCosmeticUnlockOrder = 0;
    float prizeOrderScalar = 1.0f;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

// The cosmetic unlock order; carried, none of the game's flows uses it.
class CosmeticSettings final : public ServerObjectBase {
public:
    class OrderableClientID final : public OrderedClientEntry {};

    RecordList<OrderableClientID> cosmeticOrder;
    int32_t unlockEveryLevel = 3;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

class GameplaySettings final : public ServerObjectBase {
public:
    Record<LevelFinishedSettings> levelFinishedSettings;
    Record<AIDifficultySettings> aiDifficultySettings;
    int32_t crateCoins = 0;  // coins one crate pays
    bool doesInGameTutorialPlay = false;
    Record<PrizeBoxSettings> prizeBoxSettings;
    Record<CosmeticSettings> cosmeticSettings;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

class ThemeSettings final : public ServerObjectBase {
public:
    class Theme final : public OrderedClientEntry {};

    RecordList<Theme> themes;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

// Which kinds of model the computer-driven cars use.
class AICarSettings final : public ServerObjectBase {
public:
    bool useCars = false;
    bool useKarts = false;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

class CarSettings final : public ServerObjectBase {
public:
    class Car final : public OrderedClientEntry {};

    int32_t unlockCarEveryX = 0;  // races (not lost) between car gifts
    RecordList<Car> carUnlocks;
    Record<AICarSettings> opponentCarSettings;
    Record<AICarSettings> ambientCarSettings;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

// The track rotation.
class TrackSettings final : public ServerObjectBase {
public:
    class Track final : public OrderedClientEntry {};

    bool loop = false;
    int32_t loopLastX = 0;  // past the end, the last this many tracks repeat (-1: the whole list)
    RecordList<Track> tracks;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

}  // namespace QNSettings
