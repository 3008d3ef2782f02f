/*
 * Turns game events into app events of the social-network SDK. The constructor starts the SDK if
 * it is not yet running, and each logging call asks again whether it is ready, so a provider made
 * early begins to report once the answer has come. With a null SDK every method does nothing.
 */
#include "analytics/FacebookProvider.h"

#include "platform/analyticssdk/AnalyticsSdk.h"

namespace QNAnalytics {

namespace {
// The SDK takes flat values: a list or table parameter cannot be converted.
std::optional<skid::SdkFields> Convert(const QNCore::AnalyticsParams& parameters) {
    // IsInteger is asked before IsNumber so that 1500 goes over as an integer and not as a double.
    // A null keeps its key with a default value, while one list or table gives up the whole set.
    skid::SdkFields fields;
    for (size_t i = 0; i < parameters.Size(); ++i) {
        const QNCore::JsonValue& value = parameters.ValueAt(i);
        skid::SdkValue converted;
        if (value.IsString())
            converted = value.AsString();
        else if (value.IsBool())
            converted = value.AsBool();
        else if (value.IsInteger())
            converted = value.AsInt64();
        else if (value.IsNumber())
            converted = value.AsDouble();
        else if (!value.IsNull())
            return std::nullopt;
        fields.emplace_back(parameters.KeyAt(i), std::move(converted));
    }
    return fields;
}
}  // namespace

FacebookProvider::FacebookProvider(skid::ISocialNetworkSdk* sdk) : Provider(NAME), m_sdk(sdk) {
    if (!m_sdk) return;
    if (m_sdk->IsInitialised()) return;
    // The SDK outlives its providers and owns this callback.
    skid::ISocialNetworkSdk* target = m_sdk;
    // Captures the SDK and not this, so an answer that comes after the provider is gone does not
    // touch it.
    m_sdk->Initialise([target](bool initialised) {
        if (initialised) target->ActivateApp();
    });
}

FacebookProvider::~FacebookProvider() = default;

void FacebookProvider::LogEventInternal(const std::string& eventName,
                                        const std::optional<QNCore::AnalyticsParams>& parameters) {
    if (!m_sdk || !m_sdk->IsInitialised()) return;
    std::optional<skid::SdkFields> fields;
    // If the parameters cannot be converted, the event is still logged, only without them.
    if (parameters && !parameters->Empty()) fields = Convert(*parameters);
    m_sdk->LogAppEvent(eventName, std::nullopt, fields ? &*fields : nullptr);
}

void FacebookProvider::LogAdEventInternal(const std::string& eventName) {
    if (!m_sdk || !m_sdk->IsInitialised()) return;
    m_sdk->LogAppEvent(eventName, std::nullopt, nullptr);
}

void FacebookProvider::SetTrackingPermission(bool allowed) {
    // Needs no ready SDK, unlike the events: the answer is passed on at once.
    if (m_sdk) m_sdk->SetAdvertiserTrackingEnabled(allowed);
}

}  // namespace QNAnalytics
