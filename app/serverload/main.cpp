// serverload: many simulated players on the game's real server client against a back-end.
//
//   serverload --server URL [--server URL ...] --players N --seconds S --seed X
//
// Each player has a server client and a preference store of its own (players are spread over the
// --server URLs in turn); all of them share one engine, one device and one transport, and the
// frames run uncapped. Each creates itself, fetches the settings document, then sends seeded batches
// of coin mutations for S seconds, resending what is not yet confirmed; afterwards it resends until
// all is confirmed and reads its balance back from the back-end. Printed: requests per second,
// p50 and p99 from queuing to the callback, errors by code, and what the back-end lost or doubled
// against the players' own ledgers (in coins). Exit status 0 when nothing was lost or doubled, 1
// when something was (or could not be checked), 2 for bad usage.
#include "boot/ServerConnection.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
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
    app.add_option("--data-dir", dataDir,
                   "where the players' preference stores go (default: a temporary one)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }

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
        skid::Engine engine;
        skid::DesktopDevice device(dataDir);
        skid::CurlWebTransport transport(skid::CurlWebTransport::Options{caFile});
        QNServer::ServerObjectFactory factory;
        serverload::RegisterLoadRecords(factory);
        serverload::LoadFigures figures;
        const serverload::LoadPlayer::Machine machine{device, engine.Coroutines(), transport, factory};

        std::vector<std::unique_ptr<serverload::LoadPlayer>> load;
        for (int i = 0; i < players; ++i) {
            QNServer::Server::Options options;
            const std::string& base = baseURLs[static_cast<size_t>(i) % baseURLs.size()];
            options.liveBaseURI = base + "live/";
            options.testBaseURI = base + "test/";
            options.decodeThreads = 1;
            options.pollTransport = false;  // one transport for all: polled once a frame below
            options.logRequests = log;
            load.push_back(std::make_unique<serverload::LoadPlayer>(
                machine, options, std::filesystem::path(dataDir) / ("player-" + std::to_string(i) + ".db"),
                seed * 1'000'003 + static_cast<uint64_t>(i), figures));
        }

        auto last = Clock::now();
        auto frame = [&] {
            const auto now = Clock::now();
            engine.Tick(Seconds(now - last));
            last = now;
            transport.Poll();
            for (auto& player : load) player->Update(now);
            if (transport.Pending() > 0) transport.Wait(1);
        };
        auto runUntil = [&](Clock::time_point deadline, auto done) {
            while (!done() && Clock::now() < deadline) frame();
        };

        const auto start = Clock::now();
        runUntil(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
                 [] { return false; });
        const double elapsed = Seconds(Clock::now() - start);
        const serverload::LoadFigures loadFigures = figures;

        for (auto& player : load) player->StopMaking();
        const auto settleBy = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(settleSeconds));
        auto allSettled = [&] {
            return std::all_of(load.begin(), load.end(),
                               [](auto& p) { return !p->Created() || p->Settled(); });
        };
        runUntil(settleBy, allSettled);
        // What is still in flight has to come back before the balance can be asked for.
        runUntil(settleBy,
                 [&] { return std::none_of(load.begin(), load.end(), [](auto& p) { return p->Busy(); }); });
        for (auto& player : load)
            if (player->Created()) player->FetchBalance();
        runUntil(Clock::now() + std::chrono::seconds(30),
                 [&] { return std::none_of(load.begin(), load.end(), [](auto& p) { return p->Busy(); }); });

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
        std::printf("players %d (created %lld) servers %zu seconds %.1f\n", players,
                    static_cast<long long>(created), baseURLs.size(), elapsed);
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
