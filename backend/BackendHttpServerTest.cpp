/*
 * Runs a back-end inside the test process on a free loopback port and talks to it through
 * cpp-httplib clients, so that status lines, TLS, gzip and dropped connections are tested along
 * with the service. Start builds the chain from seed and store up to the server and serves on a
 * second thread; Send makes calls through the shared CallMaker, with the id and key of the player
 * that Create returns. Nothing can be sent before Start has run. Fault rules get used up and log
 * lines pile up in call order, so the sequence of calls inside a test is part of what it checks.
 */
#include "backend/BackendHttpServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "backend/BackendService.h"
#include "backend/BackendTesting.h"
#include "backend/FaultScript.h"
#include "backend/OperatorCommand.h"
#include "backend/OperatorEndpoint.h"
#include "backend/RequestLog.h"
#include "backend/SqliteBackendStore.h"
#include "core/json/JsonSerializer.h"
#include "core/utils/TimeUtils.h"
#include "platform/codec/Gzip.h"
#include "support/TempDir.h"

namespace QNBackend {
namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;
using testing::CallMaker;
using testing::Mutation;
using testing::TestPlayer;

// A throw-away self-signed certificate for 127.0.0.1 (its own trust anchor) and its key, as PEM files.
bool WriteCertificate(const std::filesystem::path& certificateFile, const std::filesystem::path& keyFile) {
    // Success is carried along in `made`: once it is false the files are not opened, yet both
    // objects still reach the free calls at the end, which accept null.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    bool made = key && certificate;
    if (made) {
        // X.509 counts versions from zero, so 2 means v3, the version that may carry the
        // extensions added below.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Validity starts a minute in the past, so a certificate used right after it is made does
        // not count as not yet valid; it ends after an hour.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, which ends the chain at this certificate.
        X509_set_issuer_name(certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                  std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            // X509_add_ext stores a copy, so the extension made here is freed in each round, also
            // when adding it failed or was skipped.
            made = made && extension && X509_add_ext(certificate, extension, -1) == 1;
            X509_EXTENSION_free(extension);
        }
        // Signing comes last because the signature covers the fields and extensions set so far.
        // X509_sign returns the signature's length, or 0 on failure.
        made = made && X509_sign(certificate, key, EVP_sha256()) > 0;
    }
    FILE* certificateOut = made ? std::fopen(certificateFile.c_str(), "w") : nullptr;
    FILE* keyOut = made ? std::fopen(keyFile.c_str(), "w") : nullptr;
    // A null handle stands for a failed open as well as for a failure further up, so this one
    // expression decides the result. The key is written without a cipher and can be read without a
    // passphrase.
    made = certificateOut && keyOut && PEM_write_X509(certificateOut, certificate) == 1 &&
           PEM_write_PrivateKey(keyOut, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // Closing flushes the buffered PEM text, so the files are complete before a server or client
    // reads them.
    if (certificateOut) std::fclose(certificateOut);
    if (keyOut) std::fclose(keyOut);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return made;
}

// A back-end in this process on a free loopback port, spoken to over real sockets.
class BackendHttpServerTest : public ::testing::Test {
protected:
    // Builds the back-end from the bottom up: settings file, seed, store, log, fault rules,
    // service, server. Bind runs before the serving thread starts, so the port is known when the
    // client is made. With the default options the port is 0 and the system picks a free one.
    void Start(const std::string& faultScript = "{}", const ListenOptions& options = {}) {
        std::string error;
        const auto seedFile = testing::WriteSeed(m_dir.Path());
        // Placed after WriteSeed and before Load, so that Load finds this document in the seed's
        // directory. The temporary stream closes at the end of the statement, which puts the text
        // on disk in time.
        if (!m_liveSettings.empty()) std::ofstream(m_dir.Path() / "settings_live.json") << m_liveSettings;
        auto seed = BackendSeed::Load(seedFile, &error);
        ASSERT_TRUE(seed) << error;
        m_store = SqliteBackendStore::Open(m_dir.Path() / "backend.sqlite");
        ASSERT_TRUE(m_store);
        m_log = RequestLog::Open(m_dir.Path() / "requests.jsonl");
        ASSERT_TRUE(m_faults.Replace(faultScript, &error)) << error;
        // The service runs on the real clock in milliseconds, while the calls take their time from
        // m_calls.
        m_service = std::make_unique<BackendService>(
            std::move(*seed), *m_store, [] { return QNCore::Utils::TimeUtils::GetEpochTimeMills(); });
        m_server = std::make_unique<BackendHttpServer>(*m_service, m_log.get(), &m_faults);
        m_port = m_server->Bind(options, &error);
        ASSERT_GT(m_port, 0) << error;
        m_serving = std::thread([this] { m_server->Run(); });
        // The base must match the scheme and port the server is reached at; the https test
        // replaces it after Start.
        m_calls.base = "http://127.0.0.1:" + std::to_string(m_port);
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_port);
        // Bounds the wait for an answer: after five seconds without data the call ends as an empty
        // Result instead of blocking the test.
        m_client->set_read_timeout(5, 0);
    }

    // Stop makes Run return, and only then can the join finish; a std::thread destroyed while
    // still joinable would end the process. Both checks are needed because an assertion may have
    // left Start before the server or the thread existed.
    void TearDown() override {
        if (m_server) m_server->Stop();
        if (m_serving.joinable()) m_serving.join();
    }

    // Sends one call in the form its method needs: GET carries the payload in the query, PUT and
    // POST (used for any other method) as a JSON body with the player's id in the query. The
    // payload is made from the bare path, before that query is added. The headers reach GET
    // requests alone. A lost connection or a timeout gives an empty Result, which tests as false.
    httplib::Result Send(const std::string& method, const std::string& path, const JsonTable& args,
                         const TestPlayer& player, const httplib::Headers& headers = {}) {
        // Moves the time on by one per call, so two calls with equal arguments are still made at
        // different times.
        m_calls.time++;
        const JsonTable payload = m_calls.Payload(path, args, player);
        if (method == "GET") {
            httplib::Params params;
            // Query values are plain text: a string goes in as it is, since encoding would put
            // quotes around it, and other values go in as JSON, so a limit of 1000 becomes "1000".
            for (const auto& [name, value] : payload)
                params.emplace(name, value.IsString() ? *value.GetString()
                                                      : QNCore::JsonSerializer::JsonEncode(value).value());
            return m_client->Get(path.c_str(), params, headers);
        }
        const std::string body = QNCore::JsonSerializer::JsonEncode(payload).value();
        // A call that creates a player has no id yet and goes out without auth_player_id.
        const std::string target = player.id.empty() ? path : path + "?auth_player_id=" + player.id;
        return method == "PUT" ? m_client->Put(target.c_str(), body, "application/json")
                               : m_client->Post(target.c_str(), body, "application/json");
    }

    // Registers a player and reads its id from the first entry of "order" and its key from
    // "creation_key". It returns a value, so gtest's ASSERT macros cannot be used here; on a
    // failed call it records the failure and returns an empty player.
    TestPlayer Create() {
        auto result = Send("POST", "/live/users", {}, {});
        EXPECT_TRUE(result);
        if (!result) return {};
        const JsonValue resources = testing::Inner(result->body)["resources"];
        return {resources["order"][size_t{0}].AsString(), resources["creation_key"].AsString()};
    }

    // A line that does not decode is kept as an empty value, so the count and the positions still
    // match the file.
    std::vector<JsonValue> LogLines() {
        std::ifstream in(m_dir.Path() / "requests.jsonl");
        std::vector<JsonValue> lines;
        std::string line;
        while (std::getline(in, line))
            lines.push_back(QNCore::JsonSerializer::JsonDecode(line).value_or(JsonValue()));
        return lines;
    }

    // The raw text, for checking that a secret appears nowhere in the log, whatever field it might
    // be in.
    std::string LogText() {
        std::ifstream in(m_dir.Path() / "requests.jsonl");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Members are destroyed from the bottom up, so the server goes before the service, fault
    // script, log and store it works with, and the directory with their files goes last. Keep that
    // order when adding a member.
    skid::testing::TempDir m_dir;
    std::string m_liveSettings;  // the live settings document, when not the seed's small one
    CallMaker m_calls;
    std::unique_ptr<SqliteBackendStore> m_store;
    std::unique_ptr<RequestLog> m_log;
    FaultScript m_faults;
    std::unique_ptr<BackendService> m_service;
    std::unique_ptr<BackendHttpServer> m_server;
    std::thread m_serving;
    int m_port = -1;
    std::unique_ptr<httplib::Client> m_client;
};

// Follows one player through a read (200), a change (203) and a call with the right id but a wrong
// key (401), comparing the HTTP status with the code inside the body for the read and the refusal.
TEST_F(BackendHttpServerTest, ACreatedPlayerSignsItsCallsAndTheStatusIsTheCode) {
    Start();
    const TestPlayer player = Create();
    ASSERT_FALSE(player.key.empty());
    auto bank = Send("GET", "/live/bank", JsonTable{{"limit", 1000}, {"sort_by", "new"}}, player);
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->status, 200);
    const JsonValue inner = testing::Inner(bank->body);
    EXPECT_EQ(inner["status"]["code"].AsInt(), 200);
    EXPECT_GT(inner["time"].AsInt64(), 0);
    // A new player starts with 100 coins; the fault test counts on the same amount.
    EXPECT_EQ(inner["resources"]["hits"]["bank_" + player.id]["balances"]["coin"].AsInt(), 100);

    auto update = Send("PUT", "/live/users/" + player.id, JsonTable{{"country", "GB"}}, player);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->status, 203);
    auto stranger = Send("GET", "/live/bank", {}, TestPlayer{player.id, "not the key"});
    ASSERT_TRUE(stranger);
    EXPECT_EQ(stranger->status, 401);
    EXPECT_EQ(testing::Inner(stranger->body)["status"]["code"].AsInt(), 401);
}

