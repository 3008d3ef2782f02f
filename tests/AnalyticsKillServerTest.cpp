// A fresh install races with the back-end down and is killed at a seeded moment; the next start,
// with the back-end up, creates the player and delivers every race's event exactly once.

#include "core/json/JsonSerializer.h"
#include "core/json/JsonValue.h"
#include "support/BackendProcess.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using skid::testing::BackendProcess;
using skid::testing::ChildProcess;

constexpr const char* GAME_OVER = "zelvoro_game_over_stats";

skid::testing::ChildProcess::Options Game(const std::filesystem::path& data, const std::string& server,
                                          int races) {
    return ChildProcess::Options().Arguments({"--headless", "--races", std::to_string(races), "--seed", "7",
                                              "--data-dir", data.string(), "--server", server});
}

// The shown levels of the race lines printed ("race level=N ...").
std::vector<int> RaceLevels(const std::string& out) {
    std::vector<int> levels;
    std::istringstream in(out);
    static const std::regex line("^race level=([0-9]+) ");
    for (std::string text; std::getline(in, text);)
        if (std::smatch m; std::regex_search(text, m, line)) levels.push_back(std::stoi(m[1]));
    return levels;
}

std::vector<std::string> Pages(const std::filesystem::path& data) {
    std::vector<std::string> pages;
    for (const auto& entry : std::filesystem::directory_iterator(data))
        if (entry.path().filename().string().starts_with("cached_analytics_"))
            pages.push_back(entry.path().filename().string());
    return pages;
}

TEST(AnalyticsKill, RacesRecordedBeforeAKillReachTheBackEndOnceThePlayerExists) {
    skid::testing::TempDir dir;
    const auto data = dir.Path() / "data";
    BackendProcess backend;
    ASSERT_TRUE(backend.Start()) << backend.StartError();
    const int port = backend.Port();
    backend.Kill();  // down, with its port kept for the second run

    std::mt19937 seeded(20261226);
    const auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(seeded));
    std::vector<int> printed;
    {
        ChildProcess first(std::filesystem::path(SKIDLINE_GAME_PROGRAM), Game(data, backend.Url(), 2));
        ASSERT_TRUE(first.Started()) << first.StartError();
        ASSERT_TRUE(first.WaitForLine(ChildProcess::Stream::Out, "^race ", std::chrono::seconds(60)));
        std::this_thread::sleep_for(delay);
        first.Kill();
        first.Wait();
        printed = RaceLevels(first.Output(ChildProcess::Stream::Out));
    }
    ASSERT_FALSE(printed.empty());

    ASSERT_TRUE(backend.Start(port)) << backend.StartError();
    const int64_t secondStartMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count();
    ChildProcess second(std::filesystem::path(SKIDLINE_GAME_PROGRAM), Game(data, backend.Url(), 1));
    ASSERT_TRUE(second.Started()) << second.StartError();
    const auto created =
        second.WaitForLine(ChildProcess::Stream::Err, "player created", std::chrono::seconds(60));
    ASSERT_TRUE(created) << second.Output(ChildProcess::Stream::Err);
    ASSERT_TRUE(second.Wait(std::chrono::seconds(90)));

    const auto players = backend.OperatorGet("/environments/live/players");
    ASSERT_TRUE(players);
    const QNCore::JsonValue ids = QNCore::JsonValue(*players)["players"];
    ASSERT_EQ(ids.Size(), 1u);
    const auto events = backend.OperatorGet("/environments/live/players/" + ids[size_t{0}].AsString() +
                                            "/analytics_events?limit=1000");
    ASSERT_TRUE(events);
    std::map<int, int> gameOvers;  // level as the game shows it -> events held
    const QNCore::JsonValue held(*events);
    for (const auto& event : *held["events"].GetList())
        if (event["event_type"].AsString() == GAME_OVER)
            ++gameOvers[event["parameters"]["level_number"].AsInt() + 1];
    for (int level : printed) EXPECT_EQ(gameOvers[level], 1) << "the race of level " << level;
    for (const auto& [level, count] : gameOvers) EXPECT_EQ(count, 1) << "level " << level << " held twice";
    // The second run's own last batch is closed at its quit and may still be on its way when the
    // process ends (it goes at the next start); nothing of the killed run may be left.
    for (const auto& page : Pages(data)) {
        std::ifstream in(data / page);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto records = QNCore::JsonSerializer::JsonDecode(text);
        ASSERT_TRUE(records && records->IsList()) << page;
        for (const auto& record : *records->GetList())
            EXPECT_GE(record["device_time_ms"].AsInt64(), secondStartMs)
                << page << " holds an event of the killed run";
    }
}

}  // namespace
