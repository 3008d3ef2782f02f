#pragma once

#include "core/json/JsonTable.h"
#include "platform/storage/PreferenceStore.h"
#include "server/PartialOnlineData.h"
#include "server/Server.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace serverload {

// The record types a load player reads.
void RegisterLoadRecords(QNServer::ServerObjectFactory& factory);

// What every player of a run adds to.
struct LoadFigures {
    using Clock = std::chrono::steady_clock;
    std::vector<double> latenciesMs;  // queued to callback, one per answer or error
    std::map<int, int64_t> errors;    // by code
    int64_t answers = 0;
};

// One simulated player on its own server client and preference store: it creates itself, fetches
// the settings document once, then sends seeded batches of coin mutations, each batch holding every
// mutation not yet confirmed and a few new ones, until told to stop making new ones; it resends what
// is unconfirmed until the back-end has confirmed it. Its ledger is the coins of the mutations the
// back-end confirmed, to be held against the back-end's own balance at the end.
class LoadPlayer {
public:
    static constexpr const char* CURRENCY = "coin";
    static constexpr int MAX_BATCH = 12;

    // What every player's client runs on, shared by all of them.
    struct Machine {
        skid::Device& device;
        skid::CoroutineScheduler& coroutines;
        skid::IWebTransport& transport;
        QNServer::ServerObjectFactory& factory;
    };

    LoadPlayer(const Machine& machine, QNServer::Server::Options options,
               const std::filesystem::path& preferenceFile, uint64_t seed, LoadFigures& figures);
    ~LoadPlayer();
    LoadPlayer(const LoadPlayer&) = delete;
    LoadPlayer& operator=(const LoadPlayer&) = delete;

    // Sends what is due; called once per frame. `now` is real time.
    void Update(LoadFigures::Clock::time_point now);
    // The least real time from one call's sending to the next (a player's think time); 0 sends each
    // call as soon as the one before is answered. A paced player starts at a seeded moment within
    // its first pace, so that players started together do not call in step for ever.
    void SetPace(std::chrono::milliseconds pace);
    // No new mutations from now on; what is unconfirmed is still resent.
    void StopMaking() { m_making = false; }
    // Asks the back-end for the player's bank; Balance() holds it once answered.
    void FetchBalance();

    bool Created() const { return !m_server->GetPlayerID().empty(); }
    bool Busy() const { return m_inFlight; }
    // Every mutation made has been confirmed.
    bool Settled() const { return m_pending.empty() && !m_inFlight; }
    int64_t ConfirmedCoins() const { return m_confirmedCoins; }
    int64_t UnconfirmedCoins() const;
    size_t Unconfirmed() const { return m_pending.size(); }
    const std::optional<int64_t>& Balance() const { return m_balance; }
    QNServer::Server& server() { return *m_server; }

private:
    struct Mutation {
        int64_t index;
        int amount;
    };
    enum class Stage { CREATE, SETTINGS, BATCHES };

    using Done = std::function<void(const std::shared_ptr<QNServer::ResponseObjectHandler>&)>;
    // Queues with the given callbacks and returns the queue key (empty: refused).
    using Sender = std::function<std::string(QNCore::ServerErrorCallback, QNCore::ServerAnswerCallback)>;
    void Queue(std::shared_ptr<QNServer::Request> request, Done done);
    // Sends one call, timed from here to its callback; `done` hears a success.
    void Send(const Sender& send, Done done);
    // The next batch to send: every unconfirmed mutation and, while making, a few new ones.
    std::optional<QNServer::PartialOnlineData::PartialOnlineDataOptions> NextBatch();
    void Confirmed(int64_t index);

    skid::PreferenceStore m_preferences;
    std::unique_ptr<QNServer::Server> m_server;
    LoadFigures& m_figures;
    std::mt19937_64 m_random;
    Stage m_stage = Stage::CREATE;
    bool m_making = true;
    bool m_inFlight = false;
    LoadFigures::Clock::time_point m_nextSend{};
    std::chrono::milliseconds m_pace{0};
    std::vector<Mutation> m_pending;  // made, not yet confirmed, in index order
    int64_t m_nextIndex = 1;
    int64_t m_confirmedIndex = 0;
    int64_t m_confirmedCoins = 0;
    std::optional<int64_t> m_balance;
};

}  // namespace serverload
