#pragma once

#include "core/services/Services.h"
#include "core/umbrella/CoreAccessor.h"

#include <memory>

namespace QNCore {

// The facade through which framework services and game code reach the services: one accessor
// per service. Created on first use and never replaced; each accessor starts as its null form
// until start-up sets the real one. Services are not owned (start-up owns them).
class Umbrella {
public:
    static Umbrella& Instance();

    CoreAccessor& Core() { return m_core; }
    IAds& Ads() { return m_ads ? *m_ads : m_nullAds; }
    IAnalytics& Analytics() { return m_analytics ? *m_analytics : m_nullAnalytics; }
    IAudio& Audio() { return m_audio ? *m_audio : m_nullAudio; }
    IGameSettingsService& GameSettings() { return m_gameSettings ? *m_gameSettings : m_nullGameSettings; }
    IGDPR& GDPR() { return m_gdpr ? *m_gdpr : m_nullGDPR; }
    IHaptics& Haptics() { return m_haptics ? *m_haptics : m_nullHaptics; }
    ILocalisation& Localisation() { return m_localisation ? *m_localisation : m_nullLocalisation; }
    IMarket& Market() { return m_market ? *m_market : m_nullMarket; }
    IRating& Rating() { return m_rating ? *m_rating : m_nullRating; }
    IServer& Server() { return m_server ? *m_server : m_nullServer; }

    bool HasAds() const { return m_ads != nullptr; }
    bool HasServer() const { return m_server != nullptr; }

    void InitialiseCoreUmbrella(CoreAccessor::Services services) { m_core = CoreAccessor(services); }
    void InitialiseAdsUmbrella(IAds* ads) { m_ads = ads; }
    void InitialiseAnalyticsUmbrella(IAnalytics* analytics) { m_analytics = analytics; }
    void InitialiseAudioUmbrella(IAudio* audio) { m_audio = audio; }
    void InitialiseGameSettingsUmbrella(IGameSettingsService* settings) { m_gameSettings = settings; }
    void InitialiseGDPRUmbrella(IGDPR* gdpr) { m_gdpr = gdpr; }
    void InitialiseHapticsUmbrella(IHaptics* haptics) { m_haptics = haptics; }
    void InitialiseLocalisationUmbrella(ILocalisation* localisation) { m_localisation = localisation; }
    void InitialiseMarketUmbrella(IMarket* market) { m_market = market; }
    void InitialiseRatingUmbrella(IRating* rating) { m_rating = rating; }
    void InitialiseServerUmbrella(IServer* server) { m_server = server; }

    // Every accessor back to its null form (start-up does this when it shuts down, and tests do it
    // between cases, so nothing points at a service that is gone).
    void Clear();

private:
    Umbrella() = default;

    CoreAccessor m_core;
    IAds* m_ads = nullptr;
    IAnalytics* m_analytics = nullptr;
    IAudio* m_audio = nullptr;
    IGameSettingsService* m_gameSettings = nullptr;
    IGDPR* m_gdpr = nullptr;
    IHaptics* m_haptics = nullptr;
    ILocalisation* m_localisation = nullptr;
    IMarket* m_market = nullptr;
    IRating* m_rating = nullptr;
    IServer* m_server = nullptr;

    NullAds m_nullAds;
    NullAnalytics m_nullAnalytics;
    NullAudio m_nullAudio;
    NullGameSettings m_nullGameSettings;
    NullGDPR m_nullGDPR;
    NullHaptics m_nullHaptics;
    NullLocalisation m_nullLocalisation;
    NullMarket m_nullMarket;
    NullRating m_nullRating;
    NullServer m_nullServer;
};

}  // namespace QNCore
