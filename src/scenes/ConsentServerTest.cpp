// Consent against the real back-end across restarts of the game: an answer given once is known to
// the server, so the next start sends it no second time; a consent an operator revoked on the
// server is refused on the device at the next start, and the player is not asked again.

#include "boot/Bootstrap.h"
#include "core/Tessam.h"
#include "core/umbrella/Umbrella.h"
#include "platform/ui/EventSystem.h"
#include "scenes/ConsentTemplates.h"
#include "scenes/GameSession.h"
#include "server/GDPRConsentRecord.h"
#include "services/gdpr/GDPRManager.h"
#include "services/gdpr/PopUpGDPR.h"
#include "support/BackendProcess.h"
#include "support/FakeDevice.h"
#include "support/ObservedTransport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace QNScenes {
namespace {

using QNGDPR::GDPRManager;
using QNGDPR::PopUpGDPR;

constexpr int64_t MAX_FRAMES = 60 * 30;

class ConsentServer : public ::testing::Test {
protected:
    ConsentServer() { m_device.region = "DE"; }

    // One launch of the game on the same data directory and back-end.
    std::unique_ptr<GameSession> Launch() {
        GameSessionOptions options{
            .dataDirectory = m_dir.Path(), .assetsDirectory = SKIDLINE_ASSETS_DIR, .device = &m_device};
        options.server = {m_backend.Url(), "", false, &m_transport};
        // Frames wait a little for the loopback back-end, which answers on its own threads.
        options.afterFrame = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
        auto session = std::make_unique<GameSession>(options);
        EXPECT_EQ(session->Start(), GameSession::StartResult::PLAYING);
        return session;
    }
    static GDPRManager& Consent() { return *QNCore::Bootstrap::Instance()->GetGDPRManager(); }
    static PopUpGDPR* Popup(GameSession& session) { return session.GetScene().FindObjectOfType<PopUpGDPR>(); }
    // The consent updates sent so far that carry the consent id (the arguments travel as JSON text
    // inside the body, their quotes escaped).
    int UpdatesOf(const std::string& consentID) const {
        int count = 0;
        for (const skid::WebRequest& request : m_transport.sent)
            count += request.url.find("gdpr/consent") != std::string::npos &&
                     request.body.find("\\\"" + consentID + "\\\"") != std::string::npos;
        return count;
    }
    int Saved() {
        return QNCore::Tessam::GetInt(GDPRManager::AGREED, -1,
                                      QNCore::SaveData::SubKey(ConsentDesign::VERSION));
    }
    int64_t SavedTime() {
        return QNCore::Tessam::GetLong(GDPRManager::TIME_AGREED, -1,
                                       QNCore::SaveData::SubKey(ConsentDesign::VERSION));
    }
    // The back-end's record of a consent for the player, as its operator sees it.
    std::string StatusOnServer(const std::string& playerID, const std::string& consentID) {
        auto player = m_backend.OperatorGet("/environments/live/players/" + playerID);
        if (!player) return "no player";
        const QNCore::JsonValue* consents = player->Find("consents");
        if (!consents || !consents->GetList()) return "no record";
        for (const QNCore::JsonValue& element : *consents->GetList())
            if (element.Find("consent_id")->AsString() == consentID)
                return element.Find("status")->AsString();
        return "none";
    }

    skid::testing::BackendProcess m_backend;
    skid::testing::ObservedTransport m_transport;
    skid::testing::TempDir m_dir;
    skid::FakeDevice m_device;
};

TEST_F(ConsentServer, AnAnswerKnownToTheServerIsNotSentAgainAndAnOperatorsRevokeRefusesAtTheNextStart) {
    ASSERT_TRUE(m_backend.Start()) << m_backend.StartError();
    std::string playerID;
    {
        auto first = Launch();
        ASSERT_TRUE(first->TickUntil([&] { return QNCore::Umbrella::Instance().Server().GetHasAuthPlayer(); },
                                     MAX_FRAMES))
            << "a new player";
        playerID = QNCore::Umbrella::Instance().Server().GetPlayerID();
        ASSERT_NE(Popup(*first), nullptr) << "asked at the first start";
        auto* events = skid::ui::EventSystem::Current();
        ASSERT_TRUE(events->PressControl(PopUpGDPR::TICK_BUTTON));
        ASSERT_TRUE(events->PressControl(PopUpGDPR::OK_BUTTON));
        ASSERT_TRUE(first->TickUntil(
            [&] { return StatusOnServer(playerID, ConsentDesign::VERSION) == "consented"; }, MAX_FRAMES))
            << "the answer reached the back-end";
        ASSERT_TRUE(events->PressControl(PopUpGDPR::CLOSE_BUTTON));
        first->Tick(150);
    }
    const int sentAfterFirstRun = UpdatesOf(ConsentDesign::VERSION);
    EXPECT_GE(sentAfterFirstRun, 1);

    {
        auto second = Launch();
        ASSERT_TRUE(second->TickUntil([&] { return Consent().GetConsentRecord() != nullptr; }, MAX_FRAMES))
            << "the player's answer brings the consent record";
        second->Tick(60 * 3);  // the settings, the reconciliation and the hand-over
        EXPECT_EQ(Popup(*second), nullptr) << "answered: not asked again";
        EXPECT_EQ(UpdatesOf(ConsentDesign::VERSION), sentAfterFirstRun)
            << "the server holds the answer: it is not sent a second time";
        EXPECT_GT(UpdatesOf(GDPRManager::DEVICE_CONSENT), 0) << "the device's consent goes with the settings";
        EXPECT_TRUE(Consent().GetTrackingPermission());
        EXPECT_EQ(Saved(), 1);
    }

    // The operator withdraws the game's consent on the server.
    ASSERT_TRUE(m_backend.OperatorPut("/environments/live/players/" + playerID + "/consents/" +
                                      ConsentDesign::VERSION + "/revoke"));
    EXPECT_EQ(StatusOnServer(playerID, ConsentDesign::VERSION), "admin_revoked");
    {
        auto third = Launch();
        ASSERT_TRUE(third->TickUntil([&] { return Consent().GetConsentRecord() != nullptr; }, MAX_FRAMES));
        ASSERT_TRUE(third->TickUntil([&] { return Saved() == 0; }, MAX_FRAMES)) << "refused on the device";
        EXPECT_EQ(SavedTime(), 0) << "at time 0";
        third->Tick(60 * 3);
        EXPECT_FALSE(Consent().GetTrackingPermission());
        EXPECT_FALSE(Consent().HasGivenConsent());
        EXPECT_TRUE(Consent().HasAnsweredGDPR()) << "and the player is not asked again";
        EXPECT_EQ(Popup(*third), nullptr);
    }
    // Written at once: a fourth start reads the refusal before any answer comes.
    {
        auto fourth = Launch();
        fourth->Tick(2);
        EXPECT_EQ(Saved(), 0);
        EXPECT_EQ(Popup(*fourth), nullptr);
    }
}

}  // namespace
}  // namespace QNScenes
