// marketctl: the framework's market from the command line, on a data directory of its own.
//
//   marketctl --data-dir D [--server URL] [--offline] CMD...
//
// Boots the start-up component in a scene with no game objects (--offline: the device has no
// network, and no back-end is reached), then runs the commands in order, one line per result:
//
//   balance CODE            "balance CODE N": the server's balance with the unconfirmed changes
//   deposit CODE N [TEXT]   "deposit CODE N recorded|refused" (spend: the same, taking N away)
//   spend CODE N [TEXT]
//   buy CLIENT_ID           "buy CLIENT_ID SUCCESS|CANNOT_AFFORD|ERROR|UNKNOWN"
//   pending                 "pending COUNT", then "mutation INDEX bank|base_inventory KEY AMOUNT" each
//   sync                    sends until nothing is pending (at most 10 s): "sync done" or "sync timed
//                           out COUNT" (exit status 1)
//   soak N SEED             N seeded deposits and spends the balance covers, "recorded INDEX AMOUNT"
//                           after each accepted one (once it is on disk)
//   player                  "player ID" (empty before the back-end made one)
//
// A bad command or number prints its error and exits with 2 before anything runs.
#include "boot/Bootstrap.h"
#include "boot/ServerConnection.h"
#include "core/umbrella/Umbrella.h"
#include "market/Currencies.h"
#include "market/MarketEvents.h"
#include "market/MarketManager.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "progression/ProjectSaveDataInterface.h"
#include "server/Product.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The desktop with its network switched off.
class OfflineDevice final : public skid::Device {
public:
    explicit OfflineDevice(std::string dataDirectory) : m_desktop(std::move(dataDirectory)) {}
    std::string LanguageCode() const override { return m_desktop.LanguageCode(); }
    std::string Region() const override { return m_desktop.Region(); }
    std::string AdvertisingId() const override { return m_desktop.AdvertisingId(); }
    AdvertisingIdentifier GetAdvertisingIdentifier() const override {
        return m_desktop.GetAdvertisingIdentifier();
    }
    std::string DeviceId() const override { return m_desktop.DeviceId(); }
    bool HasInternetReachability() const override { return false; }
    std::string AppVersion() const override { return m_desktop.AppVersion(); }
    std::string PackageId() const override { return m_desktop.PackageId(); }
    uint64_t MemoryBytes() const override { return m_desktop.MemoryBytes(); }
    bool OpenLink(const std::string&) override { return false; }

private:
    skid::DesktopDevice m_desktop;
};

struct Command {
    std::string name;
    std::vector<std::string> words;
    int64_t number = 0;
    uint64_t seed = 0;
};

const std::set<std::string> COMMANDS = {"balance", "deposit", "spend", "buy",
                                        "pending", "sync",    "soak",  "player"};

std::optional<int64_t> Number(const std::string& text, int64_t lowest, int64_t highest) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || value < lowest || value > highest) return std::nullopt;
    return value;
}

