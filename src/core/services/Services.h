#pragma once

// The interfaces of the services that game code and framework services reach through Umbrella.
// Each comes with a null form that does nothing and answers none or false, which Umbrella hands
// out until start-up sets the real service. Types of higher layers are only forward-declared here.

#include "core/json/JsonValue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace skid {
class GameObject;
}
namespace QNSettings {
class GameSettings;
}
namespace QNServer {
class Product;
class GDPRConsentRecord;
class Request;
class ResponseObjectHandler;
}  // namespace QNServer

namespace QNCore {

// Parameters of an analytics event, in the order they are sent.
using AnalyticsParams = JsonTable;

// How far a progression got, and what kind of progression it is (sent as numbers: never renumber).
enum class ProgressState : int32_t { START = 0, COMPLETE = 1, FAIL = 2 };
enum class ProgressPhase : int32_t { LEVEL_PROGRESS = 0, FIGHT_WITH_BOSS = 1 };

class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    virtual void SendEvent(const std::string& eventName, const AnalyticsParams& params = {}) = 0;
    void SendEvent(const std::string& eventName, const std::string& paramName, JsonValue paramValue) {
        AnalyticsParams params;
        params.Set(paramName, std::move(paramValue));
        SendEvent(eventName, params);
    }
    // score -1: none.
    virtual void SendProgressionEvent(int level, int stage, ProgressPhase phase, ProgressState progressState,
                                      int score) = 0;
    virtual void SendAdEvent(const std::string& /*eventName*/) {}
    virtual void SetPlayerID(const std::string& playerId) = 0;
    // Whether advertisers may track this player (the consent's answer); it blocks no event.
    virtual void SetTrackingPermission(bool /*allowed*/) {}
    // The game-analytics SDK is started by the logo screen; a second call does nothing.
    virtual void InitialiseGameAnalytics() {}
    // The game going to the background or coming back, and the game closing.
    virtual void DoOnApplicationPause(bool /*paused*/) {}
    virtual void DoOnApplicationQuit() {}
};

class NullAnalytics final : public IAnalytics {
public:
    void SendEvent(const std::string&, const AnalyticsParams&) override {}
    void SendProgressionEvent(int, int, ProgressPhase, ProgressState, int) override {}
    void SetPlayerID(const std::string&) override {}
};

// How a rewarded video ended (stored values: never renumber).
enum class VideoResult : int32_t { Failed = 0, FailedNoInternet = 1, Skipped = 2, Finished = 3 };

class IAds {
public:
    virtual ~IAds() = default;
    virtual bool CanShowInterstitialAd(const std::string& location) = 0;
    virtual void ShowInterstitialAd(const std::string& location, std::function<void()> finished) = 0;
    virtual bool CanShowRewardAd(const std::string& location) = 0;
    virtual void ShowRewardAd(const std::string& location, std::function<void(VideoResult)> callback) = 0;
    virtual void SetBannerAdsEnabled(bool enabled) = 0;
    virtual bool IsAdShowing() = 0;
    virtual void DoOnApplicationPause(bool /*paused*/) {}
};

// Without an ad network nothing can be shown; an ad asked for anyway ends at once, so a caller
// waiting on it always hears back.
class NullAds final : public IAds {
public:
    bool CanShowInterstitialAd(const std::string&) override { return false; }
    void ShowInterstitialAd(const std::string&, std::function<void()> finished) override {
        if (finished) finished();
    }
    bool CanShowRewardAd(const std::string&) override { return false; }
    void ShowRewardAd(const std::string&, std::function<void(VideoResult)> callback) override {
        if (callback) callback(VideoResult::Failed);
    }
    void SetBannerAdsEnabled(bool) override {}
    bool IsAdShowing() override { return false; }
};

// The effects and music of the game, by the name of a sound-list field. `delay` counts samples at
// 44.1 kHz before the clip starts.
class IAudio {
public:
    virtual ~IAudio() = default;
    virtual void PlaySFX(const std::string& clip, float delay, bool force, bool looping,
                         std::function<void()> finished, int channel, float pitch) = 0;
    virtual void PlayMusic(const std::string& clip, float delay, bool force, bool looping,
                           std::function<void()> finished, int channel, float pitch) = 0;
    virtual void PlayOneShotSFX(const std::string& clip, float volume, int channel, float pitch) = 0;
    virtual void Stop(int channel) = 0;
    virtual bool SFXEnabled() = 0;
    virtual bool MusicEnabled() = 0;
    virtual void SetSFXEnabled(bool enabled) = 0;
    virtual void SetMusicEnabled(bool enabled) = 0;
    // Whether the sound list holds a clip under this name.
    virtual bool HasClip(const std::string& clip) = 0;
};

