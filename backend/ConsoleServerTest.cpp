/*
 * Runs a console over HTTP on a loopback port and checks it from both sides: through its JSON
 * endpoints as an operator's browser would, and through the back-end service directly as the game
 * would. The fixture's SetUp builds seed, store, service, audit log and console in that order,
 * binds the port, and serves on a second thread until TearDown stops it. SignIn must come before
 * calls that need a session, since it fills the cookie and CSRF token that Get and Change send.
 * The last two tests build their own console, because they bind it with other options.
 */
#include "backend/ConsoleServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "backend/BackendService.h"
#include "backend/BackendTesting.h"
#include "backend/ConsoleAudit.h"
#include "backend/FaultScript.h"
#include "backend/RequestLog.h"
#include "backend/RequestStats.h"
#include "backend/SqliteBackendStore.h"
#include "core/json/JsonSerializer.h"
#include "support/SelfSignedCertificate.h"
#include "support/TempDir.h"

namespace QNBackend {
namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;
using testing::CallMaker;
using testing::TestPlayer;

constexpr const char* TOKEN = "the-operator-token-for-this-test";

// A failed call and a body that is not JSON both become a null value, so a test fails on the field
// it expected instead of dereferencing an empty result.
JsonValue Decoded(const httplib::Result& result) {
    return result ? QNCore::JsonSerializer::JsonDecode(result->body).value_or(JsonValue()) : JsonValue();
}

// Used for request bodies and for comparing whole values as text. Such comparisons also fix the
// key order and the ", " between members, so expected strings must match the encoder exactly.
std::string Text(const JsonValue& value) {
    return QNCore::JsonSerializer::JsonEncode(value).value_or("");
}

// The console in this process on a free loopback port, over a back-end whose players are made
// through the service the way the game makes them.
class ConsoleServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto seed = BackendSeed::Load(testing::WriteSeed(m_dir.Path()), &error);
        ASSERT_TRUE(seed) << error;
        m_store = SqliteBackendStore::Open(m_dir.Path() / "backend.sqlite");
        ASSERT_TRUE(m_store);
        m_log = RequestLog::Open(m_dir.Path() / "requests.jsonl");
        // The clock is a lambda that reads m_now at each call, so a test moves the service's time
        // by assigning to the member.
        m_service = std::make_unique<BackendService>(std::move(*seed), *m_store, [this] { return m_now; });
        // The history lives in a named file in the temporary directory because the rollback test
        // opens the same file again to play a restart.
        ASSERT_TRUE(m_service->Settings().Open(m_dir.Path() / "settings-history.jsonl", &error)) << error;
        m_audit = ConsoleAudit::Open(m_dir.Path() / "audit.jsonl", &error);
        ASSERT_TRUE(m_audit) << error;
        m_console =
            std::make_unique<ConsoleServer>(*m_service, m_faults, m_log.get(), &m_stats, *m_audit, TOKEN);
        // Default options mean loopback and port 0, so the system picks a free port and parallel
        // test runs do not collide. Binding on this thread makes the port known before the client
        // is built.
        m_port = m_console->Bind(ConsoleOptions{}, &error);
        ASSERT_GT(m_port, 0) << error;
        // Run blocks until Stop is called, so it needs a thread of its own.
        m_serving = std::thread([this] { m_console->Run(); });
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_port);
        // A handler that hangs makes the call fail after five seconds instead of holding up the
        // whole test run.
        m_client->set_read_timeout(5, 0);
    }

    // GoogleTest calls this even when an ASSERT in SetUp failed, so the console may be null and
    // the thread not started. Stop has to come before join, because it is what lets Run return;
    // destroying a thread that is still joinable would end the process.
    void TearDown() override {
        if (m_console) m_console->Stop();
        if (m_serving.joinable()) m_serving.join();
    }

    // Signs in; the session's cookie and CSRF token are kept for the calls below.
    void SignIn() {
        auto result = m_client->Post("/api/session", Text(JsonTable{{"token", TOKEN}, {"name", "Ada"}}),
                                     "application/json");
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200) << result->body;
        const std::string cookie = result->get_header_value("Set-Cookie");
        // Keeps only the name and value, as a browser sends them back: "skidline_console=abc;
        // HttpOnly" becomes "skidline_console=abc". Without a semicolon find gives npos and the
        // whole text is kept.
        m_cookie = cookie.substr(0, cookie.find(';'));
        m_csrf = Decoded(result)["csrf"].AsString();
    }

    // Without the CSRF token the headers suit reads, and they double as the first refused case in
    // the CSRF test.
    httplib::Headers Headers(bool withCsrf = true) const {
        httplib::Headers headers{{"Cookie", m_cookie}};
        if (withCsrf) headers.emplace(ConsoleServer::CSRF_HEADER, m_csrf);
        return headers;
    }

    // Sends the cookie alone, so each successful read through it also shows that GET needs no CSRF
    // token.
    httplib::Result Get(const std::string& path) { return m_client->Get(path.c_str(), Headers(false)); }

    // Any method other than PUT or DELETE goes out as POST. The headers are a parameter so that a
    // test can send a missing or wrong CSRF token.
    httplib::Result Change(const std::string& method, const std::string& path, const JsonValue& body,
                           const httplib::Headers& headers) {
        const std::string text = Text(body);
        if (method == "PUT") return m_client->Put(path.c_str(), headers, text, "application/json");
        if (method == "DELETE") return m_client->Delete(path.c_str(), headers, text, "application/json");
        return m_client->Post(path.c_str(), headers, text, "application/json");
    }

    // The usual form, with the cookie and the right CSRF token from SignIn.
    httplib::Result Change(const std::string& method, const std::string& path, const JsonValue& body) {
        return Change(method, path, body, Headers());
    }

    // Makes a player with two calls straight to the service, so no console session is needed. The
    // POST carries the vendor id and test groups and answers with the id and creation key; the
    // country is set by a PUT made in the new player's name.
    TestPlayer CreatePlayer(const std::string& country, const std::string& vendorId,
                            const JsonTable& groups = {}) {
        m_calls.time++;
        RequestRecord record;
        JsonTable payload = m_calls.Payload("/live/users", {}, {});
        payload.Set("vendor_id", vendorId);
        payload.Set("client_ab_groups", groups);
        auto answer = m_service->Handle(m_calls.FromPayload("POST", "/live/users", payload, ""), record);
        const JsonValue resources = testing::Inner(answer.Body(m_now))["resources"];
        // The new player's id is the first entry of the answer's "order" list. The key is kept
        // because later calls in this player's name are made with it.
        TestPlayer player{resources["order"][size_t{0}].AsString(), resources["creation_key"].AsString()};
        m_calls.time++;
        m_service->Handle(
            m_calls.Make("PUT", "/live/users/" + player.id, JsonTable{{"country", country}}, player), record);
        return player;
    }

    // The status the game would get for this call. It goes past the console, so it shows whether a
    // console change really reached the service.
    int Code(const std::string& method, const std::string& path, const TestPlayer& player) {
        m_calls.time++;
        RequestRecord record;
        return m_service->Handle(m_calls.Make(method, path, {}, player), record).Code();
    }

    // Members are destroyed in reverse order, so this order matters: the console goes before the
    // service, log, statistics, faults and audit log it was given, the service goes before its
    // store, and the directory with their files goes last.
    skid::testing::TempDir m_dir;
    // The service's time, which stands still unless a test moves it.
    int64_t m_now = 1800000000000;
    std::unique_ptr<SqliteBackendStore> m_store;
    std::unique_ptr<RequestLog> m_log;
    std::unique_ptr<BackendService> m_service;
    FaultScript m_faults;
    RequestStats m_stats;
    std::unique_ptr<ConsoleAudit> m_audit;
    std::unique_ptr<ConsoleServer> m_console;
    std::thread m_serving;
    int m_port = 0;
    std::unique_ptr<httplib::Client> m_client;
    CallMaker m_calls;
    // This and the CSRF token stay empty until SignIn, so calls made before it carry no session.
    std::string m_cookie;
    std::string m_csrf;
};

