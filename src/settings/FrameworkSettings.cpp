/*
 * Ties the JSON keys of the framework's settings sections to the members that hold them. For each
 * record type the static AddMappings lists pairs of key and member pointer, and the virtual
 * GetMappings returns the table of the concrete type, so code that holds only a ServerObjectBase
 * still reaches the right fields. The key strings are the format of the settings document: a
 * member can be renamed freely, but a changed key no longer matches existing documents. A new
 * field needs a line here as well as in the header, or it stays at its default.
 */
#include "settings/FrameworkSettings.h"

#include "server/ServerObjectFields.h"

namespace QNSettings {

void WebImageSettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("imageCacheTimeout", &WebImageSettings::imageCacheTimeout);
}
// Each override has to name its own class. A line copied from another record would still compile,
// but would return a table of that other record's members.
const ServerObjectMappings& WebImageSettings::GetMappings() const {
    return ServerObjectMappings::For<WebImageSettings>();
}

// The title and message are localisation keys, so the document carries no text to show directly.
void PushNotificationInfo::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("timeInMilliSeconds", &PushNotificationInfo::timeInMilliSeconds);
    mappings.AddMapping("title", &PushNotificationInfo::title);
    mappings.AddMapping("message", &PushNotificationInfo::message);
}
const ServerObjectMappings& PushNotificationInfo::GetMappings() const {
    return ServerObjectMappings::For<PushNotificationInfo>();
}

void Links::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("appstoreIOSURL", &Links::appstoreIOSURL);
    mappings.AddMapping("appstoreAndroidURL", &Links::appstoreAndroidURL);
    mappings.AddMapping("publishingLink", &Links::publishingLink);
}
const ServerObjectMappings& Links::GetMappings() const {
    return ServerObjectMappings::For<Links>();
}

// One table serves both the common and the Android connection section of the game settings, since
// both are of this type.
void ForceConnectionSettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("showAfterXBoots", &ForceConnectionSettings::showAfterXBoots);
    mappings.AddMapping("showAfterXSessions", &ForceConnectionSettings::showAfterXSessions);
    mappings.AddMapping("showAfterXGames", &ForceConnectionSettings::showAfterXGames);
    mappings.AddMapping("enabled", &ForceConnectionSettings::enabled);
}
const ServerObjectMappings& ForceConnectionSettings::GetMappings() const {
    return ServerObjectMappings::For<ForceConnectionSettings>();
}

// The iOS switches are read from the document too, although
// GameSettingsExtensions::GetRatingEnabled looks at androidEnabled alone.
void RatingsSettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("iosNative", &RatingsSettings::iosNative);
    mappings.AddMapping("iosEnabled", &RatingsSettings::iosEnabled);
    mappings.AddMapping("androidEnabled", &RatingsSettings::androidEnabled);
    mappings.AddMapping("ratingReviewThreshold", &RatingsSettings::ratingReviewThreshold);
    mappings.AddMapping("showAfterXGames", &RatingsSettings::showAfterXGames);
}
const ServerObjectMappings& RatingsSettings::GetMappings() const {
    return ServerObjectMappings::For<RatingsSettings>();
}

void MutationHistorySettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("defaultTimeOut", &MutationHistorySettings::defaultTimeOut);
    mappings.AddMapping("defaultPositiveMutationsCount",
                        &MutationHistorySettings::defaultPositiveMutationsCount);
}
const ServerObjectMappings& MutationHistorySettings::GetMappings() const {
    return ServerObjectMappings::For<MutationHistorySettings>();
}

// Inside this member function the plain name List means the nested class, so these pointers belong
// to one sampling list and not to the section around it.
void AnalyticsSamplingSettings::List::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("isWhiteList", &List::isWhiteList);
    mappings.AddMapping("providers", &List::providers);
    mappings.AddMapping("events", &List::events);
}
const ServerObjectMappings& AnalyticsSamplingSettings::List::GetMappings() const {
    return ServerObjectMappings::For<List>();
}

void AnalyticsSamplingSettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("peltoMandatoryEvents", &AnalyticsSamplingSettings::peltoMandatoryEvents);
    // The elements are objects with a table of their own, the List one above, while
    // peltoMandatoryEvents holds plain strings.
    mappings.AddMapping("samplingLists", &AnalyticsSamplingSettings::samplingLists);
}
const ServerObjectMappings& AnalyticsSamplingSettings::GetMappings() const {
    return ServerObjectMappings::For<AnalyticsSamplingSettings>();
}

// Starts the list with the default codes, so the consent rules have countries to work with even
// when no document has been read.
GDPR::GDPR() : euCountries(DefaultEUCountries()) {}

