/*
 * Steps one simulated player through creation, the settings fetch and then coin batches, at most
 * one step's call per Update. Calls go through Send, which marks the player busy, times the call
 * and sets when the next is due; the callbacks clear the mark and move the stage or the ledger on.
 * NextBatch puts mutations in m_pending and only Confirmed takes them out, so an unanswered or
 * failed batch is simply sent again. FetchBalance stands outside the stages and is called by the
 * run loop once the player is idle.
 */
#include "serverload/LoadPlayer.h"

#include "server/Bank.h"
#include "server/BaseOptions.h"
#include "server/Economy.h"
#include "server/Inventory.h"
#include "server/MutationHistoryData.h"
#include "server/PartialOnlineData.h"
#include "server/Player.h"
#include "server/PlayersRequest.h"
#include "server/Request.h"
#include "server/ResponseObjectHandler.h"
#include "server/ServerObjectFactory.h"

#include <utility>

namespace serverload {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;
using QNServer::Request;
using QNServer::ResponseObjectHandler;

namespace {

constexpr const char* GROUP = "serverload";
// After an error the call is tried again this much later, so a back-end that is down is not
// hammered; the queue's own pause after a 202 comes on top.
constexpr auto RETRY_DELAY = std::chrono::milliseconds(50);

}  // namespace

void RegisterLoadRecords(QNServer::ServerObjectFactory& factory) {
    factory.RegisterType<QNServer::Player>(QNServer::Player::OBJECT_TYPE_NAME);
    // The settings document is fetched for its load on the back-end, never read.
    factory.RegisterType<QNServer::ServerObjectDocument>("game");
    // Hit 0 of a batch's answer is read as this type, and hit 0 of FetchBalance's answer as Bank.
    factory.RegisterType<QNServer::MutationHistoryData>(QNServer::MutationHistoryData::OBJECT_TYPE_NAME);
    factory.RegisterType<QNServer::Bank>(QNServer::Bank::OBJECT_TYPE_NAME);
}

// The machine's parts and the figures are taken by reference and must outlive the player.
// m_preferences is declared before m_server, so it is built before the client and destroyed after
// it.
LoadPlayer::LoadPlayer(const Machine& machine, QNServer::Server::Options options,
                       const std::filesystem::path& preferenceFile, uint64_t seed, LoadFigures& figures)
    : m_preferences(preferenceFile), m_figures(figures), m_random(seed) {
    m_server = std::make_unique<QNServer::Server>(
        QNServer::Server::Services{m_preferences, machine.device, machine.coroutines, machine.transport,
                                   machine.factory},
        std::move(options));
    m_server->Initialise(nullptr);
}

LoadPlayer::~LoadPlayer() = default;

void LoadPlayer::SetPace(std::chrono::milliseconds pace) {
    m_pace = pace;
    if (pace.count() <= 0) return;
    // A pace of 200 draws 0 to 199 ms. Zero has to return above, as the range would end at -1;
    // m_nextSend then keeps its default and the first call is due at once.
    std::uniform_int_distribution<int64_t> phase(0, pace.count() - 1);
    m_nextSend = LoadFigures::Clock::now() + std::chrono::milliseconds(phase(m_random));
}

int64_t LoadPlayer::UnconfirmedCoins() const {
    int64_t coins = 0;
    for (const auto& mutation : m_pending) coins += mutation.amount;
    return coins;
}

void LoadPlayer::Queue(std::shared_ptr<Request> request, Done done) {
    Send(
        [this, request = std::move(request)](QNCore::ServerErrorCallback error,
                                             QNCore::ServerAnswerCallback finished) mutable {
            // The request is moved out, so this sender works only once; Send calls it once.
            return m_server->AddRequest(std::move(request), GROUP, std::move(error), std::move(finished),
                                        nullptr, 0, 0.0f);
        },
        std::move(done));
}

void LoadPlayer::Send(const Sender& send, Done done) {
    m_inFlight = true;
    // Taken before queuing, so the latency includes the wait in the client's queue. At pace 0 the
    // next call is due as soon as m_inFlight clears.
    const auto sent = LoadFigures::Clock::now();
    m_nextSend = sent + m_pace;
    auto record = [this, sent] {
        m_inFlight = false;
        m_figures.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(LoadFigures::Clock::now() - sent).count());
    };
    const std::string key = send(
        [this, record](const JsonTable& error) {
            record();
            const JsonValue* code = error.Find("code");
            // An error without a code is counted under -1.
            ++m_figures.errors[code ? code->AsInt(-1) : -1];
            // An error leaves m_stage alone, so Update picks the same stage again once this moment
            // has come.
            m_nextSend = LoadFigures::Clock::now() + RETRY_DELAY;
        },
        [this, record, done = std::move(done)](const std::shared_ptr<ResponseObjectHandler>& answer) {
            record();
            ++m_figures.answers;
            done(answer);
        });
    // An empty key means the call was refused. The flag is cleared here so that Update can try
    // again when m_nextSend allows; this branch adds no latency and no error.
    if (key.empty()) {
        m_inFlight = false;
        return;
    }
    m_server->FlushQueue();  // out now, not at the queue's next half-second tick
}

