#pragma once

// The upgrade definitions of the game settings document and the button settings of the video
// rewards. Fields start at the documented defaults.

#include "server/ServerObjectDocument.h"
#include "settings/FrameworkSettings.h"

namespace QNSettings {

// One upgrade: its texts, cost and benefit formulas, level cap and (for offline earnings) the
// time-away window in milliseconds.
class UpgradeSettings final : public ServerObjectBase {
public:
    class Cost final : public ServerObjectBase {
    public:
        bool exponential = false;
        bool quadratic = false;
        int64_t initialValue = 0;  // coins for level 0
        float increaseValue = 0.0f;
        int32_t numberOfUpgradesUnaffordableBeforeFreeOffer = -1;  // negative: never
        std::string videoRewardAdLocation;                         // empty: no video offers for this upgrade
        int32_t gamesPlayedThisBootBeforeAdsOffered = 0;
        bool adPersistsWhenIgnored = false;
        int32_t attemptsWhilstAvailableBeforeUpgradeHint = -1;  // -1: no hint count

        static void AddMappings(ServerObjectMappings& mappings);
        const ServerObjectMappings& GetMappings() const override;
    };

    class Value final : public ServerObjectBase {
    public:
        bool exponential = false;
        bool quadratic = false;
        float initialValue = 0.0f;
        float increaseValue = 0.0f;

        static void AddMappings(ServerObjectMappings& mappings);
        const ServerObjectMappings& GetMappings() const override;
    };

    class LevelCapSettings final : public ServerObjectBase {
    public:
        bool isCapped = false;
        bool cappedInternal = false;  // the level keeps rising, the value stops at maxLevel
        int32_t maxLevel = 0;

        static void AddMappings(ServerObjectMappings& mappings);
        const ServerObjectMappings& GetMappings() const override;
    };

    std::string costFormat;
    std::string benefitFormat;
    std::string upgradeName;
    Record<Cost> cost;
    Record<Value> value;
    Record<LevelCapSettings> levelCapSettings;
    int64_t minTimeAway = 0;
    int64_t maxTimeAway = 0;
    bool freeUpgradeAfterUpgrading = false;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

// The three upgrades: a document record of its own, so it also reads the document keys.
class Upgrades final : public QNServer::ServerObjectDocument {
public:
    Record<UpgradeSettings> offlineSettings;
    Record<UpgradeSettings> bonusCoinSettings;
    Record<UpgradeSettings> speedSettings;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

// Handed directly to the offline-earnings and video-reward buttons (this game passes none); not a
// key of the document.
class VideoRewardButtonSettings final : public ServerObjectBase {
public:
    std::string adLocationDouble;
    std::string adLocationTriple;
    std::string earningsType;
    int32_t ignoreDoubleTargetShowTriple = 0;
    int64_t collectButtonDelayTime = 0;
    int64_t doubleTripleButtonDelayTime = 0;
    bool resetDoubleIgnoreCount = false;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

}  // namespace QNSettings