// Covers refused sign-ins first, then a good one, and uses the returned cookie to show that it
// opens the data endpoints.
TEST_F(ConsoleServerTest, SignInNeedsTheOperatorTokenAndGivesAStrictHttpOnlyCookie) {
    // The near misses matter most: one differs from the token only in the case of its last letter,
    // one is a true prefix, and one has a single character too many. The numeric token checks that
    // a wrong JSON type is refused like a wrong value.
    const struct {
        const char* name;
        std::string body;
    } refused[] = {{"no body", ""},
                   {"no token", Text(JsonTable{{"name", "Ada"}})},
                   {"a wrong token", Text(JsonTable{{"token", "the-operator-token-for-this-tesT"}})},
                   {"a prefix of the token", Text(JsonTable{{"token", "the-operator"}})},
                   {"the token with more", Text(JsonTable{{"token", std::string(TOKEN) + "x"}})},
                   {"a token that is not text", Text(JsonTable{{"token", 1}})}};
    for (const auto& c : refused) {
        auto result = m_client->Post("/api/session", c.body, "application/json");
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->status, 401) << c.name;
        EXPECT_FALSE(result->has_header("Set-Cookie")) << c.name;
    }
    // Without a session every page's data is refused, also with a made-up cookie.
    EXPECT_EQ(m_client->Get("/api/env/live/overview")->status, 401);
    // A cookie with the right name but a value the server never gave out counts as no session.
    EXPECT_EQ(m_client->Get("/api/env/live/overview", {{"Cookie", "skidline_console=made-up"}})->status, 401);
    // Asking for the session is not refused when signed out; it answers with the flag false. The
    // argument true is the fallback, so an answer without the flag fails here too.
    EXPECT_FALSE(Decoded(m_client->Get("/api/session"))["signed_in"].AsBool(true));

    // No name is sent this time, which shows that the name is optional and the token alone signs
    // in.
    auto result = m_client->Post("/api/session", Text(JsonTable{{"token", TOKEN}}), "application/json");
    ASSERT_EQ(result->status, 200);
    const std::string cookie = result->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos) << cookie;
    // Only the cookie is taken over. The CSRF token stays empty, which is enough for the GET that
    // follows.
    m_cookie = cookie.substr(0, cookie.find(';'));
    EXPECT_EQ(Get("/api/env/live/overview")->status, 200);
    // The page itself is served to anyone (it holds no data), with a policy that runs only its own files.
    auto page = m_client->Get("/");
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
}

