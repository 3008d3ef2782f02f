#include "server/ServerCache.h"

#include "platform/storage/Files.h"
#include "server/ServerObjectFactory.h"
#include "support/ChildProcess.h"
#include "support/ServerHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <regex>
#include <thread>

namespace QNServer {
namespace {

using skid::testing::ChildProcess;
using testing::TestThing;

constexpr int DEFAULT_TRIALS = 20;
constexpr int OBJECTS_PER_WRITE = 40;
constexpr int MAX_KILL_DELAY_US = 40'000;
// Each trial's writes are numbered from its own base, so a file left by an earlier trial is told
// from one of this trial.
constexpr int64_t TRIAL_BASE = 1'000'000;

// How many trials: the long form sets SKIDLINE_CACHE_KILL_TRIALS.
int Trials() {
    const char* value = std::getenv("SKIDLINE_CACHE_KILL_TRIALS");
    const int trials = value ? std::atoi(value) : 0;
    return trials > 0 ? trials : DEFAULT_TRIALS;
}

struct CacheOnDisk {
    explicit CacheOnDisk(const std::filesystem::path& directory)
        : files(directory / "assets", directory / "data"), cache(factory, time) {
        factory.RegisterType<TestThing>("thing");
        ServerCache::Storage storage;
        storage.files = &files;
        cache.SetStorage(std::move(storage));
    }
    ServerObjectFactory factory;
    ServerTime time;
    skid::Files files;
    ServerCache cache;
};

// Writes caches whose every object names the write's number, one after another, and reports each
// write once it returned.
int WriteForever(const std::filesystem::path& directory, int64_t base) {
    CacheOnDisk disk(directory);
    for (int64_t write = base + 1;; ++write) {
        for (int i = 0; i < OBJECTS_PER_WRITE; ++i) {
            auto thing = std::make_shared<TestThing>();
            thing->objectID = "t" + std::to_string(i);
            thing->objectType = "thing";
            thing->updatedOn = write;
            thing->colour = std::to_string(write);
            thing->SetWriteToDisk();
            disk.cache.SetObject(thing->objectID, thing);
        }
        if (!disk.cache.WriteOutSerializeCache(false)) return 1;
        std::cout << "done " << write << std::endl;
    }
}

// The write every object of the loaded cache names; -1 for a mix, 0 for an empty cache.
int64_t LoadedWrite(const std::filesystem::path& directory) {
    CacheOnDisk disk(directory);
    disk.cache.LoadCache();
    if (disk.cache.GetNumObjects() == 0) return 0;
    if (disk.cache.GetNumObjects() != OBJECTS_PER_WRITE) return -1;
    std::string seen;
    for (int i = 0; i < OBJECTS_PER_WRITE; ++i) {
        auto item = disk.cache.GetObject("t" + std::to_string(i));
        auto thing = item ? std::dynamic_pointer_cast<TestThing>(item->objectData) : nullptr;
        if (!thing || (!seen.empty() && thing->colour != seen)) return -1;
        seen = thing->colour;
    }
    return std::stoll(seen);
}

int64_t LastReported(const std::string& output) {
    int64_t last = 0;
    static const std::regex DONE("done ([0-9]+)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), DONE); it != std::sregex_iterator();
         ++it)
        last = std::stoll((*it)[1]);
    return last;
}

// A kill at any moment of a write leaves the last completed write or the one in flight (when it
// got as far as the rename), never a mix of two, a torn file or nothing.
TEST(ServerCacheKill, EveryReloadAfterAKillIsAWholeWrite) {
    skid::testing::TempDir directory;
    std::mt19937 random(20'261'226);
    const int trials = Trials();
    for (int trial = 1; trial <= trials; ++trial) {
        const int64_t base = trial * TRIAL_BASE;
        ChildProcess writer = ChildProcess::Fork([&] { return WriteForever(directory.Path(), base); });
        ASSERT_TRUE(writer.WaitForLine(ChildProcess::Stream::Out, "done " + std::to_string(base + 1)))
            << writer.Output(ChildProcess::Stream::Err);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, MAX_KILL_DELAY_US)(random)));
        writer.Kill();
        ASSERT_TRUE(writer.Wait());
        const int64_t reported = LastReported(writer.Output(ChildProcess::Stream::Out));
        ASSERT_GT(reported, base);

        const int64_t loaded = LoadedWrite(directory.Path());
        EXPECT_TRUE(loaded == reported || loaded == reported + 1)
            << "trial " << trial << ": reported " << reported << ", loaded " << loaded;
    }
}

}  // namespace
}  // namespace QNServer
