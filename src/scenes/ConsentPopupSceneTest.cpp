// The consent popup over a fresh install's first race, pressed as the autopilot presses: the tick
// unlocks OK, the link opens, agreeing stores and explains how to revoke, no-thanks refuses, and the
// ad network hears the answer before anything else.

#include "boot/Bootstrap.h"
#include "core/Tessam.h"
#include "platform/adnetwork/SimulatedAdSdk.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "scenes/ConsentTemplates.h"
#include "scenes/GameSession.h"
#include "services/gdpr/GDPRManager.h"
#include "services/gdpr/PopUpGDPR.h"
#include "support/FakeDevice.h"
#include "support/RecordingAnalytics.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace QNScenes {
namespace {

using QNGDPR::GDPRManager;
using QNGDPR::PopUpGDPR;

// Each test starts a whole game session on its own data directory, device and analytics recorder.
// Boot has to come first, because the other helpers go through the session or through objects that
// it brings up.
class ConsentPopupTest : public ::testing::Test {
protected:
    void Boot() {
        // Set before Start, since the region decides whether the player is asked.
        m_device.region = "de";
        // What start-up and the popup report is recorded in place of the game's handler.
        m_session = std::make_unique<GameSession>(GameSessionOptions{.dataDirectory = m_dir.Path(),
                                                                     .assetsDirectory = SKIDLINE_ASSETS_DIR,
                                                                     .device = &m_device,
                                                                     .analytics = &m_analytics});
        ASSERT_EQ(m_session->Start(), GameSession::StartResult::PLAYING);
        m_session->Tick(2);
    }
    PopUpGDPR* Popup() { return m_session->GetScene().FindObjectOfType<PopUpGDPR>(); }
    // Returns what the press itself reported, taken before the tick that gives the session a frame
    // to react. False is how the tests see a locked or absent control.
    bool Press(const char* name) {
        const bool pressed = skid::ui::EventSystem::Current()->PressControl(name);
        m_session->Tick(1);
        return pressed;
    }
    // Finds the first event of that name in recorded order, or null. The result points into the
    // recorder's list, so the tests read it before the next press, which may record more.
    const QNCore::RecordingAnalytics::SentEvent* Event(const std::string& name) {
        for (const auto& event : m_analytics.Events())
            if (event.name == name) return &event;
        return nullptr;
    }
    // -1 means that no answer is stored, as agreeing saves 1 and refusing saves 0. The key
    // includes the consent version, so an answer belongs to one version only.
    int Saved() {
        return QNCore::Tessam::GetInt(GDPRManager::AGREED, -1,
                                      QNCore::SaveData::SubKey(ConsentDesign::VERSION));
    }
    // Lists the ad network's calls by name, in order. Only SetConsent keeps its argument, as in
    // "SetConsent(true)", because the tests must tell the two answers apart.
    std::vector<std::string> NetworkCalls() {
        std::vector<std::string> calls;
        for (const auto& call : QNCore::Bootstrap::Instance()->GetSimulatedAdNetwork()->GetCallLog())
            calls.push_back(call.name + (call.name == "SetConsent" ? "(" + call.argument + ")" : ""));
        return calls;
    }

    // Members are destroyed in reverse order, so the session goes first and the directory, device
    // and recorder it was given go after it.
    skid::testing::TempDir m_dir;
    skid::FakeDevice m_device;
    QNCore::RecordingAnalytics m_analytics;  // outlives the session, which reports until it ends
    std::unique_ptr<GameSession> m_session;
};

TEST_F(ConsentPopupTest, TheTickUnlocksOkTheLinkOpensAndAgreeingStoresAndExplainsTheRevoke) {
    Boot();
    PopUpGDPR* popup = Popup();
    ASSERT_NE(popup, nullptr) << "a fresh install inside the regions is asked";
    EXPECT_TRUE(NetworkCalls().empty()) << "the ad network waits for the first hand-over";
    const auto* shown = Event(PopUpGDPR::POPUP_SHOWN_EVENT);
    ASSERT_NE(shown, nullptr) << "reported as it opens, inside start-up";
    ASSERT_NE(shown->params.Find(PopUpGDPR::NO_CONSENT_PARAM), nullptr);
    EXPECT_TRUE(shown->params.Find(PopUpGDPR::NO_CONSENT_PARAM)->IsBool());
    EXPECT_TRUE(shown->params.Find(PopUpGDPR::NO_CONSENT_PARAM)->AsBool())
        << "the shipped settings let the player refuse";
    EXPECT_EQ(shown->params.Size(), 1u);

    EXPECT_FALSE(Press(PopUpGDPR::OK_BUTTON)) << "OK waits for the tick";
    EXPECT_EQ(Saved(), -1);
    // The path repeats the object names used by the popup's template, so renaming one there makes
    // this lookup fail.
    skid::Transform* okCaption = popup->GetTransform().Find("Panel/AcceptGroup/OkButton/Caption");
    ASSERT_NE(okCaption, nullptr);
    const auto* okLabel = okCaption->GetGameObject().GetComponent<skid::ui::Text>();
    // A copy, so it still holds the first colour after the tick has changed the label.
    const glm::vec4 lockedColour = okLabel->GetColor();
    EXPECT_NE(lockedColour, PopUpGDPR::ENABLED_LABEL_COLOUR);
    ASSERT_TRUE(Press(PopUpGDPR::TICK_BUTTON));
    EXPECT_TRUE(popup->IsTicked());
    EXPECT_EQ(okLabel->GetColor(), PopUpGDPR::ENABLED_LABEL_COLOUR) << "white while OK can be pressed";
    ASSERT_TRUE(Press(PopUpGDPR::TICK_BUTTON));
    EXPECT_EQ(okLabel->GetColor(), lockedColour) << "and back to its first colour";
    EXPECT_FALSE(Press(PopUpGDPR::OK_BUTTON)) << "untoggled, OK is locked again";
    ASSERT_TRUE(Press(PopUpGDPR::LINK_BUTTON));
    // Comparing the whole list also shows that one press opens the link once.
    EXPECT_EQ(m_device.openedLinks, (std::vector<std::string>{ConsentDesign::PRIVACY_LINK}));
    const auto* link = Event(PopUpGDPR::LINK_PRESSED_EVENT);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->params.Find(PopUpGDPR::VERSION_PARAM)->AsString(), ConsentDesign::VERSION);
    ASSERT_NE(link->params.Find(PopUpGDPR::NO_CONSENT_PARAM), nullptr);
    EXPECT_TRUE(link->params.Find(PopUpGDPR::NO_CONSENT_PARAM)->AsBool());