// The old cookie is still sent after signing out, so the 401 shows that the server itself dropped
// the session and did not just ask the browser to forget it.
TEST_F(ConsoleServerTest, SignOutEndsTheSession) {
    SignIn();
    ASSERT_EQ(Change("DELETE", "/api/session", JsonTable{})->status, 200);
    EXPECT_EQ(Get("/api/env/live/overview")->status, 401);
    EXPECT_FALSE(Decoded(Get("/api/session"))["signed_in"].AsBool(true));
}

// Sends seven changes with three kinds of bad headers each, 21 requests in all, and then checks
// the state each of them would have altered.
TEST_F(ConsoleServerTest, AChangeWithoutTheSessionsCsrfTokenIsRefusedAndChangesNothing) {
    const TestPlayer player = CreatePlayer("GB", "vendor-1");
    SignIn();
    // Signing out comes last in the table, and it is also a change that needs the token. Had any
    // of its three tries worked, the overview call at the end would answer 401.
    const struct {
        const char* method;
        std::string path;
        JsonValue body;
    } changes[] = {
        {"PUT", "/api/env/live/players/" + player.id + "/lock", JsonTable{{"locked", true}}},
        {"PUT", "/api/env/live/maintenance", JsonTable{{"on", true}}},
        {"PUT", "/api/env/live/minimum-version", JsonTable{{"version", "9.0"}}},
        {"PUT", "/api/faults", JsonTable{{"rules", JsonList{JsonTable{{"fault", "code"}, {"code", 503}}}}}},
        {"POST", "/api/env/live/settings",
         JsonTable{{"document", JsonTable{{"gameID", "zelvoro"}, {"tag", "changed"}}}}},
        {"POST", "/api/env/live/settings/rollback", JsonTable{{"version", 1}}},
        {"DELETE", "/api/session", JsonTable{}},
    };
    for (const auto& change : changes) {
        // The session cookie is right in all three cases, so the 403 is about the CSRF token
        // alone: missing, one character too long, or empty. A missing session would give 401
        // instead.
        for (const auto& headers :
             {Headers(false),
              httplib::Headers{{"Cookie", m_cookie}, {ConsoleServer::CSRF_HEADER, m_csrf + "x"}},
              httplib::Headers{{"Cookie", m_cookie}, {ConsoleServer::CSRF_HEADER, ""}}}) {
            auto result = Change(change.method, change.path, change.body, headers);
            ASSERT_TRUE(result) << change.path;
            EXPECT_EQ(result->status, 403) << change.method << " " << change.path;
        }
    }
    EXPECT_EQ(Code("GET", "/live/users/" + player.id, player), 200);  // not locked, no maintenance
    EXPECT_EQ(m_faults.Describe(), R"({"rules":[]})");
    // The one version is the document the environment started with; a publish or a rollback would
    // have added another.
    EXPECT_EQ(m_service->Settings().History("live").size(), 1u);
    // Zero also shows that signing in is not itself written to the audit log.
    EXPECT_EQ(m_audit->Size(), 0u);
    EXPECT_EQ(Get("/api/env/live/overview")->status, 200);  // still signed in
}