// The commands, or none with `problem` set.
std::optional<std::vector<Command>> ParseCommands(const std::vector<std::string>& words,
                                                  std::string& problem) {
    std::vector<Command> commands;
    for (size_t i = 0; i < words.size();) {
        Command command;
        command.name = words[i++];
        auto need = [&](size_t count) {
            if (i + count > words.size()) {
                problem = command.name + " needs " + std::to_string(count) + " argument(s)";
                return false;
            }
            command.words.assign(words.begin() + static_cast<std::ptrdiff_t>(i),
                                 words.begin() + static_cast<std::ptrdiff_t>(i + count));
            i += count;
            return true;
        };
        if (command.name == "balance" || command.name == "buy") {
            if (!need(1)) return std::nullopt;
        } else if (command.name == "deposit" || command.name == "spend") {
            if (!need(2)) return std::nullopt;
            auto amount = Number(command.words[1], 1, INT32_MAX);
            if (!amount) {
                problem = command.name + ": \"" + command.words[1] +
                          "\" is not a whole number from 1 to 2147483647";
                return std::nullopt;
            }
            command.number = command.name == "spend" ? -*amount : *amount;
            if (i < words.size() && !COMMANDS.count(words[i])) command.words.push_back(words[i++]);
        } else if (command.name == "soak") {
            if (!need(2)) return std::nullopt;
            auto count = Number(command.words[0], 0, 100'000'000);
            auto seed = Number(command.words[1], 0, INT64_MAX);
            if (!count || !seed) {
                problem = "soak: N and SEED must be whole numbers of 0 or more";
                return std::nullopt;
            }
            command.number = *count;
            command.seed = static_cast<uint64_t>(*seed);
        } else if (!COMMANDS.count(command.name)) {
            problem = "unknown command \"" + command.name + "\"";
            return std::nullopt;
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

class Session {
public:
    Session(skid::Engine& engine, QNMarket::MarketManager& market) : m_engine(engine), m_market(market) {}

    // Runs frames in real time until `done` or the time is up; true when done.
    bool TickUntil(const std::function<bool()>& done, double seconds) {
        const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(seconds));
        auto last = Clock::now();
        while (!done()) {
            if (Clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const auto now = Clock::now();
            m_engine.Tick(std::chrono::duration<double>(now - last).count());
            last = now;
        }
        return true;
    }

    int Run(const Command& command) {
        QNMarket::MutationHistoryManager& ledger = *m_market.GetMutationHistoryManager();
        if (command.name == "balance") {
            std::printf("balance %s %lld\n", command.words[0].c_str(),
                        static_cast<long long>(m_market.GetBalanceForCurrency(command.words[0])));
        } else if (command.name == "deposit" || command.name == "spend") {
            const std::string text = command.words.size() > 2 ? command.words[2] : std::string();
            const bool recorded = m_market.DoCurrencyTransaction(command.words[0], command.number, text);
            std::printf("%s %s %lld %s\n", command.name.c_str(), command.words[0].c_str(),
                        static_cast<long long>(command.number < 0 ? -command.number : command.number),
                        recorded ? "recorded" : "refused");
        } else if (command.name == "buy") {
            auto product = m_market.GetProductWithClientID(command.words[0]);
            const char* outcome = "UNKNOWN";
            if (product) {
                m_market.BuyProduct(product,
                                    [&](std::shared_ptr<QNServer::Product>, QNCore::PurchaseResult result) {
                                        switch (result) {
                                            case QNCore::PurchaseResult::SUCCESS:
                                                outcome = "SUCCESS";
                                                break;
                                            case QNCore::PurchaseResult::CANNOT_AFFORD:
                                                outcome = "CANNOT_AFFORD";
                                                break;
                                            case QNCore::PurchaseResult::ERROR:
                                                outcome = "ERROR";
                                                break;
                                            case QNCore::PurchaseResult::NONE:
                                                outcome = "NONE";
                                                break;
                                        }
                                    });
            }
            std::printf("buy %s %s\n", command.words[0].c_str(), outcome);
        } else if (command.name == "pending") {
            const auto pending = ledger.GetPendingMutations();
            std::printf("pending %zu\n", pending.size());
            for (const auto& mutation : pending)
                std::printf("mutation %d %s %s %d\n", mutation.mutationIndex,
                            mutation.objectType == QNMarket::MutationHistoryManager::ObjectType::BANK
                                ? "bank"
                                : "base_inventory",
                            mutation.objectKey.c_str(), mutation.amount);
        } else if (command.name == "sync") {
            const bool done = TickUntil(
                [&] {
                    if (!ledger.HasPending()) return true;
                    if (ledger.GetBatchesInFlight() == 0) ledger.RequestSendToServer(true);
                    return false;
                },
                10.0);
            if (!done) {
                std::printf("sync timed out %zu\n", ledger.GetPendingMutations().size());
                return 1;
            }
            std::printf("sync done\n");
        } else if (command.name == "soak") {
            Soak(command.number, command.seed);
        } else if (command.name == "player") {
            std::printf("player %s\n", QNCore::Umbrella::Instance().Server().GetPlayerID().c_str());
        }
        std::fflush(stdout);
        return 0;
    }

private:
    void Soak(int64_t count, uint64_t seed) {
        QNMarket::MutationHistoryManager& ledger = *m_market.GetMutationHistoryManager();
        std::mt19937_64 random(seed);
        for (int64_t i = 0; i < count; ++i) {
            const int64_t balance = m_market.GetBalanceForCurrency(QNMarket::Currencies::CURRENCY_COINS);
            int64_t amount = static_cast<int64_t>(random() % 100) + 1;
            if (random() % 2 == 0) amount = -std::min(amount, balance);
            if (amount == 0) continue;
            if (!m_market.DoCurrencyTransaction(QNMarket::Currencies::CURRENCY_COINS, amount, "soak"))
                continue;
            // The change is on disk now; it sits in the last record of its currency.
            int32_t index = 0;
            for (const auto& mutation : ledger.GetPendingMutations())
                if (mutation.objectType == QNMarket::MutationHistoryManager::ObjectType::BANK &&
                    mutation.objectKey == QNMarket::Currencies::CURRENCY_COINS)
                    index = std::max(index, mutation.mutationIndex);
            std::printf("recorded %d %lld\n", index, static_cast<long long>(amount));
            std::fflush(stdout);
            // A frame between changes, so batches go out and answers come back while it runs.
            m_engine.Tick(1.0 / 60.0);
        }
    }

    skid::Engine& m_engine;
    QNMarket::MarketManager& m_market;
};

int Usage(const std::string& problem) {
    std::fprintf(stderr, "marketctl: %s\nusage: marketctl --data-dir D [--server URL] [--offline] CMD...\n",
                 problem.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dataDirectory;
    std::string serverUrl;
    bool offline = false;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!words.empty()) {
            words.push_back(arg);
        } else if (arg == "--data-dir" && i + 1 < argc) {
            dataDirectory = argv[++i];
        } else if (arg == "--server" && i + 1 < argc) {
            serverUrl = argv[++i];
        } else if (arg == "--offline") {
            offline = true;
        } else if (arg.rfind("--", 0) == 0) {
            return Usage("unknown option \"" + arg + "\"");
        } else {
            words.push_back(arg);
        }
    }
    if (dataDirectory.empty()) return Usage("--data-dir is required");
    std::string problem;
    auto commands = ParseCommands(words, problem);
    if (!commands) return Usage(problem);

    QNCore::BootstrapConfig config;
    config.dataDirectory = dataDirectory;
    config.assetsDirectory = SKIDLINE_ASSETS_DIR;
    std::unique_ptr<skid::Device> device;
    if (offline) {
        device = std::make_unique<OfflineDevice>(dataDirectory.string());
    } else {
        device = std::make_unique<skid::DesktopDevice>(dataDirectory.string());
        if (!serverUrl.empty()) {
            config.server = QNCore::ServerConnection::ForLaunch(serverUrl, "", false, problem);
            if (!problem.empty()) return Usage(problem);
        }
    }
    config.device = device.get();
    QNGameplay::ProjectSaveDataInterface project;
    config.saveDataInterface = &project;

    int status = 0;
    {
        skid::Engine engine;
        skid::GameObject* boot = engine.GetScene().CreateGameObject("Bootstrap");
        auto* bootstrap = boot->AddComponent<QNCore::Bootstrap>(std::move(config));
        if (!bootstrap->GetStartFailure().empty()) {
            std::fprintf(stderr, "marketctl: %s\n", bootstrap->GetStartFailure().c_str());
            return 1;
        }
        QNMarket::MarketManager& market = *bootstrap->GetMarketManager();
        Session session(engine, market);
        if (!offline && !serverUrl.empty()) {
            // The player, its bank and the catalogue first, so balances and purchases read the server's;
            // and the answer to a batch of kept changes that start-up sent: a bank answered before it
            // already holds those changes, which count as pending until their batch's answer comes.
            bool bank = false, products = false;
            auto bankFetched = QNMarket::MarketEvents::BankFetched.Subscribe([&] { bank = true; });
            auto productsFetched =
                QNMarket::MarketEvents::ProductsFetched.Subscribe([&] { products = true; });
            const QNMarket::MutationHistoryManager& ledger = *market.GetMutationHistoryManager();
            if (!session.TickUntil([&] { return bank && products && ledger.GetBatchesInFlight() == 0; },
                                   10.0))
                std::fprintf(stderr, "marketctl: the back-end did not answer; going on with what is kept\n");
        }
        for (const Command& command : *commands) {
            status = session.Run(command);
            if (status != 0) break;
        }
        // Lets a batch already on its way come back, then quits as the game does.
        auto* ledger = market.GetMutationHistoryManager();
        if (!offline && !serverUrl.empty())
            session.TickUntil([&] { return ledger->GetBatchesInFlight() == 0; }, 2.0);
        bootstrap->OnApplicationQuit();
    }
    return status;
}
