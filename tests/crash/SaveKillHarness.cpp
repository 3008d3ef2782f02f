/*
 * Kills a headless game at random moments and judges whether the progress it reported as saved is
 * still on disk. RunTrial starts the game again and again over one data directory and cuts the
 * runs before the last short, unless they finish first. After each of those it compares what
 * Inspect reads from the files with the save lines on the game's standard error. The progress
 * found becomes the promise for the next run, so the runs depend on their order. The last run must
 * end by itself, and an online trial then matches the back-end's events against the races printed
 * earlier.
 */
#include "crash/SaveKillHarness.h"

#include "analytics/AnalyticLocalStorage.h"
#include "boot/Bootstrap.h"
#include "core/json/JsonSerializer.h"
#include "core/savedata/BucketBase.h"
#include "core/savedata/SaveDataManager.h"
#include "market/MutationHistoryManager.h"
#include "platform/storage/Files.h"
#include "platform/storage/PreferenceStore.h"
#include "progression/ProjectSaveDataInterface.h"
#include "server/CacheSerializer.h"
#include "server/ServerCache.h"
#include "server/ServerObjectFactory.h"
#include "support/BackendProcess.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <thread>
#include <tuple>

namespace skid::testing::crash {

namespace {

using QNGameplay::SaveProgress;
using QNGameplay::SaveReport;
using Stream = ChildProcess::Stream;

constexpr const char* PREFERENCES_FILE = "preferences.db";
constexpr const char* CACHE_GENERATIONS[] = {"pelto_cache.dat.gz1", "pelto_cache.dat.gz2"};
constexpr const char* GAME_OVER = "zelvoro_game_over_stats";
// What the game logs when it finds saved data it cannot read: none may appear after a kill.
constexpr const char* UNREADABLE_SIGNS[] = {"unreadable", "cannot be read", "moved it to", "is refused"};
// Bounds both the run that MeasureRunLength times and the last run of a trial, so a game that
// hangs can't hold up the tests forever.
constexpr auto FINAL_RUN_TIMEOUT = std::chrono::seconds(120);

// Binary mode keeps the bytes as they are, which the packed cache needs. A file that can't be
// opened reads as an empty string, not as an error.
std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads the preference store through the game's own classes and gathers three things: faults, the
// progress, and the ledger changes still waiting for confirmation. A fault doesn't stop the
// inspection, so one pass can report several.
void InspectStore(const std::filesystem::path& data, DiskState& state) {
    const std::filesystem::path file = data / PREFERENCES_FILE;
    skid::PreferenceStore store(file);
    if (!store.IsOpen()) state.faults.push_back("the preference store does not open");
    if (std::filesystem::exists(skid::PreferenceStore::CorruptCopy(file, 1)))
        state.faults.push_back("the preference store was moved aside as unreadable");

    QNGameplay::ProjectSaveDataInterface project;
    QNCore::SaveData::SaveDataManager saveData(store);
    if (!saveData.Initialise(&project)) state.faults.push_back("the save data does not initialise");
    for (const auto& bucket : saveData.Buckets()) {
        const std::string key = bucket->GetBucketKey();
        const std::string entry = store.GetString(key);
        // An empty entry counts as a bucket not saved yet; only one with content has to decode.
        std::string problem;
        if (!entry.empty() && !QNCore::SaveData::BucketBase::Decode(entry, &problem))
            state.faults.push_back("bucket " + key + " does not decode: " + problem);
        // The backup key outlives the run that wrote it, so this also catches a bucket set aside
        // by a start whose current entry decodes well again.
        if (store.HasKey(QNCore::SaveData::BucketBase::BackupKey(key, 1)))
            state.faults.push_back("bucket " + key + " was set aside as unreadable");
    }
    state.progress = SaveProgress::Read(saveData);

    using Ledger = QNMarket::MutationHistoryManager;
    // The counter is the next index to hand out, so unconfirmed changes lie above the last
    // confirmed index and below the counter: confirmed 3 and counter 6 leave 4 and 5 to look at.
    // The defaults 1 and 0 give an empty range for a fresh store.
    const int32_t counter = std::max(store.GetInt(Ledger::MUTATION_INDEX, 1), 1);
    state.confirmedMutations = std::max(store.GetInt(Ledger::LAST_MUTATION_INDEX, 0), 0);
    for (int32_t index = state.confirmedMutations + 1; index < counter; ++index) {
        const std::string key = Ledger::TRANSACTION + std::to_string(index);
        // A gap is no fault here, because one look at the disk can't tell whether the change was
        // ever there. RunTrial finds vanished changes by comparing with the inspection before.
        if (!store.HasKey(key)) continue;
        const auto mutation = Ledger::Decode(store.GetString(key));
        if (!mutation || mutation->mutationIndex != index)
            state.faults.push_back("ledger change " + key + " does not decode");
        else
            state.pendingMutations.insert(index);
    }
}

// Unpacks and decodes each cache generation present. The record types must be registered with the
// factory before a payload is decoded into them. A generation that doesn't exist is passed over.
void InspectCache(const std::filesystem::path& data, DiskState& state) {
    QNServer::ServerObjectFactory factory;
    QNCore::Bootstrap::RegisterRecordTypes(factory);
    for (const char* generation : CACHE_GENERATIONS) {
        if (!std::filesystem::exists(data / generation)) continue;
        std::string error;
        auto payload = QNServer::CacheSerializer::Unpack(ReadWhole(data / generation), error);
        // Both steps report through the same string: when unpacking fails, decoding is skipped and
        // the unpacking error is the one recorded.
        if (payload) QNServer::CacheSerializer::DecodePayload(*payload, factory, error);
        if (!error.empty()) state.faults.push_back(std::string(generation) + " is not whole: " + error);
    }
    // A start that met a damaged generation moves it aside under this name.
    if (std::filesystem::exists(data / QNServer::ServerCache::DAMAGED_CACHE_FILE))
        state.faults.push_back("a start found a damaged cache file and moved it aside");
}

// The directory must exist, since the iterator throws otherwise. The pattern covers the whole
// name, so cached_analytics_12 is read as a page while cached_analytics_12.tmp would be ignored.
void InspectAnalyticsPages(const std::filesystem::path& data, DiskState& state) {
    static const std::regex pageName("^cached_analytics_[0-9]+$");
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(QNAnalytics::AnalyticLocalStorage::SET_ASIDE_SUFFIX))
            state.faults.push_back("a start found analytics page " + name + " unreadable");
        if (!std::regex_match(name, pageName)) continue;
        const auto records = QNCore::JsonSerializer::JsonDecode(ReadWhole(entry.path()));
        if (!records || !records->IsList())
            state.faults.push_back("analytics page " + name + " is not whole");
    }
}