// Walks through each kind of change and reads the newest audit entry after it. The order of the
// steps matters, because a "before" value depends on the change made earlier.
TEST_F(ConsoleServerTest, EveryChangeIsAuditedWithWhoWhenWhatBeforeAndAfter) {
    const TestPlayer player = CreatePlayer("GB", "vendor-1");
    SignIn();
    // The second row unlocks the player the first one locked, so its "before" equals the first
    // row's "after". This shows that "before" is read from the current state and not assumed.
    const struct {
        const char* method;
        std::string path;
        JsonValue body;
        const char* what;
        const char* before;
        const char* after;
    } changes[] = {
        {"PUT", "/api/env/live/players/" + player.id + "/lock", JsonTable{{"locked", true}}, "lock player",
         R"({"locked":false})", R"({"locked":true})"},
        {"PUT", "/api/env/live/players/" + player.id + "/lock", JsonTable{{"locked", false}}, "unlock player",
         R"({"locked":true})", R"({"locked":false})"},
        {"PUT", "/api/env/test/maintenance", JsonTable{{"on", true}}, "maintenance",
         R"({"maintenance":false})", R"({"maintenance":true})"},
        {"PUT", "/api/env/live/minimum-version", JsonTable{{"version", "1.2"}}, "minimum version",
         R"({"minimum_version":""})", R"({"minimum_version":"1.2"})"},
    };
    for (const auto& change : changes) {
        // Each change gets its own time, so an entry left over from the previous step would fail
        // the time check below.
        m_now += 1000;
        auto result = Change(change.method, change.path, change.body);
        ASSERT_EQ(result->status, 200) << change.path << ": " << result->body;
        // Offset 0 and limit 1 give the newest entry, which must be the one for the change just
        // made. The at() throws if the list is empty.
        const JsonValue entry = m_audit->Recent(0, 1).at(0);
        EXPECT_EQ(entry["what"].AsString(), change.what);
        EXPECT_EQ(entry["who"].AsString(), "Ada");
        EXPECT_EQ(entry["time"].AsInt64(), m_now);
        EXPECT_EQ(entry["session"].AsString().size(), 8u);
        EXPECT_EQ(Text(entry["before"]), change.before) << change.what;
        EXPECT_EQ(Text(entry["after"]), change.after) << change.what;
    }
    ASSERT_EQ(Change("PUT", "/api/faults",
                     JsonTable{{"rules", JsonList{JsonTable{{"fault", "code"}, {"code", 503}}}}})
                  ->status,
              200);
    // For faults the entry holds the list of rules itself, without the "rules" table around it
    // that the request had.
    EXPECT_EQ(m_audit->Recent(0, 1)[0]["after"][size_t{0}]["code"].AsInt(), 503);
    ASSERT_EQ(Change("POST", "/api/env/live/settings",
                     JsonTable{{"document", JsonTable{{"gameID", "zelvoro"}, {"tag", "changed"}}}})
                  ->status,
              200);
    // A publish is audited as a list of changed paths and not as the whole document. The
    // environment started with the tag "live", so the first change is that tag going to "changed".
    EXPECT_EQ(Text(m_audit->Recent(0, 1)[0]["after"]["changes"][size_t{0}]),
              R"({"path":"tag", "before":"live", "after":"changed", "added":false, "removed":false})");
    ASSERT_EQ(Change("POST", "/api/env/live/settings/rollback", JsonTable{{"version", 1}})->status, 200);
    // A refused change is not one: nothing is audited for it.
    EXPECT_EQ(Change("PUT", "/api/env/live/minimum-version", JsonTable{{"version", "one"}})->status, 400);
    EXPECT_EQ(
        Change("PUT", "/api/faults", JsonTable{{"rules", JsonList{JsonTable{{"fault", "nope"}}}}})->status,
        400);
    // Four changes from the table, the faults, the publish and the rollback make seven. The two
    // refused calls before this line add nothing.
    EXPECT_EQ(m_audit->Size(), 7u);

    // The list the console shows, newest first; and the file keeps it across a restart.
    const JsonValue listed = Decoded(Get("/api/audit?limit=3"));
    // The total counts the whole log, while the limit of 3 cuts only the entries returned.
    EXPECT_EQ(listed["total"].AsInt(), 7);
    EXPECT_EQ(listed["entries"][size_t{0}]["what"].AsString(), "roll back settings");
    EXPECT_EQ(listed["entries"].Size(), 3u);
    std::string error;
    // A second log opened on the same file must read back all seven entries.
    EXPECT_EQ(ConsoleAudit::Open(m_dir.Path() / "audit.jsonl", &error)->Size(), 7u);
}