// These bodies go straight through m_client, since Send would wrap its arguments in a well-formed
// payload.
TEST_F(BackendHttpServerTest, WhatCannotBeReadGetsTheOuterMessageForm) {
    Start();
    // The hundred nested brackets are valid JSON, so depth alone gets them refused, and the last
    // body is one byte over the limit.
    const struct {
        const char* what;
        std::string body;
        int status;
    } cases[] = {
        {"not JSON", "<html>", 400},
        {"too deep", std::string(100, '[') + std::string(100, ']'), 400},
        {"too long", std::string(BackendRequest::MAX_BODY_BYTES + 1, ' '), 413},
    };
    for (const auto& c : cases) {
        auto result = m_client->Post("/live/users", c.body, "application/json");
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->status, c.status) << c.what;
        auto outer = QNCore::JsonSerializer::JsonDecode(result->body);
        ASSERT_TRUE(outer) << c.what << ": " << result->body;
        EXPECT_EQ((*outer)["status"].AsInt(), c.status) << c.what;
        EXPECT_TRUE((*outer)["message"].IsString()) << c.what;
    }
}

// One player meets four faults in a fixed order, and the log is then read back line by line
// against that order.
TEST_F(BackendHttpServerTest, FaultsAnswerAsScriptedAndTheLogSaysWhatHappened) {
    // A count of 1 uses a rule up after one match, which is why the resent batch below gets
    // through; "down" and "frozen" have no count. Creating the player matches none of the four.
    Start(R"({"rules": [
        {"name": "busy", "method": "GET", "path": "/live/bank", "count": 1, "fault": "code", "code": 202},
        {"name": "cut", "path": "/live/partial-online-data", "count": 1, "fault": "cut_after"},
        {"name": "down", "environment": "test", "fault": "code", "code": 503},
        {"name": "frozen", "path": "/live/inventory", "fault": "freeze"}]})");
    const TestPlayer player = Create();

    auto busy = Send("GET", "/live/bank", {}, player);
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->status, 202);
    auto down = Send("GET", "/test/bank", {}, player);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->status, 503);
    auto frozen = Send("GET", "/live/inventory", {}, player);
    ASSERT_TRUE(frozen);
    // A freeze still gives a readable answer, with the request to freeze inside extra_data.
    EXPECT_TRUE(testing::Inner(frozen->body)["resources"]["extra_data"].Find("freeze_requests"));

    // Applied, then the connection drops: the client resends and the batch still counts once.
    const JsonTable batch{{"queue", JsonList{Mutation(1, 30)}}, {"returned_object_types", JsonList{"bank"}}};
    EXPECT_FALSE(Send("POST", "/live/partial-online-data", batch, player));
    // The resend holds the same mutation, index 1 for 30 coins. Counted once the balance is 100 +
    // 30 = 130; counted twice it would be 160.
    auto resent = Send("POST", "/live/partial-online-data", batch, player);
    ASSERT_TRUE(resent);
    EXPECT_EQ(resent->status, 200);
    EXPECT_EQ(
        testing::Inner(resent->body)["resources"]["hits"]["bank_" + player.id]["balances"]["coin"].AsInt(),
        130);

    const std::vector<JsonValue> lines = LogLines();
    // Create, busy, down, frozen, the cut batch and its resend make six. The cut call is logged
    // although its client got no answer.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0]["code"].AsInt(), 201);
    EXPECT_EQ(lines[1]["fault"].AsString(), "busy");
    EXPECT_EQ(lines[1]["code"].AsInt(), 202);
    EXPECT_EQ(lines[2]["fault"].AsString(), "down");
    EXPECT_EQ(lines[3]["fault"].AsString(), "frozen");
    EXPECT_EQ(lines[3]["signature"].AsString(), "valid");
    EXPECT_EQ(lines[4]["fault"].AsString(), "cut");
    // Mutation 1 shows up as applied on the cut call and as skipped on the resend, which proves
    // that the cut came after the work was done.
    EXPECT_EQ(lines[4]["applied"], JsonValue(JsonList{1}));
    EXPECT_EQ(lines[5]["skipped"], JsonValue(JsonList{1}));
    EXPECT_EQ(lines[5]["player"].AsString(), player.id);
    // Never a key or a signature.
    const std::string text = LogText();
    EXPECT_EQ(text.find(player.key), std::string::npos);
    EXPECT_EQ(text.find("request_data_hash"), std::string::npos);
    EXPECT_EQ(text.find(skid::Digest::HmacSha256Base64(player.key, m_calls.RequestData("/live/bank", {}))),
              std::string::npos);
}

