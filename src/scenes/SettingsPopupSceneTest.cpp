// The settings popup in the booted game, pressed as the autopilot presses: its switches, their
// events and sounds, the feedback mail and the privacy link, and what a restart finds.

#include "boot/Bootstrap.h"
#include "core/Tessam.h"
#include "core/umbrella/Umbrella.h"
#include "platform/engine/Engine.h"
#include "platform/ui/EventSystem.h"
#include "platform/web/QueryString.h"
#include "scenes/GameSession.h"
#include "scenes/SoundDesigns.h"
#include "screens/PopUpSettings.h"
#include "screens/SoundToggleWidget.h"
#include "services/audio/AudioManager.h"
#include "settings/GameSettings.h"
#include "support/FakeDevice.h"
#include "support/RecordingAnalytics.h"
#include "support/TempDir.h"
#include "ui/popups/PopUpInfo.h"

#include <gtest/gtest.h>

#include <optional>

#include <memory>

namespace QNScenes {
namespace {

using QNUserInterface::PopUpSettings;

// Boots the whole game on a temporary directory and a fake device, opens the settings popup and
// presses its controls by name. Directory and device belong to the fixture rather than to the
// session, so a second Boot acts as a restart that finds what the first session saved.
class SettingsPopupTest : public ::testing::Test {
protected:
    // The old session is destroyed before the new one is built, so the two never share the data
    // directory. Assigning directly would construct the second while the first was still alive.
    // The recorder goes before the session it was placed over and is created again only once the
    // new one has started, so event counts begin at zero after every Boot.
    void Boot() {
        m_analytics.reset();
        m_session.reset();
        m_session = std::make_unique<GameSession>(GameSessionOptions{
            .dataDirectory = m_dir.Path(), .assetsDirectory = SKIDLINE_ASSETS_DIR, .device = &m_device});
        ASSERT_EQ(m_session->Start(), GameSession::StartResult::PLAYING);
        // What the popup reports from here on is recorded in place of the game's handler.
        m_analytics.emplace();
        m_session->Tick(2);
    }

    // Two ticks run before the popup is handed back, so callers see it after it has had frames to
    // settle.
    PopUpSettings* Open() {
        PopUpSettings* popup = PopUpSettings::Show();
        m_session->Tick(2);
        return popup;
    }

    // The result tells whether the control took the press. One tick follows either way, so a check
    // right after a press sees the toggle still sliding, not yet at rest.
    bool Press(const char* name) {
        const bool pressed = skid::ui::EventSystem::Current()->PressControl(name);
        m_session->Tick(1);
        return pressed;
    }

    QNAudio::AudioManager& Audio() { return *QNCore::Bootstrap::Instance()->GetAudioManager(); }
    // The clip the interface channel last started.
    std::string Channel2Clip() {
        const skid::AudioSource* source = Audio().GetAudioSourceForChannel(2);
        return source && source->GetClip() ? source->GetClip()->name : "";
    }
    // Takes the first animator whose object has this name, and an empty string if there is none.
    // The search is the default one, without the flag that the haptics row test needs for hidden
    // objects.
    std::string ToggleState(const char* toggle) {
        for (auto* animator : m_session->GetScene().FindObjectsOfType<skid::ui::Animator>())
            if (animator->GetGameObject().GetName() == toggle) return animator->GetCurrentStateName();
        return "";
    }
    // Without a status every event of that name counts. With one, the parameter must exist, hold a
    // string and equal it, and the checks run in that order because the later ones dereference
    // what the earlier ones found.
    int Events(const std::string& name, const char* status = nullptr) {
        int count = 0;
        for (const auto& event : m_analytics->Get().Events())
            if (event.name == name &&
                (!status || (event.params.Find(PopUpSettings::STATUS_PARAM) &&
                             event.params.Find(PopUpSettings::STATUS_PARAM)->GetString() &&
                             *event.params.Find(PopUpSettings::STATUS_PARAM)->GetString() == status)))
                ++count;
        return count;
    }