// Follows one settings document through refusal, check, publish, rollback and restart. After each
// step it asks what the game would be served, because the console's own answer does not prove that
// the service uses the new document.
TEST_F(ConsoleServerTest, APublishedDocumentIsWhatTheNextSettingsCallServesAndARollbackUndoesIt) {
    const TestPlayer player = CreatePlayer("GB", "vendor-1");
    SignIn();
    // Fetches the settings as the game does, through the service with a fresh call each time, and
    // returns the settings object found among the hits.
    auto served = [&] {
        m_calls.time++;
        RequestRecord record;
        const JsonValue inner = testing::Inner(
            m_service->Handle(m_calls.Make("GET", "/live/games-settings", {}, player), record).Body(m_now));
        return inner["resources"]["hits"]["settings"];
    };
    const JsonValue before = served();
    EXPECT_EQ(before["tag"].AsString(), "live");

    // A document with a fault is never published; the answer names its path.
    auto refused = Change("POST", "/api/env/live/settings",
                          JsonTable{{"document", JsonTable{{"gameID", "zelvoro"}, {"tag", 5}}}});
    // The tag is the number 5 where text belongs. The fault names the path "tag", and the next
    // call shows that the old document is still served.
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(Decoded(refused)["fault"]["path"].AsString(), "tag");
    EXPECT_EQ(served()["tag"].AsString(), "live");

    auto checked = Change("POST", "/api/env/live/settings/check",
                          JsonTable{{"document", JsonTable{{"gameID", "zelvoro"}, {"tag", "new"}}}});
    EXPECT_TRUE(Decoded(checked)["ok"].AsBool());
    // Only the tag differs from the current document, so exactly one change is listed.
    EXPECT_EQ(Decoded(checked)["changes"].Size(), 1u);
    EXPECT_EQ(served()["tag"].AsString(), "live");  // checking publishes nothing

    auto published =
        Change("POST", "/api/env/live/settings",
               JsonTable{{"document", JsonTable{{"gameID", "zelvoro"}, {"tag", "new"}}}, {"note", "try"}});
    ASSERT_EQ(published->status, 200) << published->body;
    const JsonValue now = served();
    EXPECT_EQ(now["tag"].AsString(), "new");
    // The published document had only a game id and a tag, so this field was added by the
    // back-end.
    EXPECT_EQ(now["object_id"].AsString(), "settings");
    EXPECT_GT(now["updated_on"].AsInt64(), before["updated_on"].AsInt64());  // clients take only a newer one
    EXPECT_EQ(Decoded(Get("/api/env/test/settings"))["document"]["tag"].AsString(),
              "test");  // other environment

    ASSERT_EQ(Change("POST", "/api/env/live/settings/rollback", JsonTable{{"version", 1}})->status, 200);
    const JsonValue rolledBack = served();
    EXPECT_EQ(rolledBack["tag"].AsString(), "live");
    // The clock does not move in this test, yet the rollback must still carry a later stamp than
    // the publish before it. Otherwise a client that already has the published document would
    // ignore the old content.
    EXPECT_GT(rolledBack["updated_on"].AsInt64(), now["updated_on"].AsInt64());
    const JsonValue page = Decoded(Get("/api/env/live/settings"));
    // A rollback adds a version and removes none: 1 is the starting document, 2 the publish, 3 the
    // rollback to the content of 1.
    EXPECT_EQ(page["version"].AsInt(), 3);
    EXPECT_EQ(page["history"].Size(), 3u);
    // Version 2 is the middle of three, so it has index 1 whichever end the list starts from.
    EXPECT_EQ(page["history"][size_t{1}]["note"].AsString(), "try");

    // A restart serves the last published document.
    SettingsDocuments reread(m_service->Seed());
    std::string error;
    ASSERT_TRUE(reread.Open(m_dir.Path() / "settings-history.jsonl", &error));
    EXPECT_EQ(Text(*reread.Current("live")), Text(rolledBack));
    EXPECT_EQ(reread.History("live").size(), 3u);
}