// A static inside the function is built on the first call, so a GDPR object can be constructed at
// any time, even during static initialisation. The returned reference stays valid until the
// program's statics are destroyed.
const std::vector<std::string>& GDPR::DefaultEUCountries() {
    // The list is wider than the EU, with GB and CH in it, so a plain list of member states cannot
    // replace it. The header states the count of 29; keep the two in step.
    static const std::vector<std::string> COUNTRIES = {
        "GB", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU", "IE", "IT",
        "LV", "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "CH", "AT"};
    return COUNTRIES;
}

void GDPR::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("enabled", &GDPR::enabled);
    mappings.AddMapping("allowNoConsent", &GDPR::allowNoConsent);
    // A document that names countries takes the place of the defaults; one without this key leaves
    // the 29 codes as they are.
    mappings.AddMapping("euCountries", &GDPR::euCountries);
    mappings.AddMapping("useAltText", &GDPR::useAltText);
    mappings.AddMapping("nativeRating", &GDPR::nativeRating);
    mappings.AddMapping("useOneTapGDPRPopUp", &GDPR::useOneTapGDPRPopUp);
    mappings.AddMapping("showGDPRReminderEveryX", &GDPR::showGDPRReminderEveryX);
    mappings.AddMapping("isReminderLocationTopOfScreen", &GDPR::isReminderLocationTopOfScreen);
    mappings.AddMapping("isReminderLocationMiddleOfScreen", &GDPR::isReminderLocationMiddleOfScreen);
    mappings.AddMapping("isGDPRReminderAutoClose", &GDPR::isGDPRReminderAutoClose);
    // Given in seconds as a float, unlike the integer millisecond times of the other sections.
    mappings.AddMapping("gdprAutoCloseTimer", &GDPR::gdprAutoCloseTimer);
    // The field starts at 1, the neutral factor, so without this key a time multiplied by it is
    // unchanged.
    mappings.AddMapping("interstitialGlobalCoolDownNoConsentMultiplier",
                        &GDPR::interstitialGlobalCoolDownNoConsentMultiplier);
    mappings.AddMapping("privacyPolicyLink", &GDPR::privacyPolicyLink);
}
const ServerObjectMappings& GDPR::GetMappings() const {
    return ServerObjectMappings::For<GDPR>();
}

void InterstitialLocation::AddMappings(ServerObjectMappings& mappings) {
    // The name is free text and is compared exactly, as with "before_results", so a misspelt
    // location simply matches nothing. An entry that leaves out canShow stays at false.
    mappings.AddMapping("location", &InterstitialLocation::location);
    mappings.AddMapping("canShow", &InterstitialLocation::canShow);
    mappings.AddMapping("cooldown", &InterstitialLocation::cooldown);
}
const ServerObjectMappings& InterstitialLocation::GetMappings() const {
    return ServerObjectMappings::For<InterstitialLocation>();
}

void AdSettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("interstitialGlobalCoolDown", &AdSettings::interstitialGlobalCoolDown);
    mappings.AddMapping("rewardAdInterstitialCooldown", &AdSettings::rewardAdInterstitialCooldown);
    mappings.AddMapping("firstTimeInterstitialStartDelay", &AdSettings::firstTimeInterstitialStartDelay);
    mappings.AddMapping("interstitialStartDelay", &AdSettings::interstitialStartDelay);
    mappings.AddMapping("bannerCountUpTime", &AdSettings::bannerCountUpTime);
    // This list can be absent, so readers test it before they walk it. The times above are 64-bit
    // milliseconds and start at 0.
    mappings.AddMapping("interstitialLocationSettings", &AdSettings::interstitialLocationSettings);
}
const ServerObjectMappings& AdSettings::GetMappings() const {
    return ServerObjectMappings::For<AdSettings>();
}

// A kind the document does not mention keeps an empty provider name.
void AdsPlacementProvider::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("interstitial", &AdsPlacementProvider::interstitial);
    mappings.AddMapping("playable", &AdsPlacementProvider::playable);
    mappings.AddMapping("reward", &AdsPlacementProvider::reward);
    mappings.AddMapping("banner", &AdsPlacementProvider::banner);
}
const ServerObjectMappings& AdsPlacementProvider::GetMappings() const {
    return ServerObjectMappings::For<AdsPlacementProvider>();
}

void PeltoSettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("productCodeForLocaleIOS", &PeltoSettings::productCodeForLocaleIOS);
}
const ServerObjectMappings& PeltoSettings::GetMappings() const {
    return ServerObjectMappings::For<PeltoSettings>();
}

}  // namespace QNSettings
