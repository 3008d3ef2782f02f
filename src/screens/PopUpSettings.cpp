/*
 * Shows the settings popup and passes its buttons on to the services. The audio and haptics
 * services hold the switches, and the popup keeps no copy: each press reads the current state,
 * sets the opposite, and then moves the toggle, plays a sound and reports the change. The two link
 * buttons build or look up an address and hand it to the device.
 */
#include "screens/PopUpSettings.h"

#include "core/Tessam.h"
#include "core/umbrella/Umbrella.h"
#include "core/utils/MailLink.h"
#include "platform/log/Log.h"
#include "platform/scene/Scene.h"
#include "settings/GameSettings.h"

namespace QNUserInterface {

using QNCore::Umbrella;

PopUpSettings* PopUpSettings::Show() {
    return PopUpBase::ShowPopup<PopUpSettings>(RESOURCE_NAME);
}

void PopUpSettings::SetFields(const Fields& fields) {
    m_soundToggle = fields.soundToggle;
    m_hapticToggle = fields.hapticToggle;
    m_hapticToggleGroup = fields.hapticToggleGroup;
    m_feedbackButton = fields.feedbackButton;
    m_privacyPolicyButton = fields.privacyPolicyButton;
}

void PopUpSettings::OnStart() {
    Umbrella& umbrella = Umbrella::Instance();
    // On opening the toggles go straight to their resting state; the sliding states are for a
    // press.
    if (auto* toggle = m_soundToggle.Get()) toggle->Play(umbrella.Audio().SFXEnabled() ? ANIM_ON : ANIM_OFF);
    QNCore::IHaptics& haptics = umbrella.Haptics();
    // A device without haptics hides the whole group, and its toggle is then left alone.
    if (skid::GameObject* group = m_hapticToggleGroup.Get()) group->SetActive(haptics.GetSupported());
    if (auto* toggle = m_hapticToggle.Get(); toggle && haptics.GetSupported())
        toggle->Play(haptics.GetEnabled() ? ANIM_ON : ANIM_OFF);
    umbrella.Analytics().SendEvent(SETTINGS_PRESSED_EVENT, {});
    PlayButtonSound(true);
}

// Also used with the new state of a switch, so on sounds positive and off negative.
void PopUpSettings::PlayButtonSound(bool positive) {
    Umbrella::Instance().Audio().PlaySFX(positive ? SOUND_BUTTON_POSITIVE : SOUND_BUTTON_NEGATIVE, 0.0f, true,
                                         false, {}, SOUND_CHANNEL, 1.0f);
}

void PopUpSettings::OnSoundTogglePressed() {
    QNCore::IAudio& audio = Umbrella::Instance().Audio();
    const bool on = !audio.SFXEnabled();
    // Set before the button sound is asked for, so that switching the effects on can be heard.
    audio.SetSFXEnabled(on);
    QNCore::AnalyticsParams params;
    params.Set(STATUS_PARAM, on ? "on" : "off");
    Umbrella::Instance().Analytics().SendEvent(SOUND_TOGGLED_EVENT, params);
    if (auto* toggle = m_soundToggle.Get()) toggle->Play(on ? ANIM_SLIDE_ON : ANIM_SLIDE_OFF);
    PlayButtonSound(on);
}

void PopUpSettings::OnHapticTogglePressed() {
    QNCore::IHaptics& haptics = Umbrella::Instance().Haptics();
    const bool on = !haptics.GetEnabled();
    haptics.SetEnabled(on);
    if (auto* toggle = m_hapticToggle.Get()) toggle->Play(on ? ANIM_SLIDE_ON : ANIM_SLIDE_OFF);
    PlayButtonSound(on);
    QNCore::AnalyticsParams params;
    params.Set(STATUS_PARAM, on ? "on" : "off");
    Umbrella::Instance().Analytics().SendEvent(HAPTIC_TOGGLED_EVENT, params);
}

void PopUpSettings::OnClosePressed() {
    Close();  // which plays the negative button sound
}

std::string PopUpSettings::EscapeForMail(const std::string& text) {
    return QNCore::Utils::MailLink::Escape(text);
}

std::string PopUpSettings::FeedbackAddress() {
    const std::string recipient = QNCore::Tessam::GetLocalisedText(EMAIL_RECIPIENT_TEXT);
    // The game's name is localised first and then filled into the subject, as the player's
    // identifier is into the body.
    const std::string subject = QNCore::Tessam::GetLocalisedText(
        EMAIL_SUBJECT_TEXT, {QNCore::Tessam::GetLocalisedText(GAME_NAME_TEXT)});
    const std::string body =
        QNCore::Tessam::GetLocalisedText(EMAIL_BODY_TEXT, {Umbrella::Instance().Server().GetPlayerID()});
    return QNCore::Utils::MailLink::Compose(recipient, subject, body);
}

void PopUpSettings::OnEmailPressed() {
    // Without a connection the player gets an info popup and the negative sound, and no mail is
    // composed.
    if (!Umbrella::Instance().Core().DeviceHasInternetReachability()) {
        QNCore::Tessam::ShowPopUpInfo({});
        PlayButtonSound(false);
        return;
    }
    PlayButtonSound(true);
    OpenLink(FeedbackAddress());
}

void PopUpSettings::OnPrivacyPolicyPressed() {
    const auto settings = QNCore::Tessam::GetGameSettings();
    // Missing settings, a missing gdpr part and an empty link all end the same way: a warning, and
    // nothing is opened.
    const std::string link = settings && settings->gdpr ? settings->gdpr->privacyPolicyLink : std::string();
    if (link.empty()) {
        skid::Log::Warn("settings: the game settings give no privacy policy link");
        return;
    }
    OpenLink(link);
}

bool PopUpSettings::OpenLink(const std::string& link) const {
    // The device opens https and mailto links only, without a shell.
    if (!QNCore::Tessam::OpenLink(link)) {
        // The link is kept out of the log, since a feedback link carries the player's identifier.
        skid::Log::Warn("settings: the link could not be opened");
        return false;
    }
    return true;
}

}  // namespace QNUserInterface
