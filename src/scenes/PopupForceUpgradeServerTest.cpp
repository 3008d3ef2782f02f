// The booted game told by its back-end that this version is too old: the forced-upgrade popup comes
// up once, reports itself with the app's version, holds against the back action and sends the player
// to the store page of the settings.

#include "boot/Bootstrap.h"
#include "core/events/CoreEvents.h"
#include "core/umbrella/Umbrella.h"
#include "platform/ui/Button.h"
#include "scenes/GameSession.h"
#include "server/Request.h"
#include "support/BackendProcess.h"
#include "support/FakeDevice.h"
#include "support/LoopbackHttpServer.h"
#include "support/RecordingAnalytics.h"
#include "support/ServerHarness.h"
#include "support/TempDir.h"
#include "ui/popups/PopUpBase.h"
#include "ui/popups/PopupForceUpgrade.h"

#include <gtest/gtest.h>
#include <optional>

#include <chrono>
#include <thread>

namespace QNScenes {
namespace {

using QNCore::UI::PopupForceUpgrade;
using skid::testing::LoopbackHttpReply;
using skid::testing::LoopbackHttpRequest;

// The store page the shipped settings document names.
constexpr const char* SHIPPED_STORE_LINK = "https://skidline.example/store/com.skidline.game";

LoopbackHttpReply VersionRefused(const LoopbackHttpRequest&) {
    return LoopbackHttpReply{
        .status = 426, .body = QNServer::testing::ServerHarness::Envelope(426, {}, {}, "upgrade required")};
}

// A call sent even before the player has an id, as the player creation is.
void SendForced(const std::string& endpoint, int& errors) {
    auto request = std::make_shared<QNServer::Request>();
    request->method = QNServer::Request::POST;
    request->endpoint = endpoint;
    request->forceDoRequest = true;
    QNCore::Umbrella::Instance().Server().AddRequest(
        request, "test", [&errors](const QNCore::JsonTable&) { ++errors; }, nullptr, nullptr, 0, -1.0f);
}

class PopupForceUpgradeServer : public ::testing::Test {
protected:
    PopupForceUpgradeServer() {
        m_device.appVersion = "0.9.4";
        m_backend.Handle("POST", "/live/users", VersionRefused);
        m_backend.Handle("POST", "/live/things", VersionRefused);
    }

    GameSessionOptions Options() {
        GameSessionOptions options{.dataDirectory = m_dir.Path(), .assetsDirectory = SKIDLINE_ASSETS_DIR};
        options.device = &m_device;
        options.server = {m_backend.Url("/"), "", false};
        // Frames wait a little for the loopback back-end, which answers on its own threads.
        options.afterFrame = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
        return options;
    }
    size_t Popups(GameSession& session) const {
        return session.GetScene().FindObjectsOfType<PopupForceUpgrade>().size();
    }
    std::vector<QNCore::RecordingAnalytics::SentEvent> UpgradeEvents() {
        std::vector<QNCore::RecordingAnalytics::SentEvent> found;
        if (!m_analytics) return found;
        for (const auto& event : (*m_analytics)->Events())
            if (event.name == PopupForceUpgrade::FORCE_UPGRADE_SHOWN) found.push_back(event);
        return found;
    }