    // Members are destroyed from the last to the first: the recorder, then the session, then the
    // device and directory that the session was given. Moving the session above those two would
    // let it outlive them.
    skid::testing::TempDir m_dir;
    skid::FakeDevice m_device;
    std::unique_ptr<GameSession> m_session;
    std::optional<QNCore::ScopedRecordingAnalytics> m_analytics;
};

TEST_F(SettingsPopupTest, TheTogglesFlipAnimateSoundAndReportAndTheSwitchesOutliveARestart) {
    Boot();
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Events(PopUpSettings::SETTINGS_PRESSED_EVENT), 1);
    EXPECT_EQ(Channel2Clip(), "ButtonPositive");
    EXPECT_EQ(ToggleState(PopUpSettings::SOUND_TOGGLE), PopUpSettings::ANIM_ON) << "a new install";
    EXPECT_EQ(ToggleState(PopUpSettings::HAPTIC_TOGGLE), PopUpSettings::ANIM_ON);

    ASSERT_TRUE(Press(PopUpSettings::SOUND_TOGGLE));
    EXPECT_FALSE(Audio().GetSFXEnabled());
    EXPECT_EQ(ToggleState(PopUpSettings::SOUND_TOGGLE), PopUpSettings::ANIM_SLIDE_OFF);
    EXPECT_EQ(Events(PopUpSettings::SOUND_TOGGLED_EVENT, "off"), 1);
    // The press still starts its clip on the interface channel although effects have just been
    // switched off. The silencing shows in the mixer snapshot checked next.
    EXPECT_EQ(Channel2Clip(), "ButtonNegative");
    EXPECT_EQ(m_session->GetEngine().GetAudio().CurrentSnapshot(), "Music");

    ASSERT_TRUE(Press(PopUpSettings::HAPTIC_TOGGLE));
    EXPECT_FALSE(QNCore::Umbrella::Instance().Haptics().GetEnabled());
    EXPECT_EQ(ToggleState(PopUpSettings::HAPTIC_TOGGLE), PopUpSettings::ANIM_SLIDE_OFF);
    EXPECT_EQ(Events(PopUpSettings::HAPTIC_TOGGLED_EVENT, "off"), 1);
    ASSERT_TRUE(Press(PopUpSettings::HAPTIC_TOGGLE));
    EXPECT_EQ(Events(PopUpSettings::HAPTIC_TOGGLED_EVENT, "on"), 1);
    EXPECT_EQ(Channel2Clip(), "ButtonPositive");
    // A third press leaves haptics off. Stopping after two would have restored the value of a new
    // install, and the restart could not tell a saved switch from a default one.
    ASSERT_TRUE(Press(PopUpSettings::HAPTIC_TOGGLE));

    m_session->GetEngine().SetPaused(true);  // the switches reach the disk with the pause
    m_session->GetEngine().SetPaused(false);
    Boot();
    EXPECT_FALSE(Audio().GetSFXEnabled());
    // Music was never touched, so it shows that the sound switch in this popup affects effects
    // alone.
    EXPECT_TRUE(Audio().GetMusicEnabled());
    EXPECT_FALSE(QNCore::Umbrella::Instance().Haptics().GetEnabled());
    Open();
    // A reopened popup starts in the resting off state rather than in the slide that followed the
    // press.
    EXPECT_EQ(ToggleState(PopUpSettings::SOUND_TOGGLE), PopUpSettings::ANIM_OFF);
    EXPECT_EQ(ToggleState(PopUpSettings::HAPTIC_TOGGLE), PopUpSettings::ANIM_OFF);
    ASSERT_TRUE(Press(PopUpSettings::CLOSE_BUTTON));
    m_session->Tick(30);
    EXPECT_EQ(PopUpSettings::NumPopupsActive(), 0);
}

TEST_F(SettingsPopupTest, TheHapticsRowIsHiddenWhereThereAreNoHaptics) {
    // 1023 MiB, one short of a full GiB, makes this a device without haptics. It is set before
    // Boot so that it is in place while the session starts.
    m_device.memoryBytes = uint64_t{1023} << 20;
    Boot();
    Open();
    skid::Transform* group = nullptr;
    // The flag includes inactive objects. The toggle lies inside the hidden row, so the default
    // search would miss it and leave the group null.
    for (auto* object : m_session->GetScene().FindObjectsOfType<skid::ui::Animator>(true))
        if (object->GetGameObject().GetName() == PopUpSettings::HAPTIC_TOGGLE)
            group = object->GetTransform().GetParent();
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->GetGameObject().IsActiveSelf());
}