ChildProcess::Options GameOptions(const TrialOptions& options, const std::filesystem::path& data,
                                  uint64_t seed, const std::string& server) {
    std::vector<std::string> arguments = {
        "--headless", "--races",    std::to_string(options.races), "--seed", std::to_string(seed),
        "--data-dir", data.string()};
    if (!server.empty()) {
        arguments.push_back("--server");
        arguments.push_back(server);
    }
    // LC_ALL and LC_MESSAGES outrank LANG, so they're removed for LANG=C to take effect. The log
    // is searched for fixed English phrases, which a translated message wouldn't contain.
    return ChildProcess::Options().Arguments(arguments).Set("LANG", "C").Unset("LC_ALL").Unset("LC_MESSAGES");
}

// Where the progress found after a kill stands against what the run promised.
enum class Verdict { KEPT, LOST, DOUBLED };

// Take a promise of level 3 with 50 coins and a save in flight of level 4 with 80. Finding either
// one is KEPT, as a kill may land before or after the write. Level 4 with 40 coins is LOST,
// because coins fell below the promise. Level 4 with 90 coins is DOUBLED: nothing is missing, yet
// no reported save explains it.
Verdict Judge(const SaveProgress& found, const SaveProgress& promised,
              const std::vector<SaveProgress>& inFlight) {
    if (found == promised || std::find(inFlight.begin(), inFlight.end(), found) != inFlight.end())
        return Verdict::KEPT;
    const bool carsKept =
        std::all_of(promised.cars.begin(), promised.cars.end(), [&](const std::string& car) {
            return std::find(found.cars.begin(), found.cars.end(), car) != found.cars.end();
        });
    if (found.level < promised.level || found.coins < promised.coins || !carsKept) return Verdict::LOST;
    return Verdict::DOUBLED;
}

