#pragma once

#include "progression/SaveReport.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace skid::testing::crash {

// What the harness found on a data directory after a kill, read the way the next start reads it.
struct DiskState {
    std::vector<std::string> faults;  // each thing found broken, in a line
    QNGameplay::SaveProgress progress;
    std::set<int32_t> pendingMutations;  // the ledger's unconfirmed change indices
    int32_t confirmedMutations = 0;      // the ledger's highest index the back-end confirmed
};

// Reads `dataDirectory` as the game's next start would: the preference store opens without being
// moved aside, every bucket decodes, every cache generation and every analytics page is whole, and
// every unconfirmed ledger change decodes.
DiskState Inspect(const std::filesystem::path& dataDirectory);

// The lines a run of the game printed about its saves, in order.
struct SaveLines {
    std::optional<QNGameplay::SaveProgress> lastDurable;
    std::vector<QNGameplay::SaveProgress> writingAfterLastDurable;
};
SaveLines ReadSaveLines(const std::string& standardError);

// The levels of the race lines printed ("race level=N ...").
std::vector<int> RaceLevels(const std::string& standardOutput);

// One trial's settings.
struct TrialOptions {
    std::filesystem::path game;  // the skidline program
    uint64_t seed = 1;
    int races = 2;                              // per run
    int kills = 2;                              // killed runs before the last, whole one
    std::chrono::milliseconds runLength{1000};  // a whole run's length, for the uniform kill moment
    bool online = false;                        // a back-end of its own, and --server
};

// The figures of one trial, or of many added up.
struct Figures {
    int trials = 0;
    int kills = 0;          // runs ended by SIGKILL
    int finishedEarly = 0;  // runs that ended before their kill moment came
    int restarts = 0;       // runs started on a directory an earlier run used
    int lost = 0;           // inspections that found progress behind the last durable save
    int doubled = 0;        // progress ahead of every save the game made, or a back-end event held twice
    int eventsPrinted = 0;  // online: races printed by killed runs
    int eventsMissing = 0;  // online: of those, races the back-end never received
    std::vector<std::string> faults;  // everything else found wrong, one line each

    Figures& operator+=(const Figures& other);
    // "trials 20 kills 38 ... lost 0 doubled 0 faults 0"
    std::string Text() const;
};

// Runs one trial on a fresh data directory: `kills` runs each killed at a seeded moment uniform
// over `runLength`, each followed by an inspection, then one run to its end.
Figures RunTrial(const TrialOptions& options);

// How long a whole run of the form takes here (on a fresh data directory).
std::chrono::milliseconds MeasureRunLength(const TrialOptions& options);

}  // namespace skid::testing::crash