// Searches and pages over 25 players made in a known order, so each expected count and first id
// follows from the loop index.
TEST_F(ConsoleServerTest, PlayersArePagedAndFoundByIdVendorIdOrCountry) {
    std::vector<TestPlayer> players;
    // Indexes 0, 5, 10, 15 and 20 get FI, which makes five players there and twenty in GB.
    for (int i = 0; i < 25; ++i)
        players.push_back(CreatePlayer(i % 5 == 0 ? "FI" : "GB", "vendor-" + std::to_string(i)));
    SignIn();
    // At ten to a page, 25 players fill three pages, and the third holds indexes 20 to 24.
    const JsonValue third = Decoded(Get("/api/env/live/players?per_page=10&page=3"));
    EXPECT_EQ(third["total"].AsInt(), 25);
    EXPECT_EQ(third["pages"].AsInt(), 3);
    ASSERT_EQ(third["players"].Size(), 5u);
    EXPECT_EQ(third["players"][size_t{0}]["player_id"].AsString(), players[20].id);  // oldest first
    // A page past the end is an empty list, not an error.
    EXPECT_EQ(Decoded(Get("/api/env/live/players?per_page=10&page=9"))["players"].Size(), 0u);

    // The expected zeros show how the query is matched. "vendor-" begins all 25 vendor ids but
    // finds none, and "%" would match everyone if it were taken as a pattern.
    const struct {
        std::string query;
        int total;
        std::string first;
    } searches[] = {
        {"fi", 5, players[0].id},                          // a country, any case
        {"vendor-7", 1, players[7].id},                    // a vendor id, whole
        {"vendor-", 0, ""},                                // not a prefix of a vendor id
        {players[12].id, 1, players[12].id},               // an id
        {players[12].id.substr(0, 8), 1, players[12].id},  // the start of an id
        {"%", 0, ""},                                      // no pattern characters
        {"' OR 1=1 --", 0, ""},
    };
    for (const auto& search : searches) {
        // The query goes in as a parameter so that the HTTP library encodes it; "%", quotes and
        // spaces could not stand as they are in a path.
        const JsonValue found =
            Decoded(m_client->Get("/api/env/live/players", {{"q", search.query}}, Headers(false)));
        EXPECT_EQ(found["total"].AsInt(), search.total) << search.query;
        // With no matches there is no first player to compare.
        if (search.total > 0) {
            EXPECT_EQ(found["players"][size_t{0}]["player_id"].AsString(), search.first) << search.query;
        }
    }
    EXPECT_EQ(Decoded(Get("/api/env/test/players"))["total"].AsInt(), 0);  // environments apart
}