    ASSERT_TRUE(Press(PopUpGDPR::TICK_BUTTON));
    ASSERT_TRUE(Press(PopUpGDPR::OK_BUTTON));
    EXPECT_EQ(Saved(), 1);
    // The default of 0 makes this fail when no time was stored.
    EXPECT_GT(QNCore::Tessam::GetLong(GDPRManager::TIME_AGREED, 0,
                                      QNCore::SaveData::SubKey(ConsentDesign::VERSION)),
              0);
    const auto* agree = Event(PopUpGDPR::AGREE_EVENT);
    ASSERT_NE(agree, nullptr);
    ASSERT_NE(agree->params.Find(PopUpGDPR::NO_CONSENT_PARAM), nullptr);
    EXPECT_TRUE(agree->params.Find(PopUpGDPR::NO_CONSENT_PARAM)->AsBool());
    // The same pointer as before: the popup was neither closed nor replaced by a new one.
    ASSERT_EQ(Popup(), popup) << "the popup stays to explain the revoke";
    EXPECT_FALSE(Press(PopUpGDPR::NO_THANKS_BUTTON)) << "the accept group is gone";
    ASSERT_TRUE(Press(PopUpGDPR::CLOSE_BUTTON));
    m_session->Tick(150);  // 2 s of hand-over, and the outro
    EXPECT_EQ(Popup(), nullptr);
    const std::vector<std::string> calls = NetworkCalls();
    // A shorter log ends the test here, before front() is called on what might be an empty list.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), "SetConsent(false)") << "the start-up hand-over, before any answer";
    // A name that was not logged gives calls.size(), which is past every real position. With four
    // calls and no Init, the first comparison below would pass as 0 < 4, but the second would
    // fail, since no position is greater than 4. The check against calls.size() then proves that
    // LoadInterstitial was really logged.
    const auto position = [&](const std::string& name) {
        return std::find(calls.begin(), calls.end(), name) - calls.begin();
    };
    EXPECT_LT(position("SetConsent(false)"), position("Init")) << "before the network starts";
    EXPECT_LT(position("Init"), position("LoadInterstitial")) << "and before its first load";
    EXPECT_LT(position("LoadInterstitial"), static_cast<std::ptrdiff_t>(calls.size()));
    // Looked for anywhere in the log, since the order checks concern only the first hand-over.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetConsent(true)"), calls.end());
    EXPECT_TRUE(QNCore::Bootstrap::Instance()->GetGDPRManager()->GetTrackingPermission());
}

TEST_F(ConsentPopupTest, NoThanksRefusesAndCloses) {
    Boot();
    ASSERT_NE(Popup(), nullptr);
    ASSERT_TRUE(Press(PopUpGDPR::NO_THANKS_BUTTON));
    // 0 is a stored refusal, as opposed to the -1 of a question still open.
    EXPECT_EQ(Saved(), 0);
    EXPECT_NE(Event(PopUpGDPR::NO_THANKS_EVENT), nullptr);
    // Leaves time for the outro, which the template sets to 0.15 s.
    m_session->Tick(30);
    EXPECT_EQ(Popup(), nullptr);
    // A refusal counts as an answer but not as consent, so these two checks differ.
    EXPECT_TRUE(QNCore::Bootstrap::Instance()->GetGDPRManager()->HasAnsweredGDPR());
    EXPECT_FALSE(QNCore::Bootstrap::Instance()->GetGDPRManager()->HasGivenConsent());
}

}  // namespace
}  // namespace QNScenes
