#include "serverload/LoadPlayer.h"

#include "server/BaseOptions.h"
#include "server/PlayersRequest.h"
#include "server/Request.h"
#include "server/ResponseObjectHandler.h"
#include "server/ServerObjectFactory.h"
#include "server/ServerObjectFields.h"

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

void MutationHistoryRecord::AddMappings(QNServer::ServerObjectMappings& mappings) {
    ServerObjectDocument::AddMappings(mappings);
    mappings.AddMapping("current_mutation_index", &MutationHistoryRecord::currentMutationIndex);
}
const QNServer::ServerObjectMappings& MutationHistoryRecord::GetMappings() const {
    return QNServer::ServerObjectMappings::For<MutationHistoryRecord>();
}

void BankRecord::AddMappings(QNServer::ServerObjectMappings& mappings) {
    ServerObjectDocument::AddMappings(mappings);
    mappings.AddMapping("balances", &BankRecord::balances);
}
const QNServer::ServerObjectMappings& BankRecord::GetMappings() const {
    return QNServer::ServerObjectMappings::For<BankRecord>();
}

void RegisterLoadRecords(QNServer::ServerObjectFactory& factory) {
    factory.RegisterType<QNServer::ServerObjectDocument>("player");
    factory.RegisterType<QNServer::ServerObjectDocument>("game");
    factory.RegisterType<MutationHistoryRecord>("mutation_history_data");
    factory.RegisterType<BankRecord>("bank");
}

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
            return m_server->AddRequest(std::move(request), GROUP, std::move(error), std::move(finished),
                                        nullptr, 0, 0.0f);
        },
        std::move(done));
}

void LoadPlayer::Send(const Sender& send, Done done) {
    m_inFlight = true;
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
            ++m_figures.errors[code ? code->AsInt(-1) : -1];
            m_nextSend = LoadFigures::Clock::now() + RETRY_DELAY;
        },
        [this, record, done = std::move(done)](const std::shared_ptr<ResponseObjectHandler>& answer) {
            record();
            ++m_figures.answers;
            done(answer);
        });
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
            if (auto batch = NextBatch()) {
                Queue(std::move(batch), [this](const std::shared_ptr<ResponseObjectHandler>& answer) {
                    // A success without the history record confirms nothing: resent.
                    if (auto history = answer->GetHitFromIndex<MutationHistoryRecord>(0))
                        Confirmed(history->currentMutationIndex);
                });
            }
            return;
    }
}

std::shared_ptr<Request> LoadPlayer::NextBatch() {
    if (m_making && m_pending.size() < static_cast<size_t>(MAX_BATCH)) {
        std::uniform_int_distribution<int> count(1, 4);
        std::uniform_int_distribution<int> amount(1, 100);
        for (int i = count(m_random); i > 0 && m_pending.size() < static_cast<size_t>(MAX_BATCH); --i)
            m_pending.push_back({m_nextIndex++, amount(m_random)});
    }
    if (m_pending.empty()) return nullptr;

    // The shape the game's mutation history sends: one queue entry per mutation, in index order.
    auto request = std::make_shared<Request>();
    request->method = Request::POST;
    request->endpoint = "partial-online-data";
    auto& args = request->requestData.args;
    QNServer::BaseOptions().UpdateArgs(args);
    JsonList queue;
    for (const auto& mutation : m_pending)
        queue.emplace_back(JsonTable{{"mutation_index", mutation.index},
                                     {"object_type", "bank"},
                                     {"parameters", JsonTable{{"type", "transaction"},
                                                              {"amount", mutation.amount},
                                                              {"description", "serverload"},
                                                              {"currency_code", CURRENCY}}}});
    args.Set("queue", std::move(queue));
    args.Set("returned_object_types", JsonList{JsonValue("bank"), JsonValue("base_inventory")});
    return request;
}

void LoadPlayer::Confirmed(int64_t index) {
    if (index <= m_confirmedIndex) return;
    m_confirmedIndex = index;
    while (!m_pending.empty() && m_pending.front().index <= index) {
        m_confirmedCoins += m_pending.front().amount;
        m_pending.erase(m_pending.begin());
    }
}

void LoadPlayer::FetchBalance() {
    auto request = std::make_shared<Request>();
    request->endpoint = "bank";
    QNServer::BaseOptions().UpdateArgs(request->requestData.args);
    Queue(std::move(request), [this](const std::shared_ptr<ResponseObjectHandler>& answer) {
        auto bank = answer->GetHitFromIndex<BankRecord>(0);
        if (!bank || !bank->balances) return;
        auto found = bank->balances->find(CURRENCY);
        m_balance = found == bank->balances->end() ? 0 : found->second;
    });
}

}  // namespace serverload