// The first eight rules share one path pattern and a count of 1, so the PUTs use them up in script
// order: the first meets "no_code", the eighth "delay". Adding, removing or moving a PUT shifts
// the calls after it. Create posts to /live/users with nothing behind it and uses up none.
TEST_F(BackendHttpServerTest, EachBrokenAnswerHasItsShapeAndAppliesNothing) {
    Start(R"({"rules": [
        {"path": "/live/users/*", "count": 1, "fault": "no_code"},
        {"path": "/live/users/*", "count": 1, "fault": "empty_success"},
        {"path": "/live/users/*", "count": 1, "fault": "outer_message"},
        {"path": "/live/users/*", "count": 1, "fault": "not_json"},
        {"path": "/live/users/*", "count": 1, "fault": "code", "code": 0},
        {"path": "/live/users/*", "count": 1, "fault": "code", "code": 202},
        {"path": "/live/users/*", "count": 1, "fault": "cut_before"},
        {"path": "/live/users/*", "count": 1, "fault": "delay", "ms": 20},
        {"path": "/live/bank", "count": 1, "fault": "clock_skew", "ms": -3600000}]})");
    const TestPlayer player = Create();
    const std::string path = "/live/users/" + player.id;
    // Each PUT sends its own country, so the value fetched at the end tells which of them was
    // applied.
    auto send = [&](const char* country) {
        return Send("PUT", path, JsonTable{{"country", country}}, player);
    };

    auto noCode = send("AA");
    ASSERT_TRUE(noCode);
    EXPECT_FALSE(testing::Inner(noCode->body)["status"].Find("code"));
    auto empty = send("AB");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 200);
    EXPECT_EQ(testing::Inner(empty->body)["resources"].Size(), 0u);
    auto outer = send("AC");
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->status, 500);
    EXPECT_EQ(QNCore::JsonSerializer::JsonDecode(outer->body).value_or(JsonValue())["status"].AsInt(), 500);
    auto garbage = send("AD");
    ASSERT_TRUE(garbage);
    EXPECT_FALSE(QNCore::JsonSerializer::JsonDecode(garbage->body));
    auto zero = send("AE");
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->status, 200);
    // The fallback of -1 keeps a missing code from passing as the 0 expected here. The HTTP status
    // is 200, as 0 is no HTTP status.
    EXPECT_EQ(testing::Inner(zero->body)["status"]["code"].AsInt(-1), 0);
    auto busy = send("AF");
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->status, 202);
    EXPECT_FALSE(send("AG"));
    // None of those reached the player; the delayed call does.
    auto delayed = send("AH");
    ASSERT_TRUE(delayed);
    EXPECT_EQ(delayed->status, 203);
    // By now the rules for this path are used up, so the fetch gets an ordinary answer.
    auto fetched = Send("GET", path, {}, player);
    ASSERT_TRUE(fetched);
    const JsonValue inner = testing::Inner(fetched->body);
    EXPECT_EQ(inner["resources"]["hits"][player.id]["country"].AsString(), "AH");

    auto skewed = Send("GET", "/live/bank", {}, player);
    ASSERT_TRUE(skewed);
    // The skew is -3600000 ms, one hour back. Comparing against 3500000 leaves 100 seconds for the
    // time that passes between the two calls.
    EXPECT_LT(testing::Inner(skewed->body)["time"].AsInt64(), inner["time"].AsInt64() - 3500000);
}

