/*
 * Passes each analytics call on to a list of providers. Initialize() builds that list, so until it
 * has run the calls reach nobody, and it can run again for another player. Event parameters go
 * through Normalised() and then LogEvent(), where m_enabled can stop them. Two further controls
 * come from outside the events: SetSampling() gives providers their white and black lists from the
 * game settings, and the recording switch, kept in the preferences, is applied to the
 * PeltoProvider.
 */
#include "analytics/AnalyticsHandler.h"

#include "analytics/FacebookProvider.h"
#include "analytics/GAProvider.h"
#include "analytics/TenjinProvider.h"
#include "platform/analyticssdk/AnalyticsSdk.h"
#include "platform/log/Log.h"
#include "platform/storage/PreferenceStore.h"
#include "settings/FrameworkSettings.h"
#include "settings/GameSettings.h"
#include "settings/GameSettingsEvents.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace QNAnalytics {

namespace {
// The result points into the settings object, so a caller keeps its own handle to the settings in
// a local for as long as it uses the section.
const QNSettings::AnalyticsSamplingSettings* SamplingSection(const QNSettings::GameSettings* settings) {
    return settings ? settings->analitycsSamplingSettings.get() : nullptr;
}
}  // namespace

AnalyticsHandler::AnalyticsHandler(Services services) : m_services(std::move(services)) {}

AnalyticsHandler::~AnalyticsHandler() = default;

void AnalyticsHandler::Initialize(const std::optional<std::string>& userId) {
    // Step 1: the providers of a previous player close their batches; their storage stops
    // listening with them, so no page is sent twice by two storages.
    for (auto& provider : m_providersList) provider->FlushSession();
    m_providersList.clear();

    // Step 2.
    m_providersList.push_back(std::make_unique<PeltoProvider>(m_services.pelto));
    m_providersList.push_back(std::make_unique<TenjinProvider>(m_services.installAttribution));
    m_providersList.push_back(std::make_unique<GAProvider>(m_services.gameAnalytics));
    m_providersList.push_back(std::make_unique<FacebookProvider>(m_services.socialNetwork));
    if (m_trackingPermission)
        for (auto& provider : m_providersList) provider->SetTrackingPermission(*m_trackingPermission);

    // Step 3.
    SetUserId(userId);
    // Comes after SetUserId(), so each provider knows the player, or that there is none, when its
    // session begins.
    StartSession();
    SetSampling();

    // Step 4: sampling once more when the first settings document arrives.
    m_settingsReceived =
        QNSettings::GameSettingsEvents::GameSettingsUpdated.Subscribe([this] { GameSettingsReceived(); });

    // Step 5.
    skid::PreferenceStore* preferences = m_services.pelto.storage.preferences;
    // Recording is on when nothing has been stored yet or there are no preferences.
    const int32_t record = preferences ? preferences->GetInt(PREF_RECORDANALYTICS, 1) : 1;
    if (PeltoProvider* pelto = GetPeltoProvider()) SetPeltoMandatoryEvents(*pelto, record != 0);
}

// Acts once per Initialize(): it cuts its own subscription, so later settings updates leave the
// sampling lists as they are.
void AnalyticsHandler::GameSettingsReceived() {
    SetSampling();
    m_settingsReceived.Disconnect();
}

// An empty id is turned into no id, so providers have a single form of "no player" to handle.
void AnalyticsHandler::SetUserId(const std::optional<std::string>& userId) {
    const std::optional<std::string> id = userId && !userId->empty() ? userId : std::nullopt;
    for (auto& provider : m_providersList) provider->SetUserId(id);
}

// Changes strings only: "level-1/hard mode" becomes "level_1_hard_mode". Numbers, lists and tables
// come back as they are, including any strings inside them.
QNCore::JsonValue AnalyticsHandler::Filter(const QNCore::JsonValue& param) {
    const std::string* text = param.GetString();
    if (!text) return param;
    std::string filtered = *text;
    std::replace_if(
        filtered.begin(), filtered.end(), [](char c) { return c == '/' || c == '-' || c == ' '; }, '_');
    return QNCore::JsonValue(std::move(filtered));
}