// Online: every race a killed run printed reached the back-end, and no race's event is held twice
// (a race run again after a kill is a new event, with its own device time).
void CheckBackEndEvents(const BackendProcess& backend, const std::map<int, int>& printedByKilledRuns,
                        Figures& figures) {
    const auto players = backend.OperatorGet("/environments/live/players");
    if (!players) {
        figures.faults.push_back("the back-end does not list its players");
        return;
    }
    std::map<int, int> held;  // shown level -> game-over events
    std::set<std::string> seen;
    const QNCore::JsonValue ids = QNCore::JsonValue(*players)["players"];
    for (size_t i = 0; i < ids.Size(); ++i) {
        const auto events = backend.OperatorGet("/environments/live/players/" + ids[i].AsString() +
                                                "/analytics_events?limit=100000");
        if (!events) {
            figures.faults.push_back("the back-end does not list the events of " + ids[i].AsString());
            continue;
        }
        const QNCore::JsonValue list = QNCore::JsonValue(*events)["events"];
        if (!list.GetList()) continue;
        // Identities are compared across all players, so one event stored under two of them counts
        // as doubled too.
        for (const auto& event : *list.GetList()) {
            // The same event sent twice carries the same device time and parameters.
            const std::string identity = event["event_type"].AsString() + " " +
                                         std::to_string(event["device_time_ms"].AsInt64()) + " " +
                                         QNCore::JsonSerializer::JsonEncode(event["parameters"]).value_or("");
            if (event["event_type"].AsString() != GAME_OVER) continue;
            if (!seen.insert(identity).second) ++figures.doubled;
            // The event's level_number is one below the level the game prints, so 1 is added to
            // make the keys match those from RaceLevels.
            ++held[event["parameters"]["level_number"].AsInt() + 1];
        }
    }
    for (const auto& [level, count] : printedByKilledRuns) {
        figures.eventsPrinted += count;
        // The back-end also holds the last run's events, which aren't in the printed counts, so a
        // surplus is clamped to zero. Two printed and three held gives 0 missing; two printed and
        // one held gives 1. A level without events reads as 0 held.
        figures.eventsMissing += std::max(count - held[level], 0);
    }
}

}  // namespace

// Call this only when no game is running on the directory, or files may change between the three
// readings.
DiskState Inspect(const std::filesystem::path& dataDirectory) {
    DiskState state;
    InspectStore(dataDirectory, state);
    InspectCache(dataDirectory, state);
    InspectAnalyticsPages(dataDirectory, state);
    return state;
}

// Reduces a run's log to its last durable save and the writes begun after it. Lines that don't
// parse are skipped.
SaveLines ReadSaveLines(const std::string& standardError) {
    SaveLines lines;
    std::istringstream in(standardError);
    for (std::string line; std::getline(in, line);) {
        const bool durable = line.find(SaveReport::DURABLE) != std::string::npos;
        const bool writing = line.find(SaveReport::WRITING) != std::string::npos;
        if (!durable && !writing) continue;
        auto progress = SaveProgress::Parse(line);
        if (!progress) continue;
        if (durable) {
            lines.lastDurable = std::move(progress);
            // A durable report settles the writes before it, so they no longer count as possible
            // outcomes. Keeping them would let a fall back to an older save pass as KEPT.
            lines.writingAfterLastDurable.clear();
        } else {
            lines.writingAfterLastDurable.push_back(std::move(*progress));
        }
    }
    return lines;
}

// Returns the levels in printed order, repeats included, because each line stands for one race.
// The pattern demands a space after the digits, so a line for level 12 cut off by the kill after
// "level=1" isn't taken for level 1.
std::vector<int> RaceLevels(const std::string& standardOutput) {
    std::vector<int> levels;
    std::istringstream in(standardOutput);
    static const std::regex line("^race level=([0-9]+) ");
    for (std::string text; std::getline(in, text);)
        if (std::smatch m; std::regex_search(text, m, line)) levels.push_back(std::stoi(m[1]));
    return levels;
}

// Adds up trials field by field. A new figure has to be added here as well, or it's dropped from
// the totals.
Figures& Figures::operator+=(const Figures& other) {
    trials += other.trials;
    kills += other.kills;
    finishedEarly += other.finishedEarly;
    restarts += other.restarts;
    lost += other.lost;
    doubled += other.doubled;
    eventsPrinted += other.eventsPrinted;
    eventsMissing += other.eventsMissing;
    faults.insert(faults.end(), other.faults.begin(), other.faults.end());
    return *this;
}

std::string Figures::Text() const {
    std::ostringstream out;
    out << "trials " << trials << " kills " << kills << " finished-before-kill " << finishedEarly
        << " restarts " << restarts << " lost " << lost << " doubled " << doubled;
    // The event figures appear only when some were printed by a killed run and counted online; an
    // offline trial leaves them out.
    if (eventsPrinted > 0) out << " events-printed " << eventsPrinted << " events-missing " << eventsMissing;
    out << " faults " << faults.size();
    return out.str();
}

// Times one undisturbed run in a directory of its own, start-up included. If the back-end or the
// game doesn't start, or the run exceeds the time limit, the length already in the options is
// returned.
std::chrono::milliseconds MeasureRunLength(const TrialOptions& options) {
    TempDir dir;
    std::optional<BackendProcess> backend;
    if (options.online) {
        backend.emplace();
        if (!backend->Start()) return options.runLength;
    }
    const auto started = std::chrono::steady_clock::now();
    ChildProcess game(options.game, GameOptions(options, dir.Path() / "data", options.seed,
                                                backend ? backend->Url() : std::string()));
    if (!game.Started() || !game.Wait(FINAL_RUN_TIMEOUT)) return options.runLength;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
}

