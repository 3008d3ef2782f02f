#pragma once

// The framework's sections of the game settings document: small records read through their
// mapping tables. Fields start at the documented defaults (zero, false, empty or absent where none
// is stated). Times are milliseconds.

#include "server/ServerObjectBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QNSettings {

using QNServer::FieldList;
using QNServer::Record;
using QNServer::RecordList;
using QNServer::ServerObjectBase;
using QNServer::ServerObjectMappings;

class WebImageSettings final : public ServerObjectBase {
public:
    int64_t imageCacheTimeout = 0;  // age limit of remote images kept on disk

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

// One local notification scheduled when the app goes to the background.
class PushNotificationInfo final : public ServerObjectBase {
public:
    int64_t timeInMilliSeconds = 0;  // delay after the app is sent to the background
    std::string title;               // localisation key
    std::string message;             // localisation key

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

class Links final : public ServerObjectBase {
public:
    std::string appstoreIOSURL;
    std::string appstoreAndroidURL;  // opened by the forced-upgrade popup and the rating flow
    std::string publishingLink;      // opened by the publisher button

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

// When the game refuses to start without a network connection (the connection gate).
class ForceConnectionSettings final : public ServerObjectBase {
public:
    int32_t showAfterXBoots = 0;
    int32_t showAfterXSessions = 0;
    int32_t showAfterXGames = 0;
    bool enabled = false;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

class RatingsSettings final : public ServerObjectBase {
public:
    bool iosNative = true;
    bool iosEnabled = false;
    bool androidEnabled = false;        // the rating prompt is on
    int32_t ratingReviewThreshold = 4;  // stars from which the player is sent to the store
    int32_t showAfterXGames = 2;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

// Offline economy mutations.
class MutationHistorySettings final : public ServerObjectBase {
public:
    int32_t defaultTimeOut = 10;
    int32_t defaultPositiveMutationsCount = 10;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

class AnalyticsSamplingSettings final : public ServerObjectBase {
public:
    // Which events one list lets through (or holds back) for the named providers.
    class List final : public ServerObjectBase {
    public:
        bool isWhiteList = false;
        FieldList<std::string> providers;  // analytics provider names
        FieldList<std::string> events;

        static void AddMappings(ServerObjectMappings& mappings);
        const ServerObjectMappings& GetMappings() const override;
    };

    FieldList<std::string> peltoMandatoryEvents;  // always sent to the back-end's analytics
    RecordList<List> samplingLists;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

// The consent rules.
class GDPR final : public ServerObjectBase {
public:
    GDPR();

    bool enabled = false;
    bool allowNoConsent = false;
    FieldList<std::string> euCountries;  // the 29 default country codes until a document names others
    bool useAltText = false;
    bool nativeRating = false;
    bool useOneTapGDPRPopUp = false;
    int32_t showGDPRReminderEveryX = 2;
    bool isReminderLocationTopOfScreen = false;
    bool isReminderLocationMiddleOfScreen = false;
    bool isGDPRReminderAutoClose = false;
    float gdprAutoCloseTimer = 0.0f;  // seconds
    float interstitialGlobalCoolDownNoConsentMultiplier = 1.0f;
    std::string privacyPolicyLink;

    static const std::vector<std::string>& DefaultEUCountries();

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

class InterstitialLocation final : public ServerObjectBase {
public:
    std::string location;  // ad placement name
    bool canShow = false;
    int64_t cooldown = 0;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

class AdSettings final : public ServerObjectBase {
public:
    int64_t interstitialGlobalCoolDown = 0;
    int64_t rewardAdInterstitialCooldown = 0;
    int64_t firstTimeInterstitialStartDelay = 0;
    int64_t interstitialStartDelay = 0;
    int64_t bannerCountUpTime = 0;
    RecordList<InterstitialLocation> interstitialLocationSettings;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

// The ad provider name serving each placement kind.
class AdsPlacementProvider final : public ServerObjectBase {
public:
    std::string interstitial;
    std::string playable;
    std::string reward;
    std::string banner;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

// The back-end platform's section; carried, nothing on this platform reads it.
class PeltoSettings final : public ServerObjectBase {
public:
    std::string productCodeForLocaleIOS;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

}  // namespace QNSettings
