// serverload: many simulated players on the game's real server client against a back-end.
//
//   serverload --server URL [--server URL ...] --players N --seconds S --seed X [--threads T]
//              [--pace-ms P]
//
// Each player has a server client and a preference store of its own (players are spread over the
// --server URLs in turn). The players are dealt over T threads, each with its own frame loop,
// coroutines and transport, so one client process can load a back-end harder than one core allows;
// the frames run uncapped. Without --pace-ms each player sends its next call as soon as the last is
// answered (the back-end's most); with it, a player waits P ms from one call to the next, a steady
// offered load at which latency can be read. Each creates itself, fetches the settings document, then sends
// seeded batches of coin mutations for S seconds, resending what is not yet confirmed; afterwards it resends
// until all is confirmed and reads its balance back from the back-end. Printed: requests per second, p50 and
// p99 from queuing to the callback, errors by code, and what the back-end lost or doubled against the
// players' own ledgers (in coins). Exit status 0 when nothing was lost or doubled, 1 when something was (or
// could not be checked), 2 for bad usage.
#include "boot/ServerConnection.h"
#include "platform/coroutine/CoroutineScheduler.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/storage/OpenFileLimit.h"
#include "platform/web/CurlWebTransport.h"
#include "server/ServerObjectFactory.h"
#include "serverload/LoadPlayer.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