// Builds a new set with the same keys in the same order of insertion. Keys are not filtered, only
// values, and a value that cannot be encoded becomes null so that its key still arrives.
QNCore::AnalyticsParams AnalyticsHandler::Normalised(const QNCore::AnalyticsParams& params) const {
    QNCore::AnalyticsParams normalised;
    for (size_t i = 0; i < params.Size(); ++i) {
        QNCore::JsonValue value = Filter(params.ValueAt(i));
        // The codec refuses non-finite numbers, and one would fail the whole batch it is in.
        if (value.IsNumber() && !value.IsInteger() && !std::isfinite(value.AsDouble())) {
            skid::Log::Warn("analytics: parameter {} is not a finite number; sent as null", params.KeyAt(i));
            value = QNCore::JsonValue();
        }
        normalised.Set(params.KeyAt(i), std::move(value));
    }
    return normalised;
}

// An empty set is passed on as no parameters at all. The overload below makes no such distinction:
// an empty vector reaches the providers as an empty set.
void AnalyticsHandler::SendEvent(const std::string& eventName, const QNCore::AnalyticsParams& params) {
    if (params.Empty()) {
        LogEvent(eventName, std::nullopt);
        return;
    }
    LogEvent(eventName, Normalised(params));
}

void AnalyticsHandler::SendEvent(const std::string& eventName, const std::vector<Param>& moreParams) {
    QNCore::AnalyticsParams params;
    // A name given twice keeps its last value.
    for (const Param& param : moreParams) params.Set(param.name, param.value);
    LogEvent(eventName, Normalised(params));
}

// Both SendEvent() overloads end here, so this one check switches them off together. Parameters
// are forwarded as given; the filtering has to happen before this call.
void AnalyticsHandler::LogEvent(const std::string& eventName,
                                const std::optional<QNCore::AnalyticsParams>& parameters) {
    if (!m_enabled) return;
    for (auto& provider : m_providersList) provider->LogEvent(eventName, parameters);
}

void AnalyticsHandler::LogAdEvent(const std::string& eventName) {
    if (!m_enabled) return;
    for (auto& provider : m_providersList) provider->LogAdEvent(eventName);
}

void AnalyticsHandler::SendProgressionEvent(int levelNumber, int stageNumber,
                                            QNCore::ProgressPhase progressPhase,
                                            QNCore::ProgressState progressState, int score) {
    // Progression events are sent even while events are switched off.
    for (auto& provider : m_providersList)
        provider->SendProgressionEvent(levelNumber, stageNumber, progressPhase, progressState, score);
}

void AnalyticsHandler::LogErrorEvent(const std::string& eventName, const std::string& description) {
    if (!m_enabled) return;
    for (auto& provider : m_providersList) provider->LogErrorEvent(eventName, description);
}

// A timed event that is refused here is not started later when events are switched on again.
void AnalyticsHandler::StartTimeEvent(const std::string& eventName,
                                      const std::optional<QNCore::AnalyticsParams>& parameters) {
    if (!m_enabled) return;
    for (auto& provider : m_providersList) provider->StartTimedEvent(eventName, parameters);
}

// Not stopped by m_enabled, so an event started before the switch went off can still be ended. The
// parameters are ignored; providers receive the name alone.
void AnalyticsHandler::StopTimedEvent(const std::string& eventName,
                                      const std::optional<QNCore::AnalyticsParams>& /*parameters*/) {
    for (auto& provider : m_providersList) provider->StopTimedEvent(eventName);
}

void AnalyticsHandler::StartSession() {
    for (auto& provider : m_providersList) provider->StartSession();
}