TEST_F(BackendHttpServerTest, AHangHoldsTheCallUntilTheClientGivesUpAndAStopReleasesIt) {
    Start(R"({"rules": [{"path": "/live/bank", "fault": "hang"}]})");
    const TestPlayer player = Create();
    // 300000 microseconds, so the client gives up after 0.3 seconds. Set after Create, which keeps
    // the longer limit.
    m_client->set_read_timeout(0, 300000);
    EXPECT_FALSE(Send("GET", "/live/bank", {}, player));
    // TearDown's stop must not wait for the held call.
}

// Tries one https server with three clients: one that loads its certificate, one that does not,
// and the fixture's plain http client. The certificate files must exist before Start, because Bind
// reads them.
TEST_F(BackendHttpServerTest, HttpsServesClientsThatTrustItsCertificateOnly) {
    ListenOptions options;
    options.certificateFile = m_dir.File("backend.crt");
    options.keyFile = m_dir.File("backend.key");
    ASSERT_TRUE(WriteCertificate(options.certificateFile, options.keyFile));
    Start("{}", options);
    m_calls.base = "https://127.0.0.1:" + std::to_string(m_port);
    // The same body serves the three attempts, as just the first one gets an answer.
    const std::string body =
        QNCore::JsonSerializer::JsonEncode(m_calls.Payload("/live/users", {}, {})).value();

    httplib::SSLClient trusting("127.0.0.1", m_port);
    // The server's own certificate is the CA file, which works because it is self-signed and
    // marked as a CA.
    trusting.set_ca_cert_path(options.certificateFile.c_str());
    trusting.enable_server_certificate_verification(true);
    auto created = trusting.Post("/live/users", body, "application/json");
    ASSERT_TRUE(created) << httplib::to_string(created.error());
    EXPECT_EQ(created->status, 201);

    httplib::SSLClient untrusting("127.0.0.1", m_port);
    // Verification is on but no CA file is given, so the self-signed certificate leads to no known
    // authority and the handshake fails.
    untrusting.enable_server_certificate_verification(true);
    EXPECT_FALSE(untrusting.Post("/live/users", body, "application/json"));
    EXPECT_FALSE(m_client->Post("/live/users", body, "application/json"));  // plain http to the https port

    BackendHttpServer unreadable(*m_service, nullptr, nullptr);
    std::string error;
    // The certificate is still readable, so the missing key alone makes Bind fail.
    options.keyFile = m_dir.File("missing.key");
    EXPECT_EQ(unreadable.Bind(options, &error), -1);
}

