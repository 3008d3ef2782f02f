/*
 * Ties one player's set of providers to the state that outlasts it. Initialize takes the player,
 * and ChangePlayerID runs it again for the next one, so the tracking answer and the once-only
 * start of the game analytics are held here and not in the providers. Events come in through
 * IAnalytics or the Param overload. FlushSession turns what has been gathered into a request, and
 * SetSampling gives the providers their lists from the settings document.
 */
#pragma once

#include "analytics/PeltoProvider.h"
#include "analytics/Provider.h"
#include "core/services/Services.h"
#include "platform/events/Event.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skid {
class IGameAnalyticsSdk;
class IInstallAttributionSdk;
class ISocialNetworkSdk;
}  // namespace skid

namespace QNAnalytics {

// The one analytics front end of a run: normalises each event's parameter values and hands it to
// every registered provider, which forwards it by its sampling lists.
class AnalyticsHandler final : public QNCore::IAnalytics {
public:
    static constexpr const char* PREF_RECORDANALYTICS = "prefs_recordAnalytics";

    // One named value for the vector form of SendEvent. When a name occurs twice in one event, the
    // later value is kept.
    struct Param {
        Param() = default;
        Param(std::string paramName, QNCore::JsonValue paramValue)
            : name(std::move(paramName)), value(std::move(paramValue)) {}
        std::string name;
        QNCore::JsonValue value;
    };

    struct Services {
        PeltoProvider::Services pelto;
        // The settings document in use; none: no sampling.
        std::function<std::shared_ptr<const QNSettings::GameSettings>()> settings;
        skid::IGameAnalyticsSdk* gameAnalytics = nullptr;  // not owned; none: not reported
        // Raw pointers like the one above, so whoever fills this in keeps the SDK objects alive
        // for as long as the handler.
        skid::ISocialNetworkSdk* socialNetwork = nullptr;
        skid::IInstallAttributionSdk* installAttribution = nullptr;
    };

    explicit AnalyticsHandler(Services services);
    ~AnalyticsHandler() override;

    void Initialize(const std::optional<std::string>& userId);
    void ChangePlayerID(const std::optional<std::string>& userId) { Initialize(userId); }
    void SetUserId(const std::optional<std::string>& userId);

    // IAnalytics
    void SendEvent(const std::string& eventName, const QNCore::AnalyticsParams& params = {}) override;
    void SendProgressionEvent(int levelNumber, int stageNumber, QNCore::ProgressPhase progressPhase,
                              QNCore::ProgressState progressState, int score) override;
    void SendAdEvent(const std::string& eventName) override { LogAdEvent(eventName); }
    void SetPlayerID(const std::string& playerId) override { SetUserId(playerId); }
    void SetTrackingPermission(bool allowed) override;
    void InitialiseGameAnalytics() override;
    void DoOnApplicationPause(bool paused) override;
    void DoOnApplicationQuit() override { FlushSession(); }

    using QNCore::IAnalytics::SendEvent;
    // Overloads declared in a derived class hide the inherited ones of the same name; the using
    // line above brings those back.
    void SendEvent(const std::string& eventName, const std::vector<Param>& moreParams);
    void LogEvent(const std::string& eventName, const std::optional<QNCore::AnalyticsParams>& parameters);
    void LogAdEvent(const std::string& eventName);
    void LogErrorEvent(const std::string& eventName, const std::string& description);
    void StartTimeEvent(const std::string& eventName,
                        const std::optional<QNCore::AnalyticsParams>& parameters);
    void StopTimedEvent(const std::string& eventName,
                        const std::optional<QNCore::AnalyticsParams>& parameters = {});
    // While this is false, events from SendEvent and SendAdEvent reach no request, not even
    // through a later FlushSession.
    void EnableEvents(bool enabled) { m_enabled = enabled; }
    bool GetEventsEnabled() const { return m_enabled; }
    void StartSession();
    void FlushSession();

    void SetPlayerRecordPeltoAnalytics(bool recordAnalitycs);
    void SetPeltoMandatoryEvents(PeltoProvider& peltoProvider, bool recordEvents);
    // Applied for a new handler and once more at the first settings update; later updates leave
    // the lists alone.
    void SetSampling();

    // Strings lose their "/", "-" and " " (each becomes "_"); other values pass unchanged.
    static QNCore::JsonValue Filter(const QNCore::JsonValue& param);

    const std::vector<std::unique_ptr<Provider>>& GetProviders() const { return m_providersList; }
    PeltoProvider* GetPeltoProvider() const;

private:
    void GameSettingsReceived();
    QNCore::AnalyticsParams Normalised(const QNCore::AnalyticsParams& params) const;

    Services m_services;
    std::vector<std::unique_ptr<Provider>> m_providersList;
    bool m_enabled = true;
    bool m_gameAnalyticsInitialised = false;
    // Empty until the player has answered, which keeps "not asked" apart from "refused". A known
    // answer is also passed to providers made later.
    std::optional<bool> m_trackingPermission;
    // Members are destroyed in reverse order, so as the last one this goes before the providers
    // and services.
    skid::Connection m_settingsReceived;
};

}  // namespace QNAnalytics