// The vendor id holds markup, to show that the JSON answer returns such text unchanged.
TEST_F(ConsoleServerTest, ThePlayerPageNeverShowsTheCreationKeyAndTheLockReachesTheGame) {
    const TestPlayer player = CreatePlayer("GB", "<img src=x onerror=alert(1)>");
    SignIn();
    auto page = Get("/api/env/live/players/" + player.id);
    ASSERT_EQ(page->status, 200);
    // Searches the raw body for the key's value, so it would be found under any field name.
    EXPECT_EQ(page->body.find(player.key), std::string::npos);
    EXPECT_EQ(Decoded(page)["identity"]["vendor_id"].AsString(), "<img src=x onerror=alert(1)>");
    EXPECT_EQ(Get("/api/env/live/players/no-such-player")->status, 404);

    ASSERT_EQ(
        Change("PUT", "/api/env/live/players/" + player.id + "/lock", JsonTable{{"locked", true}})->status,
        200);
    // 423 is the HTTP status for a locked resource. The game's own call gets it right after the
    // console's change, with no restart in between.
    EXPECT_EQ(Code("GET", "/live/users/" + player.id, player), 423);
    EXPECT_EQ(Decoded(Get("/api/env/live/overview"))["locked"].AsInt(), 1);
}

// Stores a small set of events for three players in two groups and compares every figure with one
// worked out by hand.
TEST_F(ConsoleServerTest, AbTestFiguresComeFromEachGroupsStoredEventsWithTheirCounts) {
    const TestPlayer first = CreatePlayer("GB", "v1", JsonTable{{"t1", "A"}});
    CreatePlayer("GB", "v2", JsonTable{{"t1", "A"}});  // no events
    const TestPlayer third = CreatePlayer("GB", "v3", JsonTable{{"t1", "B"}});
    auto send = [&](const TestPlayer& player, JsonList events) {
        m_calls.time++;
        RequestRecord record;
        ASSERT_EQ(m_service
                      ->Handle(m_calls.Make("POST", "/live/analytics_events",
                                            JsonTable{{"events", std::move(events)}}, player),
                               record)
                      .Code(),
                  200);
    };
    // A null level leaves "level_number" out altogether, as for session events. The device time is
    // 1000 plus the order, so both rise together.
    auto event = [](const char* type, int64_t order, JsonValue level) {
        JsonTable parameters;
        if (!level.IsNull()) parameters.Set("level_number", std::move(level));
        return JsonValue(JsonTable{{"event_type", type},
                                   {"device_time_ms", int64_t{1000} + order},
                                   {"order", order},
                                   {"parameters", std::move(parameters)}});
    };
    // The two game-over events count as two races with level 5 for this player, not the mean of 3
    // and 5. The level 9 belongs to another event type and must not count.
    send(first, {event("zelvoro_game_over_stats", 1, 3), event("zelvoro_game_over_stats", 2, 5),
                 event("session_length", 3, nullptr), event("upgrade_pressed", 4, 9)});
    // The level is sent as the text "2" here and must still count as the number 2.
    send(third, {event("zelvoro_game_over_stats", 1, "2"), event("session_length", 2, nullptr),
                 event("session_length", 3, nullptr)});
    SignIn();
    const JsonValue tests = Decoded(Get("/api/env/live/abtests"))["tests"];
    ASSERT_EQ(tests.Size(), 1u);
    EXPECT_EQ(tests[size_t{0}]["test"].AsString(), "t1");
    // Group A has two players, one without events: 2 races / 2 players = 1 and 1 session / 2
    // players = 0.5, but its mean level is 5 because only the one player with a level is averaged.
    // Group B has 2 sessions / 1 player = 2.
    EXPECT_EQ(
        Text(tests[size_t{0}]["groups"]),
        R"([{"group":"A", "players":2, "players_with_events":1, "races":2, "races_per_player":1, "mean_level":5, )"
        R"("level_players":1, "sessions":1, "sessions_per_player":0.5}, {"group":"B", "players":1, )"
        R"("players_with_events":1, "races":1, "races_per_player":1, "mean_level":2, "level_players":1, )"
        R"("sessions":2, "sessions_per_player":2}])");
}

