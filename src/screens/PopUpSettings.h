#pragma once

#include "platform/scene/Object.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "ui/popups/PopUpBase.h"

#include <string>

namespace QNUserInterface {

// The settings popup: sound effects and haptics on and off, a feedback e-mail and the privacy
// policy. The switches are the audio and haptics services'.
class PopUpSettings final : public QNCore::UI::PopUpBase {
public:
    static constexpr const char* RESOURCE_NAME = "Prefabs/Popups/PopUpSettings";
    static constexpr const char* SOUND_TOGGLE = "SoundToggle";
    static constexpr const char* HAPTIC_TOGGLE = "HapticToggle";
    static constexpr const char* HAPTIC_TOGGLE_GROUP = "HapticToggleGroup";
    static constexpr const char* FEEDBACK_BUTTON = "FeedbackButton";
    static constexpr const char* PRIVACY_POLICY_BUTTON = "PrivacyPolicyButton";
    static constexpr const char* CLOSE_BUTTON = "CloseButton";
    // The toggles' animator states.
    static constexpr const char* ANIM_ON = "On";
    static constexpr const char* ANIM_OFF = "Off";
    static constexpr const char* ANIM_SLIDE_ON = "SlideOn";
    static constexpr const char* ANIM_SLIDE_OFF = "SlideOff";
    // Analytics events and their parameter.
    static constexpr const char* SETTINGS_PRESSED_EVENT = "settings_pressed";
    static constexpr const char* SOUND_TOGGLED_EVENT = "sound_toggled";
    static constexpr const char* HAPTIC_TOGGLED_EVENT = "haptic_toggled";
    static constexpr const char* STATUS_PARAM = "status";
    // Interface sounds.
    static constexpr const char* SOUND_BUTTON_POSITIVE = "ButtonPositive";
    // Texts of the feedback e-mail.
    static constexpr const char* EMAIL_RECIPIENT_TEXT = "SettingsScreen.EmailRecipient";
    static constexpr const char* EMAIL_SUBJECT_TEXT = "SettingsScreen.EmailSubject";
    static constexpr const char* EMAIL_BODY_TEXT = "SettingsScreen.EmailBody";
    static constexpr const char* GAME_NAME_TEXT = "Generic.GameName";

    struct Fields {
        skid::ui::Animator* soundToggle = nullptr;
        skid::ui::Animator* hapticToggle = nullptr;
        skid::GameObject* hapticToggleGroup = nullptr;
        skid::ui::Button* feedbackButton = nullptr;
        skid::ui::Button* privacyPolicyButton = nullptr;
    };

    static PopUpSettings* Show();
    void SetFields(const Fields& fields);

    void OnStart() override;
    void OnSoundTogglePressed();
    void OnHapticTogglePressed();
    void OnClosePressed();
    void OnEmailPressed();
    void OnPrivacyPolicyPressed();

    // The feedback address in the player's language, with the player's server identifier.
    static std::string FeedbackAddress();
    // The texts' URL escape, with the space as "%20".
    static std::string EscapeForMail(const std::string& text);

private:
    static void PlayButtonSound(bool positive);
    bool OpenLink(const std::string& link) const;

    skid::ObjectRef<skid::ui::Animator> m_soundToggle;
    skid::ObjectRef<skid::ui::Animator> m_hapticToggle;
    skid::ObjectRef<skid::GameObject> m_hapticToggleGroup;
    skid::ObjectRef<skid::ui::Button> m_feedbackButton;
    skid::ObjectRef<skid::ui::Button> m_privacyPolicyButton;
};

}  // namespace QNUserInterface
