#pragma once

#include "core/json/JsonSerializer.h"
#include "platform/engine/Engine.h"
#include "platform/storage/Files.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/time/Clock.h"
#include "platform/web/CurlWebTransport.h"
#include "server/AuthDetails.h"
#include "server/Server.h"
#include "server/ServerObjectFactory.h"
#include "server/ServerObjectFields.h"
#include "support/FakeDevice.h"
#include "support/TempDir.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace QNServer::testing {

// A record the harness registers as "thing", so answers carry hits.
class TestThing final : public ServerObjectDocument {
public:
    std::string colour;
    static void AddMappings(ServerObjectMappings& mappings) {
        ServerObjectDocument::AddMappings(mappings);
        mappings.AddMapping("colour", &TestThing::colour);
    }
    const ServerObjectMappings& GetMappings() const override {
        return ServerObjectMappings::For<TestThing>();
    }
};

// One `Server` on a headless engine's manual clocks, a preference store of its own in a temporary
// directory and a fake device, over the transport the test gives. Frames are 1/60 s of real time;
// before each, the harness waits for the answers being decoded, so what a frame delivers does not
// depend on how fast the workers are.
class ServerHarness {
public:
    static constexpr int64_t NOW_MS = 1'766'000'000'000;
    static constexpr const char* LIVE = "https://live.example.test/";
    static constexpr const char* TEST = "https://test.example.test/";
    static constexpr double FRAME_SECONDS = 1.0 / 60.0;

    explicit ServerHarness(skid::IWebTransport& transport, Server::Options options = DefaultOptions())
        : m_transport(transport),
          m_options(std::move(options)),
          m_preferences(m_dir.Path() / "preferences.db"),
          m_wall(NOW_MS) {
        m_engine.SetWallClock(&m_wall);
        m_factory.RegisterType<TestThing>("thing");
    }

    static Server::Options DefaultOptions() {
        Server::Options options;
        options.liveBaseURI = LIVE;
        options.testBaseURI = TEST;
        return options;
    }

    // An identity as an earlier run left it.
    void SetStoredPlayer(const std::string& playerId, const std::string& creationKey,
                         const std::string& installId = "install-1") {
        m_preferences.SetString(AuthDetails::AUTH_PLAYER_ID, playerId);
        m_preferences.SetString(AuthDetails::AUTH_CREATION_KEY, creationKey);
        m_preferences.SetString(AuthDetails::AUTH_INSTALL_ID, installId);
        m_preferences.SetString(AuthDetails::AUTH_GAME_EDITION_ID, AuthDetails::GAME_EDITION_ID);
        m_preferences.Flush();
    }

    // Gives the server cache files: a data directory and an assets folder of the harness's own
    // (the shipped cache and diffs go under assets/cache/). Before Start.
    skid::Files& UseCacheFiles() {
        if (!m_files) m_files = std::make_unique<skid::Files>(m_dir.Path() / "assets", m_dir.Path() / "data");
        return *m_files;
    }
    skid::Files* files() { return m_files.get(); }

    Server& Start(Server::IDelegate* del = nullptr) {
        m_server = std::make_unique<Server>(Server::Services{m_preferences, m_device, m_engine.Coroutines(),
                                                             m_transport, m_factory, m_files.get()},
                                            m_options);
        m_server->Initialise(del);
        return *m_server;
    }
    void Stop() { m_server.reset(); }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            if (m_server) m_server->WaitForDecoding(10'000);
            m_engine.Tick(FRAME_SECONDS);
        }
    }
    void Seconds(double seconds) { Frames(static_cast<int>(std::ceil(seconds / FRAME_SECONDS - 1e-9))); }

    // Frames until `done`, waiting on the real transport for up to 5 ms whenever it has calls in
    // flight; false when `deadline` of real time passes first (only a broken client comes near it).
    bool FramesUntil(const std::function<bool()>& done, skid::CurlWebTransport& transport,
                     std::chrono::steady_clock::duration deadline = std::chrono::seconds(30)) {
        const auto giveUp = std::chrono::steady_clock::now() + deadline;
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            if (transport.Pending() > 0) transport.Wait(5);
            Frames(1);
        }
        return true;
    }

    // The back-end's envelope: {"response": "<the inner answer as JSON text>"}.
    static std::string Envelope(int code, QNCore::JsonTable resources = {}, std::optional<int64_t> time = {},
                                std::string message = "ok") {
        QNCore::JsonTable inner;
        inner.Set("status", QNCore::JsonTable{{"code", code}, {"message", std::move(message)}});
        inner.Set("resources", std::move(resources));
        if (time) inner.Set("time", *time);
        QNCore::JsonTable outer;
        outer.Set("response", *QNCore::JsonSerializer::JsonEncode(QNCore::JsonValue(std::move(inner))));
        return *QNCore::JsonSerializer::JsonEncode(QNCore::JsonValue(std::move(outer)));
    }
    // Resources with one hit of type "thing".
    static QNCore::JsonTable OneThing(const std::string& id, const std::string& colour = "red") {
        QNCore::JsonTable thing{
            {"object_id", id}, {"object_type", "thing"}, {"updated_on", 1}, {"colour", colour}};
        return QNCore::JsonTable{{"hits", QNCore::JsonTable{{id, std::move(thing)}}},
                                 {"order", QNCore::JsonList{QNCore::JsonValue(id)}}};
    }

    Server& server() { return *m_server; }
    skid::PreferenceStore& preferences() { return m_preferences; }
    skid::FakeDevice& device() { return m_device; }
    skid::Engine& engine() { return m_engine; }
    skid::ManualWallClock& wall() { return m_wall; }
    ServerObjectFactory& factory() { return m_factory; }

private:
    skid::IWebTransport& m_transport;
    Server::Options m_options;
    skid::testing::TempDir m_dir;
    skid::PreferenceStore m_preferences;
    skid::FakeDevice m_device;
    skid::Engine m_engine;
    skid::ManualWallClock m_wall;
    ServerObjectFactory m_factory;
    std::unique_ptr<skid::Files> m_files;
    std::unique_ptr<Server> m_server;  // last: it goes before the engine and the transport it uses
};

}  // namespace QNServer::testing