void LoadPlayer::Update(LoadFigures::Clock::time_point now) {
    if (m_inFlight || now < m_nextSend) return;
    switch (m_stage) {
        case Stage::CREATE:
            // A player that already has an ID skips creation. The stage changes before the
            // recursive call, so SETTINGS goes out in the same frame and the recursion ends there.
            if (Created()) {
                m_stage = Stage::SETTINGS;
                return Update(now);
            }
            // The player requests keep the new identity before this hears the answer.
            Send(
                [this](QNCore::ServerErrorCallback error, QNCore::ServerAnswerCallback finished) {
                    return QNServer::PlayersRequest::CreateUser(*m_server, GROUP, "en", JsonTable{},
                                                                "serverload", std::move(error),
                                                                std::move(finished));
                },
                [this](const std::shared_ptr<ResponseObjectHandler>&) {
                    // An answer that leaves the player without an ID keeps the stage, and creation
                    // is tried again.
                    if (Created()) m_stage = Stage::SETTINGS;
                });
            return;
        case Stage::SETTINGS: {
            auto request = std::make_shared<Request>();
            request->endpoint = "games-settings";
            QNServer::BaseOptions().UpdateArgs(request->requestData.args);
            Queue(std::move(request),
                  [this](const std::shared_ptr<ResponseObjectHandler>&) { m_stage = Stage::BATCHES; });
            return;
        }
        case Stage::BATCHES:
            // Empty only after StopMaking with nothing left pending; the player then sends no
            // more.
            if (auto batch = NextBatch()) {
                Send(
                    [this, batch = std::move(*batch)](QNCore::ServerErrorCallback error,
                                                      QNCore::ServerAnswerCallback finished) {
                        return QNServer::PartialOnlineData::SendPartialOnlineData(
                            batch, {std::move(error), std::move(finished), nullptr}, m_server.get());
                    },
                    [this](const std::shared_ptr<ResponseObjectHandler>& answer) {
                        // A success without the history record confirms nothing: resent.
                        if (auto history = answer->GetHitFromIndex<QNServer::MutationHistoryData>(0))
                            Confirmed(history->currentMutationIndex);
                    });
            }
            return;
    }
}

// New mutations join m_pending before anything is sent, so they survive a refusal or an error.
// With 10 pending and a draw of 4, only 2 are added, reaching MAX_BATCH; with 12 pending, the same
// 12 go out again.
std::optional<QNServer::PartialOnlineData::PartialOnlineDataOptions> LoadPlayer::NextBatch() {
    if (m_making && m_pending.size() < static_cast<size_t>(MAX_BATCH)) {
        std::uniform_int_distribution<int> count(1, 4);
        std::uniform_int_distribution<int> amount(1, 100);
        for (int i = count(m_random); i > 0 && m_pending.size() < static_cast<size_t>(MAX_BATCH); --i)
            m_pending.push_back({m_nextIndex++, amount(m_random)});
    }
    if (m_pending.empty()) return std::nullopt;

    // What the game's mutation history sends: every pending mutation in index order, with the bank
    // and inventory back.
    using Change = QNServer::PartialOnlineData::Mutation;
    std::vector<Change> batch;
    // Index and amount were fixed when the mutation was made, so a resend repeats it and does not
    // make another.
    for (const auto& mutation : m_pending)
        batch.push_back({static_cast<int32_t>(mutation.index), static_cast<int32_t>(mutation.amount),
                         "transaction", "serverload", Change::ObjectType::BANK, CURRENCY});
    return QNServer::PartialOnlineData::PartialOnlineDataOptions(
        std::move(batch),
        std::vector<std::string>{QNServer::Bank::OBJECT_TYPE_NAME, QNServer::Inventory::OBJECT_TYPE_NAME});
}

// A confirmation covers every index up to the one given: with 3 to 6 pending, index 5 moves the
// coins of 3, 4 and 5 to the ledger and leaves 6. An older or repeated index is ignored, so no
// coins are added twice. Stopping at the first higher index relies on m_pending being in index
// order.
void LoadPlayer::Confirmed(int64_t index) {
    if (index <= m_confirmedIndex) return;
    m_confirmedIndex = index;
    while (!m_pending.empty() && m_pending.front().index <= index) {
        m_confirmedCoins += m_pending.front().amount;
        m_pending.erase(m_pending.begin());
    }
}

// Does not check m_inFlight, so call it only when Busy() is false.
void LoadPlayer::FetchBalance() {
    Send(
        [this](QNCore::ServerErrorCallback error, QNCore::ServerAnswerCallback finished) {
            return QNServer::Economy::GetBank(QNServer::BaseOptions(), std::nullopt, {},
                                              {std::move(error), std::move(finished), nullptr},
                                              m_server.get());
        },
        [this](const std::shared_ptr<ResponseObjectHandler>& answer) {
            auto bank = answer->GetHitFromIndex<QNServer::Bank>(0);
            // Without a bank in the answer, or after an error, m_balance stays as it was; if never
            // set, the final tally counts the player as unread.
            if (!bank || !bank->balances) return;
            auto found = bank->balances->find(CURRENCY);
            // A bank with no entry for the currency reads as 0, not as unread, so 40 confirmed
            // coins would then be reported as 40 lost.
            m_balance = found == bank->balances->end() ? 0 : found->second;
        });
}

}  // namespace serverload