Clock::duration Duration(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// One thread's players: their server clients share its transport and its coroutines, which its frame
// loop drives in real time (the clients' queues wait only in real seconds and frames).
struct Shard {
    explicit Shard(const skid::CurlWebTransport::Options& options) : transport(options) {}

    skid::TimeState time;
    skid::CoroutineScheduler coroutines{time};
    skid::CurlWebTransport transport;
    serverload::LoadFigures figures;
    serverload::LoadFigures madeFigures;  // the figures when the players stopped making mutations
    double madeSeconds = 0.0;
    // Last, so the players' clients go first: their last callbacks still reach the figures.
    std::vector<std::unique_ptr<serverload::LoadPlayer>> players;

    void Frame(Clock::time_point& last) {
        const auto now = Clock::now();
        const double seconds = Seconds(now - last);
        last = now;
        ++time.frameCount;
        time.unscaledDeltaTime = static_cast<float>(seconds);
        time.unscaledTime += seconds;
        time.deltaTime = time.unscaledDeltaTime;
        time.time += seconds;
        transport.Poll();
        for (auto& player : players) player->Update(now);
        coroutines.ResumeFrameWaits();
        if (transport.Pending() > 0) transport.Wait(1);
    }

    // Makes mutations for `seconds`, settles them within `settleSeconds`, then reads each balance.
    void Run(double seconds, double settleSeconds) {
        auto last = Clock::now();
        auto runUntil = [&](Clock::time_point deadline, auto done) {
            while (!done() && Clock::now() < deadline) Frame(last);
        };
        auto busy = [&] {
            return std::any_of(players.begin(), players.end(), [](auto& p) { return p->Busy(); });
        };

        const auto start = Clock::now();
        runUntil(start + Duration(seconds), [] { return false; });
        madeSeconds = Seconds(Clock::now() - start);
        madeFigures = figures;

        for (auto& player : players) player->StopMaking();
        const auto settleBy = Clock::now() + Duration(settleSeconds);
        runUntil(settleBy, [&] {
            return std::all_of(players.begin(), players.end(),
                               [](auto& p) { return !p->Created() || p->Settled(); });
        });
        // What is still in flight has to come back before the balance can be asked for.
        runUntil(settleBy, [&] { return !busy(); });
        for (auto& player : players)
            if (player->Created()) player->FetchBalance();
        runUntil(Clock::now() + std::chrono::seconds(30), [&] { return !busy(); });
    }
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"serverload: simulated players on the game's server client against a back-end"};
    std::vector<std::string> servers;
    std::string caFile;
    bool log = false;
    int players = 20;
    double seconds = 10.0;
    uint64_t seed = 1;
    double settleSeconds = 60.0;
    int threads = 1;
    int paceMs = 0;
    std::string dataDir;
    app.add_option("--server", servers, "a back-end's base URL (repeat to spread the players)")->required();
    app.add_option("--server-ca", caFile, "a PEM file of the certificate authorities to trust");
    app.add_flag("--server-log", log, "log each request and answer (never keys or signatures)");
    app.add_option("--players", players, "simulated players")->check(CLI::Range(1, 100'000));
    app.add_option("--seconds", seconds, "how long the players make new mutations")
        ->check(CLI::Range(0.1, 86'400.0));
    app.add_option("--seed", seed, "seed of the players' batches");
    app.add_option("--settle-seconds", settleSeconds, "how long to wait for every mutation to be confirmed")
        ->check(CLI::Range(1.0, 3'600.0));
    app.add_option("--pace-ms", paceMs,
                   "each player's least time from one call to its next (0: as soon as answered)")
        ->check(CLI::Range(0, 600'000));
    app.add_option("--threads", threads, "client threads the players are dealt over")
        ->check(CLI::Range(1, 64));
    app.add_option("--data-dir", dataDir,
                   "where the players' preference stores go (default: a temporary one)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }

    // A connection and a preference store per player.
    skid::RaiseOpenFileLimit(3L * players + 256);
    std::vector<std::string> baseURLs;
    for (const auto& url : servers) {
        std::string problem;
        auto connection = QNCore::ServerConnection::ForLaunch(url, caFile, log, problem);
        if (!problem.empty()) {
            std::fprintf(stderr, "serverload: --server: %s\n", problem.c_str());
            return 2;
        }
        baseURLs.push_back(connection.baseURL);
    }

    bool madeDataDir = false;
    if (dataDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "serverload-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "serverload: cannot make a temporary directory\n");
            return 2;
        }
        dataDir = pattern;
        madeDataDir = true;
    }
    std::error_code error;
    std::filesystem::create_directories(dataDir, error);
    if (!log) skid::Log::SetLevel("error");

    int status = 1;
    {
        // The engine only lends the game's clock to the server clients' timestamps; the shards run
        // their own frames.
        skid::Engine engine;
        skid::DesktopDevice device(dataDir);
        QNServer::ServerObjectFactory factory;
        serverload::RegisterLoadRecords(factory);
        threads = std::min(threads, players);
        std::vector<std::unique_ptr<Shard>> shards;
        for (int t = 0; t < threads; ++t)
            shards.push_back(std::make_unique<Shard>(skid::CurlWebTransport::Options{caFile}));

        for (int i = 0; i < players; ++i) {
            Shard& shard = *shards[static_cast<size_t>(i % threads)];
            QNServer::Server::Options options;
            const std::string& base = baseURLs[static_cast<size_t>(i) % baseURLs.size()];
            options.liveBaseURI = base + "live/";
            options.testBaseURI = base + "test/";
            options.decodeThreads = 1;
            options.pollTransport = false;  // one transport per shard: polled once a frame
            options.logRequests = log;
            const serverload::LoadPlayer::Machine machine{device, shard.coroutines, shard.transport, factory};
            shard.players.push_back(std::make_unique<serverload::LoadPlayer>(
                machine, options, std::filesystem::path(dataDir) / ("player-" + std::to_string(i) + ".db"),
                seed * 1'000'003 + static_cast<uint64_t>(i), shard.figures));
            shard.players.back()->SetPace(std::chrono::milliseconds(paceMs));
        }

        std::vector<std::thread> running;
        for (auto& shard : shards)
            running.emplace_back([&shard, seconds, settleSeconds] { shard->Run(seconds, settleSeconds); });
        for (auto& thread : running) thread.join();

        serverload::LoadFigures loadFigures;
        double elapsed = 0.0;
        for (auto& shard : shards) {
            const auto& made = shard->madeFigures;
            loadFigures.latenciesMs.insert(loadFigures.latenciesMs.end(), made.latenciesMs.begin(),
                                           made.latenciesMs.end());
            for (const auto& [code, count] : made.errors) loadFigures.errors[code] += count;
            loadFigures.answers += made.answers;
            elapsed = std::max(elapsed, shard->madeSeconds);
        }
        std::vector<serverload::LoadPlayer*> load;
        for (auto& shard : shards)
            for (auto& player : shard->players) load.push_back(player.get());

        int64_t lost = 0, doubled = 0, unconfirmed = 0, unread = 0, created = 0;
        for (auto& player : load) {
            if (!player->Created()) continue;
            ++created;
            unconfirmed += static_cast<int64_t>(player->Unconfirmed());
            if (!player->Balance()) {
                ++unread;
                continue;
            }
            const int64_t balance = *player->Balance();
            const int64_t confirmed = player->ConfirmedCoins();
            if (balance < confirmed) lost += confirmed - balance;
            // Unconfirmed mutations may or may not have been counted; more than all of them is doubled.
            if (balance > confirmed + player->UnconfirmedCoins())
                doubled += balance - confirmed - player->UnconfirmedCoins();
        }

        const auto requests = static_cast<int64_t>(loadFigures.latenciesMs.size());
        std::printf("players %d (created %lld) servers %zu threads %d seconds %.1f\n", players,
                    static_cast<long long>(created), baseURLs.size(), threads, elapsed);
        std::printf("requests %lld (%.1f/s)\n", static_cast<long long>(requests),
                    elapsed > 0 ? static_cast<double>(requests) / elapsed : 0.0);
        std::printf("p50 %.2f ms p99 %.2f ms\n", Percentile(loadFigures.latenciesMs, 0.50),
                    Percentile(loadFigures.latenciesMs, 0.99));
        std::printf("errors");
        if (loadFigures.errors.empty()) std::printf(" none");
        for (const auto& [code, count] : loadFigures.errors)
            std::printf(" %d:%lld", code, static_cast<long long>(count));
        std::printf("\nunconfirmed %lld unread %lld\n", static_cast<long long>(unconfirmed),
                    static_cast<long long>(unread));
        std::printf("lost %lld doubled %lld\n", static_cast<long long>(lost),
                    static_cast<long long>(doubled));
        std::fflush(stdout);
        status = lost == 0 && doubled == 0 && unread == 0 && created == players ? 0 : 1;
    }
    if (madeDataDir) std::filesystem::remove_all(dataDir, error);
    return status;
}
