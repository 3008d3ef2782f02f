// The server client's own cost: one request from queuing to its finished callback (signing, the
// query, the worker's decode, the records and the callback) over a transport that answers at once,
// and the decode of the answer that carries the shipped settings document.
#include "core/json/JsonSerializer.h"
#include "server/AnswerDecoder.h"
#include "server/ResponseObjectHandler.h"
#include "server/Server.h"
#include "support/ScriptedWebTransport.h"
#include "support/ServerHarness.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using QNCore::JsonTable;
using QNServer::testing::ServerHarness;
using skid::testing::ScriptedWebTransport;

constexpr int REQUESTS_PER_BATCH = 100;

// A batch of distinct GETs: queued, sent in one pass, answered at the next poll, decoded, delivered.
void BM_RequestRoundTrip(benchmark::State& state) {
    ScriptedWebTransport transport;
    const std::string body = ServerHarness::Envelope(200, ServerHarness::OneThing("t1"));
    transport.SetHandler([&](const skid::WebRequest&) {
        return ScriptedWebTransport::ScriptedAnswer{ScriptedWebTransport::Reply(200, body)};
    });
    ServerHarness harness(transport);
    harness.SetStoredPlayer("p1", "key-1");
    QNServer::Server& server = harness.Start();
    int64_t serial = 0;
    for (auto _ : state) {
        int finished = 0;
        for (int i = 0; i < REQUESTS_PER_BATCH; ++i) {
            auto request = std::make_shared<QNServer::Request>();
            request->endpoint = "things";
            request->requestData.args.Set("n", serial++);
            server.AddRequest(
                request, "bench", nullptr,
                [&](const std::shared_ptr<QNServer::ResponseObjectHandler>&) { ++finished; }, nullptr, 0,
                -1.0f);
        }
        server.FlushQueue();
        while (finished < REQUESTS_PER_BATCH) harness.Frames(1);
        // The next pass empties the queue, as the ticker would.
        server.FlushQueue();
    }
    state.SetItemsProcessed(state.iterations() * REQUESTS_PER_BATCH);
    state.SetLabel("items/s = requests/s of client work");
}
BENCHMARK(BM_RequestRoundTrip)->Unit(benchmark::kMillisecond);

// The answer to the settings request: the document as the "settings" helper, inside the envelope.
void BM_DecodeSettingsAnswer(benchmark::State& state) {
    std::ifstream file(std::string(SKIDLINE_ASSETS_DIR) + "/settings/game_settings.json");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto document = QNCore::JsonSerializer::JsonDecode(text);
    if (!document) {
        state.SkipWithError("the shipped settings document does not read");
        return;
    }
    JsonTable resources;
    resources.Set("helper_objects", JsonTable{{"settings", std::move(*document)}});
    const std::string body = ServerHarness::Envelope(200, std::move(resources));
    for (auto _ : state) {
        auto answer = QNServer::DecodedAnswer::Decode(200, body, "OK");
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_DecodeSettingsAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