TEST_F(SettingsPopupTest, TheFeedbackMailAndThePrivacyLink) {
    Boot();
    Open();
    // The offline press comes first and must open nothing, so the single link counted after going
    // online belongs to the second press.
    m_device.reachable = false;
    ASSERT_TRUE(Press(PopUpSettings::FEEDBACK_BUTTON));
    EXPECT_TRUE(m_device.openedLinks.empty());
    EXPECT_NE(m_session->GetScene().FindObjectOfType<QNCore::UI::PopUpInfo>(), nullptr)
        << "offline: the info popup";
    EXPECT_EQ(Channel2Clip(), "ButtonNegative");

    m_device.reachable = true;
    ASSERT_TRUE(Press(PopUpSettings::FEEDBACK_BUTTON));
    ASSERT_EQ(m_device.openedLinks.size(), 1u);
    const std::string player = QNCore::Umbrella::Instance().Server().GetPlayerID();
    // The fixed part of the mail is compared already escaped, and only the player id is escaped
    // here, since it is known only at run time.
    EXPECT_EQ(m_device.openedLinks[0],
              "mailto:support@skidline.example?subject=Skidline%20support&body=Please%20tell%20us%20what%20"
              "happened%20above%20this%20line.%0a%0aPlayer%20id%3a%20" +
                  skid::QueryString::Escape(player));

    ASSERT_TRUE(Press(PopUpSettings::PRIVACY_POLICY_BUTTON));
    const auto settings = QNCore::Tessam::GetGameSettings();
    ASSERT_TRUE(settings && settings->gdpr);
    ASSERT_EQ(m_device.openedLinks.size(), 2u);
    EXPECT_EQ(m_device.openedLinks[1], settings->gdpr->privacyPolicyLink);
}

// Effects are turned off while music is still on, so the switches disagree before the first press.
// Flipping each one separately would turn effects back on. Both must end up off instead, which
// shows that the new music value is applied to the two of them, and the second press brings both
// back on.
TEST_F(SettingsPopupTest, TheMusicToggleSetsBothSwitches) {
    Boot();
    skid::Scene& scene = m_session->GetScene();
    skid::GameObject* on = scene.CreateGameObject("On");
    skid::GameObject* off = scene.CreateGameObject("Off");
    auto* widget =
        scene.CreateGameObject("Toggle")->AddComponent<QNUserInterface::SoundToggleWidget>(on, off);
    m_session->Tick(1);
    Audio().SetSFXEnable(false);
    widget->OnMusicTooglePressed();
    EXPECT_FALSE(Audio().GetMusicEnabled());
    EXPECT_FALSE(Audio().GetSFXEnabled());
    EXPECT_FALSE(on->IsActiveSelf());
    EXPECT_TRUE(off->IsActiveSelf());
    widget->OnMusicTooglePressed();
    EXPECT_TRUE(Audio().GetMusicEnabled());
    EXPECT_TRUE(Audio().GetSFXEnabled());
    EXPECT_TRUE(on->IsActiveSelf());
}

}  // namespace
}  // namespace QNScenes