void AnalyticsHandler::FlushSession() {
    for (auto& provider : m_providersList) provider->FlushSession();
}

// Flushes on the way into the background, because the system may end a paused app without another
// call. Coming back does nothing here.
void AnalyticsHandler::DoOnApplicationPause(bool paused) {
    if (paused) FlushSession();
}

// Remembered as well as forwarded: an answer given before Initialize() finds no providers, and
// each rebuilt list needs it again.
void AnalyticsHandler::SetTrackingPermission(bool allowed) {
    m_trackingPermission = allowed;
    for (auto& provider : m_providersList) provider->SetTrackingPermission(allowed);
}

// The flag belongs to the handler, not to a provider, so rebuilding the list does not start the
// SDK a second time. Without the service it stays unset.
void AnalyticsHandler::InitialiseGameAnalytics() {
    if (m_gameAnalyticsInitialised || !m_services.gameAnalytics) return;
    m_gameAnalyticsInitialised = true;
    m_services.gameAnalytics->Initialise();
}

// typeid on a reference to the object gives its dynamic type, and the match is exact: a class
// derived from PeltoProvider would not be found. The list keeps ownership, so the pointer must not
// be held across another Initialize().
PeltoProvider* AnalyticsHandler::GetPeltoProvider() const {
    for (const auto& provider : m_providersList) {
        Provider& held = *provider;
        if (typeid(held) == typeid(PeltoProvider)) return static_cast<PeltoProvider*>(&held);
    }
    return nullptr;
}

void AnalyticsHandler::SetPlayerRecordPeltoAnalytics(bool recordAnalitycs) {
    for (const auto& provider : m_providersList) {
        Provider& held = *provider;
        if (typeid(held) == typeid(PeltoProvider))
            SetPeltoMandatoryEvents(static_cast<PeltoProvider&>(held), recordAnalitycs);
    }
}

// Applies the switch and stores it as 1 or 0, which the next Initialize() reads back. With
// recording off, the provider also needs the mandatory list: a section without one sets an empty
// list, while a missing section leaves the provider's list alone.
void AnalyticsHandler::SetPeltoMandatoryEvents(PeltoProvider& peltoProvider, bool recordEvents) {
    peltoProvider.SetRecordAnalytics(recordEvents);
    if (skid::PreferenceStore* preferences = m_services.pelto.storage.preferences)
        preferences->SetInt(PREF_RECORDANALYTICS, recordEvents ? 1 : 0);
    if (recordEvents) return;
    const auto settings = m_services.settings ? m_services.settings() : nullptr;
    if (const auto* sampling = SamplingSection(settings.get()))
        peltoProvider.SetMandatoryList(sampling->peltoMandatoryEvents.value_or(EventNames{}));
}

void AnalyticsHandler::SetSampling() {
    // Cleared before the settings are looked at, so an entry removed from them loses its effect,
    // and without a sampling section no provider keeps an old list.
    for (auto& provider : m_providersList) provider->ClearLists();
    const auto settings = m_services.settings ? m_services.settings() : nullptr;
    const auto* sampling = SamplingSection(settings.get());
    if (!sampling || !sampling->samplingLists) return;
    for (const auto& entry : *sampling->samplingLists) {
        // An entry needs both events and providers. An empty white list is therefore never passed
        // on, nor an empty black list.
        if (!entry || !entry->events || entry->events->empty() || !entry->providers ||
            entry->providers->empty())
            continue;
        // An entry may name several providers, and each one whose GetName() matches exactly gets
        // the same events. Names that match no provider are passed over without a message.
        for (auto& provider : m_providersList) {
            const auto& names = *entry->providers;
            if (std::find(names.begin(), names.end(), provider->GetName()) == names.end()) continue;
            if (entry->isWhiteList)
                provider->SetWhiteList(*entry->events);
            else
                provider->SetBlackList(*entry->events);
        }
    }
}

}  // namespace QNAnalytics