Figures RunTrial(const TrialOptions& options) {
    Figures figures;
    figures.trials = 1;
    TempDir dir;
    const std::filesystem::path data = dir.Path() / "data";
    std::optional<BackendProcess> backend;
    if (options.online) {
        backend.emplace();
        if (!backend->Start()) {
            figures.faults.push_back("the back-end does not start: " + backend->StartError());
            return figures;
        }
    }
    const std::string server = backend ? backend->Url() : std::string();
    std::mt19937_64 random(options.seed);
    // The kill falls evenly between the start and the expected end of a run, so early and late
    // saves are both hit. The upper bound is at least 1, which keeps the range valid for a zero or
    // negative length.
    std::uniform_int_distribution<int64_t> moment(0, std::max<int64_t>(options.runLength.count(), 1));

    SaveProgress promised;  // a fresh install's, until a run reports a durable save
    DiskState previous;
    std::map<int, int> printedByKilledRuns;
    const auto fault = [&](int run, const std::string& what) {
        figures.faults.push_back("seed " + std::to_string(options.seed) + " run " + std::to_string(run) +
                                 ": " + what);
    };
    // There is one more run than there are kills: 3 kills mean runs 0 to 3, with run 3 left to
    // finish. Each run gets its own seed, the trial's plus its number, so a trial can be repeated
    // with the same seeds.
    for (int run = 0; run <= options.kills; ++run) {
        if (run > 0) ++figures.restarts;
        const bool last = run == options.kills;
        ChildProcess game(options.game,
                          GameOptions(options, data, options.seed + static_cast<uint64_t>(run), server));
        if (!game.Started()) {
            fault(run, "the game does not start: " + game.StartError());
            return figures;
        }
        std::optional<ExitStatus> status;
        if (last) {
            status = game.Wait(FINAL_RUN_TIMEOUT);
            if (!status || *status != ExitStatus::Code(0))
                fault(run, "the last run did not end well: " + game.Output(Stream::Err).substr(0, 2000));
        } else {
            // No status means the time ran out with the game still going. The second wait after
            // the kill makes sure the process has ended before its files are inspected. A run that
            // ended first is inspected in the same way.
            status = game.Wait(std::chrono::milliseconds(moment(random)));
            if (status) {
                ++figures.finishedEarly;
            } else {
                game.Kill();
                status = game.Wait();
                ++figures.kills;
            }
        }
        const std::string& errors = game.Output(Stream::Err);
        // The last run's log is searched as well: it starts on what the final kill left behind.
        for (const char* sign : UNREADABLE_SIGNS)
            if (errors.find(sign) != std::string::npos)
                fault(run, std::string("the game logged \"") + sign + "\"");
        if (!last)
            for (int level : RaceLevels(game.Output(Stream::Out))) ++printedByKilledRuns[level];

        const SaveLines lines = ReadSaveLines(errors);
        // Without a durable line in this run, the promise stays at what the previous inspection
        // found.
        if (lines.lastDurable) promised = *lines.lastDurable;
        if (last) break;

        DiskState state = Inspect(data);
        for (const auto& problem : state.faults) fault(run, problem);
        switch (Judge(state.progress, promised, lines.writingAfterLastDurable)) {
            case Verdict::KEPT:
                break;
            case Verdict::LOST:
                ++figures.lost;
                fault(run, "lost: found " + state.progress.Text() + ", durable was " + promised.Text());
                break;
            case Verdict::DOUBLED:
                ++figures.doubled;
                fault(run, "ahead of every save: found " + state.progress.Text() + ", durable was " +
                               promised.Text());
                break;
        }
        // Every unconfirmed ledger change is still there, or the back-end has confirmed it.
        for (int32_t index : previous.pendingMutations)
            if (index > state.confirmedMutations && !state.pendingMutations.contains(index)) {
                // If 4 and 5 were pending and 4 is now confirmed, 5 must still be pending;
                // otherwise it counts as lost. Before the first inspection the set is empty, so
                // run 0 has nothing to compare.
                ++figures.lost;
                fault(run, "ledger change " + std::to_string(index) + " vanished unconfirmed");
            }
        // The next run starts from what is really on disk, which may be a save that was in flight.
        // Holding it to the old promise would report that save as DOUBLED, or count one loss again
        // after each kill.
        promised = state.progress;
        previous = std::move(state);
    }
    if (backend) CheckBackEndEvents(*backend, printedByKilledRuns, figures);
    return figures;
}

}  // namespace skid::testing::crash