// First checks how the header is read, then fetches one large document plain and gzipped, and a
// small one. In the table, an explicit gzip;q=0.0 outweighs "*", letter case does not matter, and
// "gzipped" is a different token.
TEST_F(BackendHttpServerTest, LargeAnswersGoGzippedToClientsThatAcceptIt) {
    for (auto [header, accepted] : {std::pair{"gzip", true},
                                    {"deflate, gzip;q=0.5, br", true},
                                    {"GZIP", true},
                                    {"*", true},
                                    {"gzip;q=0", false},
                                    {"*, gzip;q=0.0", false},
                                    {"br, zstd", false},
                                    {"", false},
                                    {"gzipped", false},
                                    {"*;q=0", false}})
        EXPECT_EQ(BackendHttpServer::AcceptsGzip(header), accepted) << header;

    // A hundred near-identical sections make the answer long enough to be compressed and sure to
    // shrink. It must be set before Start, which writes it out for the seed.
    JsonTable sections;
    for (int i = 0; i < 100; ++i) sections.Set("section" + std::to_string(i), JsonTable{{"value", i}});
    sections.Set("updated_on", 5);
    m_liveSettings = QNCore::JsonSerializer::JsonEncode(JsonValue(std::move(sections))).value();
    Start();
    const TestPlayer player = Create();
    // Otherwise the client would inflate the body itself, and the sizes compared below would say
    // nothing about what was sent.
    m_client->set_decompress(false);
    auto plain = Send("GET", "/live/games-settings", {}, player, {{"Accept-Encoding", "br"}});
    auto gzipped = Send("GET", "/live/games-settings", {}, player, {{"Accept-Encoding", "gzip, br"}});
    auto small = Send("GET", "/live/bank", {}, player, {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(plain && gzipped && small);
    ASSERT_EQ(plain->status, 200);
    EXPECT_FALSE(plain->has_header("Content-Encoding"));
    EXPECT_EQ(gzipped->get_header_value("Content-Encoding"), "gzip");
    EXPECT_LT(gzipped->body.size(), plain->body.size());
    auto inflated = skid::GzipDecompress(gzipped->body, 1 << 20);
    ASSERT_TRUE(inflated);
    // Only the envelope's "time" may differ between the two fetches.
    EXPECT_EQ(testing::Inner(*inflated)["resources"], testing::Inner(plain->body)["resources"]);
    // This client accepts gzip too, but the short answer goes out uncompressed.
    EXPECT_FALSE(small->has_header("Content-Encoding"));
    EXPECT_EQ(small->status, 200);
}

TEST_F(BackendHttpServerTest, PlainHttpIsServedOnLoopbackOnly) {
    for (const char* host : {"127.0.0.1", "127.8.0.1", "::1"})
        EXPECT_TRUE(BackendHttpServer::IsLoopback(host)) << host;
    for (const char* host : {"0.0.0.0", "10.0.0.1", "::", "localhost", "128.0.0.1"})
        EXPECT_FALSE(BackendHttpServer::IsLoopback(host)) << host;
    Start();
    // A second server on the same service, used for Bind alone; the refusal must come with a
    // reason that mentions loopback.
    BackendHttpServer open(*m_service, nullptr, nullptr);
    std::string error;
    ListenOptions options;
    options.host = "0.0.0.0";
    EXPECT_EQ(open.Bind(options, &error), -1);
    EXPECT_NE(error.find("loopback"), std::string::npos);
}

// Game calls go through the fixture's server and operator calls through a second port. Each switch
// is checked by its effect on the player's next bank call.
TEST_F(BackendHttpServerTest, TheOperatorSwitchesGatesFaultsAndLocksWithItsTokenOnly) {
    Start();
    const TestPlayer player = Create();
    // Shares the service, the fault script and the log with the running server, so a change made
    // here shows there without a restart.
    OperatorEndpoint door(*m_service, m_faults, m_log.get());
    std::string error;
    const auto tokenFile = m_dir.Path() / "operator-token";
    // Bind also leaves the token in tokenFile, so the file can be read as soon as the port is
    // known.
    const int port = door.Bind("127.0.0.1", 0, tokenFile, &error);
    ASSERT_GT(port, 0) << error;
    std::thread operating([&] { door.Run(); });
    struct stat info {};
    ASSERT_EQ(::stat(tokenFile.c_str(), &info), 0);
    // The mask drops the file type bits; 0600 lets the owner alone read and write the token.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream in(tokenFile);
    const std::string token((std::istreambuf_iterator<char>(in)), {});

    httplib::Client op("127.0.0.1", port);
    const httplib::Headers good{{"Authorization", "Bearer " + token}};
    // Drops the first character and adds one at the end, so the wrong token has the right length.
    const httplib::Headers bad{{"Authorization", "Bearer " + token.substr(1) + "x"}};
    auto put = [&](const std::string& path, const std::string& body, const httplib::Headers& headers) {
        auto result = op.Put(path.c_str(), headers, body, "application/json");
        return result ? result->status : -1;
    };
    EXPECT_EQ(put("/environments/live/maintenance", R"({"on": true})", bad), 401);
    EXPECT_EQ(put("/environments/live/maintenance", R"({"on": true})", {}), 401);
    auto status = [&](const std::string& path) {
        auto result = Send("GET", path, {}, player);
        return result ? result->status : -1;
    };
    // The two refused requests must have left the gate open.
    EXPECT_EQ(status("/live/bank"), 200);

    EXPECT_EQ(put("/environments/live/maintenance", R"({"on": true})", good), 200);
    EXPECT_EQ(status("/live/bank"), 503);
    EXPECT_EQ(put("/environments/live/maintenance", R"({"on": false})", good), 200);
    EXPECT_EQ(put("/environments/live/players/" + player.id + "/lock", R"({"locked": true})", good), 200);
    EXPECT_EQ(status("/live/bank"), 423);
    EXPECT_EQ(put("/environments/live/players/nobody/lock", R"({"locked": true})", good), 404);
    EXPECT_EQ(put("/environments/live/players/" + player.id + "/lock", R"({"locked": false})", good), 200);
    EXPECT_EQ(put("/faults", R"({"rules": [{"fault": "code", "code": 428, "count": 1}]})", good), 200);
    // The bad script is refused as a whole and the one before it stays in force: the next bank
    // call gets its 428, which uses up the count, and the one after gets 200.
    EXPECT_EQ(put("/faults", R"({"rules": [{"fault": "sometimes"}]})", good), 400);
    EXPECT_EQ(status("/live/bank"), 428);
    EXPECT_EQ(status("/live/bank"), 200);

    auto players = op.Get("/environments/live/players", good);
    ASSERT_TRUE(players);
    EXPECT_NE(players->body.find(player.id), std::string::npos);
    auto described = op.Get(("/environments/live/players/" + player.id).c_str(), good);
    ASSERT_TRUE(described);
    const JsonValue description = QNCore::JsonSerializer::JsonDecode(described->body).value_or(JsonValue());
    EXPECT_EQ(description["bank"]["coin"].AsInt(), 100);
    // The fallback is true, so a missing "locked" field fails the check just as a locked player
    // would.
    EXPECT_FALSE(description["locked"].AsBool(true));
    EXPECT_EQ(description.Find("creation_key"), nullptr);
    EXPECT_EQ(described->body.find(player.key), std::string::npos);
    // Gives the last two lines, older first: the 428 and then the 200. The operator's own requests
    // since then are not among them.
    auto log = op.Get("/log?lines=2", good);
    ASSERT_TRUE(log);
    const JsonValue lines = QNCore::JsonSerializer::JsonDecode(log->body).value_or(JsonValue());
    ASSERT_EQ(lines["lines"].Size(), 2u);
    EXPECT_EQ(lines["lines"][1]["code"].AsInt(), 200);
    EXPECT_EQ(lines["lines"][0]["code"].AsInt(), 428);

    // The same through `skidline-backend op`, as a shell would call it.
    auto runOp = [&](std::vector<std::string> words, const std::filesystem::path& tokenPath) {
        std::vector<std::string> all{"--operator", "127.0.0.1:" + std::to_string(port), "--token-file",
                                     tokenPath.string()};
        all.insert(all.end(), words.begin(), words.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of `all`, which must not change or go away before the
        // command returns. No program name comes first; the list starts with the options.
        for (auto& word : all) argv.push_back(word.data());
        ::testing::internal::CaptureStdout();
        const int exit = RunOperatorCommand(static_cast<int>(argv.size()), argv.data());
        return std::pair{exit, ::testing::internal::GetCapturedStdout()};
    };
    EXPECT_EQ(runOp({"maintenance", "live", "on"}, tokenFile).first, 0);
    EXPECT_EQ(status("/live/bank"), 503);
    EXPECT_EQ(runOp({"maintenance", "live", "off"}, tokenFile).first, 0);
    const auto [exit, printed] = runOp({"player", "live", player.id}, tokenFile);
    EXPECT_EQ(exit, 0);
    EXPECT_NE(printed.find("\"last_mutation_index\""), std::string::npos);
    std::ofstream(m_dir.Path() / "wrong-token") << "not the token";
    // Exit code 1 is for a request refused over its token, 2 for words the command turns down, as
    // in the next check.
    EXPECT_EQ(runOp({"maintenance", "live", "on"}, m_dir.Path() / "wrong-token").first, 1);
    EXPECT_EQ(runOp({"lock", "live", "../../faults"}, tokenFile).first, 2);  // refused, not escaped
    // Neither of the failed commands changed anything for the player.
    EXPECT_EQ(status("/live/bank"), 200);
    // Stop has to come before the join, and both before `door` goes out of scope, since the thread
    // runs on that local object.
    door.Stop();
    operating.join();
}

}  // namespace
}  // namespace QNBackend