class NullAudio final : public IAudio {
public:
    void PlaySFX(const std::string&, float, bool, bool, std::function<void()>, int, float) override {}
    void PlayMusic(const std::string&, float, bool, bool, std::function<void()>, int, float) override {}
    void PlayOneShotSFX(const std::string&, float, int, float) override {}
    void Stop(int) override {}
    bool SFXEnabled() override { return false; }
    bool MusicEnabled() override { return false; }
    void SetSFXEnabled(bool) override {}
    void SetMusicEnabled(bool) override {}
    bool HasClip(const std::string&) override { return false; }
};

// Stored values: never renumber.
enum class HapticType : int32_t {
    SELECTION = 0,
    LIGHT = 1,
    MEDIUM = 2,
    HEAVY = 3,
    NOTIFICATION = 4,
    SUCCESS = 5,
    WARNING = 6,
    FAIL = 7
};

class IHaptics {
public:
    virtual ~IHaptics() = default;
    virtual void Trigger(HapticType type) = 0;
    // `amount` pulses `timeBetween` seconds apart.
    virtual void TriggerBurst(int amount, float timeBetween, HapticType type) = 0;
    virtual bool GetSupported() = 0;
    virtual bool GetEnabled() = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

class NullHaptics final : public IHaptics {
public:
    void Trigger(HapticType) override {}
    void TriggerBurst(int, float, HapticType) override {}
    bool GetSupported() override { return false; }
    bool GetEnabled() override { return false; }
    void SetEnabled(bool) override {}
};

class ILocalisation {
public:
    virtual ~ILocalisation() = default;
    // The text of `key` in the player's language; none (empty) when unknown.
    virtual std::string GetLocalisedString(const std::string& key) = 0;
};

class NullLocalisation final : public ILocalisation {
public:
    std::string GetLocalisedString(const std::string&) override { return {}; }
};

class IGameSettingsService {
public:
    virtual ~IGameSettingsService() = default;
    // The current settings document; none before the settings service exists. Shared: a server
    // answer replaces the service's document while a caller may still be reading the old one.
    virtual std::shared_ptr<const QNSettings::GameSettings> GetGameSettings() = 0;
};

class NullGameSettings final : public IGameSettingsService {
public:
    std::shared_ptr<const QNSettings::GameSettings> GetGameSettings() override { return nullptr; }
};

class IRating {
public:
    virtual ~IRating() = default;
    virtual void TryShowRatingPopUp() = 0;
};

class NullRating final : public IRating {
public:
    void TryShowRatingPopUp() override {}
};

class IGDPR {
public:
    virtual ~IGDPR() = default;
    virtual bool HasAnsweredGDPR() = 0;
    virtual bool HasGivenConsent() = 0;
    virtual void DoOnApplicationPause(bool paused) = 0;
    // The server's record of the player's consents, as the player's answer brought it.
    virtual void SetConsentRecord(const std::shared_ptr<QNServer::GDPRConsentRecord>& /*record*/) {}
};

class NullGDPR final : public IGDPR {
public:
    bool HasAnsweredGDPR() override { return false; }
    bool HasGivenConsent() override { return false; }
    void DoOnApplicationPause(bool) override {}
};

// How a purchase with a game currency ended (stored values: never renumber).
enum class PurchaseResult : int32_t { NONE = 0, SUCCESS = 1, CANNOT_AFFORD = 3, ERROR = 4 };

using PurchaseCallback = std::function<void(std::shared_ptr<QNServer::Product>, PurchaseResult)>;

// The framework's economy over the back-end: currencies held on the server, the shop's products and
// purchases made with a currency. Balances already include the changes not yet confirmed.
class IMarket {
public:
    virtual ~IMarket() = default;
    virtual int64_t GetBalanceForCurrency(const std::string& currencyCode) = 0;
    // False when the transaction could not be made.
    virtual bool DoCurrencyTransaction(const std::string& currencyCode, int64_t amount,
                                       const std::string& description) = 0;
    virtual bool CanAffordProduct(const std::shared_ptr<QNServer::Product>& product) = 0;
    virtual bool HasPurchasedProduct(const std::shared_ptr<QNServer::Product>& product) = 0;
    virtual bool HasPurchasedProductWithClientID(const std::string& clientID) = 0;
    virtual std::shared_ptr<QNServer::Product> GetProductWithClientID(const std::string& clientID) = 0;
    virtual std::shared_ptr<QNServer::Product> GetProductWithCode(const std::string& code) = 0;
    // `finished` hears the outcome before the call returns.
    virtual void BuyProduct(const std::shared_ptr<QNServer::Product>& product, PurchaseCallback finished) = 0;
};

class NullMarket final : public IMarket {
public:
    int64_t GetBalanceForCurrency(const std::string&) override { return 0; }
    bool DoCurrencyTransaction(const std::string&, int64_t, const std::string&) override { return false; }
    bool CanAffordProduct(const std::shared_ptr<QNServer::Product>&) override { return false; }
    bool HasPurchasedProduct(const std::shared_ptr<QNServer::Product>&) override { return false; }
    bool HasPurchasedProductWithClientID(const std::string&) override { return false; }
    std::shared_ptr<QNServer::Product> GetProductWithClientID(const std::string&) override { return nullptr; }
    std::shared_ptr<QNServer::Product> GetProductWithCode(const std::string&) override { return nullptr; }
    // Without a market nothing can be bought, and the caller hears so at once.
    void BuyProduct(const std::shared_ptr<QNServer::Product>& product, PurchaseCallback finished) override {
        if (finished) finished(product, PurchaseResult::ERROR);
    }
};

// What a server call's caller hears: an error table ("code", "status" and, for a server's answer,
// "resources"), or an answer from the server or the cache.
using ServerErrorCallback = std::function<void(const JsonTable& error)>;
using ServerAnswerCallback =
    std::function<void(const std::shared_ptr<QNServer::ResponseObjectHandler>& answer)>;

class IServer {
public:
    virtual ~IServer() = default;
    // Queues the request for the group; `finished` hears a network answer or a fresh cached one,
    // `cache` a stale cached one just before the request goes out. cacheTimeout: milliseconds a
    // cached answer counts as fresh; responseTimeout: seconds, 0 or less for none. Returns the
    // queue key (empty when nothing was queued).
    virtual std::string AddRequest(std::shared_ptr<QNServer::Request> request, const std::string& groupId,
                                   ServerErrorCallback error, ServerAnswerCallback finished,
                                   ServerAnswerCallback cache, int64_t cacheTimeout,
                                   float responseTimeout) = 0;
    virtual void WriteOutCache() = 0;
    virtual bool GetHasAuthPlayer() = 0;
    virtual std::string GetPlayerID() = 0;
    virtual bool GetIsLiveEnvironment() = 0;
    virtual std::string GetClientABGroupIDFromTestID(const std::string& testId) = 0;
    // The player-creation answer arrived: the client keeps the new player's identity before the
    // caller goes on. A client without identity ignores it.
    virtual void NewUserCreated(const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) {
        (void)answer;
    }
    virtual void DoOnApplicationPause(bool paused) = 0;
    virtual void DoOnApplicationQuit() = 0;
};

// Without a server client nothing is sent and nobody hears back: callers run on what they have.
class NullServer final : public IServer {
public:
    std::string AddRequest(std::shared_ptr<QNServer::Request>, const std::string&, ServerErrorCallback,
                           ServerAnswerCallback, ServerAnswerCallback, int64_t, float) override {
        return {};
    }
    void WriteOutCache() override {}
    bool GetHasAuthPlayer() override { return false; }
    std::string GetPlayerID() override { return {}; }
    bool GetIsLiveEnvironment() override { return false; }
    std::string GetClientABGroupIDFromTestID(const std::string&) override { return {}; }
    void DoOnApplicationPause(bool) override {}
    void DoOnApplicationQuit() override {}
};

}  // namespace QNCore