    skid::FakeDevice m_device;
    // In place of the handler once the game has started.
    std::optional<QNCore::ScopedRecordingAnalytics> m_analytics;
    skid::testing::LoopbackHttpServer m_backend;
    skid::testing::TempDir m_dir;
};

TEST_F(PopupForceUpgradeServer, ARefusedVersionShowsThePopupOnceAndItReportsTheAppsVersion) {
    ASSERT_TRUE(m_backend.Start());
    GameSession session(Options());
    ASSERT_EQ(session.Start(), GameSession::StartResult::PLAYING);
    m_analytics.emplace();
    EXPECT_EQ(Popups(session), 0u);
    EXPECT_TRUE(UpgradeEvents().empty());

    // Two calls leave in the same pass, so both are refused.
    int errors = 0;
    SendForced("users", errors);
    SendForced("things", errors);
    ASSERT_TRUE(
        session.TickUntil([&] { return m_backend.RequestCount() == 2 && Popups(session) > 0; }, 10'000));
    session.Tick(60);
    EXPECT_EQ(m_backend.RequestCount(), 2u) << "nothing more leaves once the version is refused";
    EXPECT_EQ(Popups(session), 1u) << "a second refusal does not stack a second popup";
    EXPECT_EQ(QNCore::UI::PopUpBase::NumPopupsActive(), 1);
    EXPECT_EQ(errors, 0) << "a refused version is a stop, not an error for the caller";

    const auto events = UpgradeEvents();
    m_analytics.reset();
    ASSERT_EQ(events.size(), 1u);
    const QNCore::JsonValue* version = events[0].params.Find(PopupForceUpgrade::GAME_EDITION_VERSION);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->AsString(), "0.9.4");

    // A later call stays in the queue: the popup is still the only one.
    SendForced("users-again", errors);
    session.Tick(120);
    EXPECT_EQ(m_backend.RequestCount(), 2u);
    EXPECT_EQ(Popups(session), 1u);
}

TEST_F(PopupForceUpgradeServer, ThePopupHoldsAgainstBackAndItsButtonOpensTheStorePage) {
    ASSERT_TRUE(m_backend.Start());
    GameSession session(Options());
    ASSERT_EQ(session.Start(), GameSession::StartResult::PLAYING);
    m_analytics.emplace();
    int errors = 0;
    SendForced("users", errors);
    ASSERT_TRUE(session.TickUntil([&] { return Popups(session) > 0; }, 10'000));
    session.Tick(30);  // past its intro
    auto* popup = session.GetScene().FindObjectOfType<PopupForceUpgrade>();
    ASSERT_NE(popup, nullptr);

    QNCore::Events::CoreEvents::SendSystemBackPressedEvent();
    session.Tick(30);
    ASSERT_EQ(Popups(session), 1u) << "the back action does not walk past a forced upgrade";
    EXPECT_FALSE(popup->IsClosing());

    const skid::Transform* upgrade = popup->GetTransform().Find("Panel/UpgradeButton");
    ASSERT_NE(upgrade, nullptr);
    auto* button = upgrade->GetGameObject().GetComponent<skid::ui::Button>();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->Press());
    EXPECT_EQ(m_device.openedLinks, std::vector<std::string>{SHIPPED_STORE_LINK});
    session.Tick(30);
    EXPECT_EQ(Popups(session), 1u) << "the popup stays after the store opens";

    // Settings without links: the button opens nothing.
    popup->SetStoreLinkSource([] { return std::string(); });
    EXPECT_FALSE(popup->OnUpgradePressed());
    EXPECT_EQ(m_device.openedLinks.size(), 1u);
}

// The real back-end, its fault script refusing the version of every creation: the popup once, one
// event, and the log shows the one refused call and nothing after it.
TEST_F(PopupForceUpgradeServer, TheBackEndsRefusalShowsThePopupOnce) {
    skid::testing::BackendProcess::Options faults;
    faults.faults = R"({"rules": [{"method": "POST", "path": "/live/users", "fault": "code", "code": 426}]})";
    skid::testing::BackendProcess backend(faults);
    ASSERT_TRUE(backend.Start()) << backend.StartError();
    GameSessionOptions options = Options();
    options.server = {backend.Url(), "", false};
    GameSession session(options);
    ASSERT_EQ(session.Start(), GameSession::StartResult::PLAYING);
    m_analytics.emplace();

    int errors = 0;
    SendForced("users", errors);
    SendForced("users", errors);  // the same call again joins the first
    ASSERT_TRUE(session.TickUntil([&] { return Popups(session) > 0; }, 10'000));
    SendForced("users-later", errors);
    session.Tick(120);
    EXPECT_EQ(Popups(session), 1u);
    EXPECT_EQ(UpgradeEvents().size(), 1u);
    EXPECT_EQ(errors, 0);
    const auto lines = backend.LogLines();
    ASSERT_EQ(lines.size(), 1u) << "nothing leaves after the refusal";
    EXPECT_EQ(lines[0].Find("code")->AsInt(), 426);
    EXPECT_EQ(lines[0].Find("fault")->AsString(), "code#1");
}

}  // namespace
}  // namespace QNScenes