// What a console that the fixture does not bind stands on: a seeded back-end and an audit log.
struct UnboundConsole {
    UnboundConsole() {
        std::string error;
        auto seed = BackendSeed::Load(testing::WriteSeed(dir.Path()), &error);
        store = SqliteBackendStore::Open(dir.Path() / "backend.sqlite");
        service = std::make_unique<BackendService>(std::move(*seed), *store, [] { return int64_t{1}; });
        audit = ConsoleAudit::Open(dir.Path() / "audit.jsonl", &error);
        // The log and the statistics are null, which the console allows. Binding is left to each
        // test, since the options are what it checks.
        console = std::make_unique<ConsoleServer>(*service, faults, nullptr, nullptr, *audit, TOKEN);
    }

    // The directory is declared first and the console last, so that the console is destroyed first
    // and the files it depends on go last.
    skid::testing::TempDir dir;
    std::unique_ptr<SqliteBackendStore> store;
    std::unique_ptr<BackendService> service;
    FaultScript faults;
    std::unique_ptr<ConsoleAudit> audit;
    std::unique_ptr<ConsoleServer> console;
};

// The cookie may carry Secure only on https, so this test needs a real TLS connection with its own
// certificate.
TEST(ConsoleServer, OverHttpsTheCookieIsSecure) {
    UnboundConsole parts;
    ConsoleServer& console = *parts.console;
    std::string error;
    // The certificate names the loopback address, because the client below checks it against the
    // host it connects to.
    auto certificate =
        skid::testing::SelfSignedCertificate::Make(parts.dir.Path(), "console", "IP:127.0.0.1");
    ASSERT_TRUE(certificate);
    ConsoleOptions options;
    options.certificateFile = certificate->certFile;
    options.keyFile = certificate->keyFile;
    const int port = console.Bind(options, &error);
    ASSERT_GT(port, 0) << error;
    std::thread serving([&] { console.Run(); });
    httplib::SSLClient client("127.0.0.1", port);
    // A self-signed certificate is its own issuer, so the client is told to accept it as the
    // authority and verification can stay on.
    client.set_ca_cert_path(certificate->certFile.c_str());
    client.enable_server_certificate_verification(true);
    auto result = client.Post("/api/session", Text(JsonTable{{"token", TOKEN}}), "application/json");
    // The server is stopped and its thread joined before the first ASSERT on the result. A failed
    // ASSERT returns from the test at once, and a thread still joinable would then end the
    // process.
    console.Stop();
    serving.join();
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 200);
    // The separator is part of the search so that the attribute is matched and not letters inside
    // the cookie's value.
    EXPECT_NE(result->get_header_value("Set-Cookie").find("; Secure"), std::string::npos);
}

TEST(ConsoleServer, PlainHttpOffLoopbackIsRefused) {
    UnboundConsole parts;
    ConsoleServer& console = *parts.console;
    std::string error;
    ConsoleOptions options;
    options.host = "0.0.0.0";
    EXPECT_EQ(console.Bind(options, &error), -1);
    EXPECT_NE(error.find("loopback"), std::string::npos) << error;
}

}  // namespace
}  // namespace QNBackend
