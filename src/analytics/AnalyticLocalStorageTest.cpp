/*
 * Runs the storage over a real temporary directory and a recording server, mostly by laying out
 * files as an earlier run would have left them and then calling Start(). The checks look at what
 * survives: the numbers on disk, the stored count and the events handed to the server. Settings
 * events are process-wide, so they are cleared between storages and after each test, or an earlier
 * storage's subscription could act in a later one.
 */
#include "analytics/AnalyticLocalStorage.h"

#include "analytics/ServerAnalytics.h"
#include "platform/storage/Files.h"
#include "platform/storage/PreferenceStore.h"
#include "settings/GameSettingsEvents.h"
#include "support/RecordingServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace QNAnalytics {
namespace {

using QNCore::JsonList;
using QNCore::JsonTable;

JsonList Batch(std::initializer_list<const char*> names) {
    JsonList events;
    for (const char* name : names) events.emplace_back(JsonTable{{"event_type", name}});
    return events;
}

// A storage started over a data directory that a previous run (or a kill) left behind.
class AnalyticLocalStorageTest : public ::testing::Test {
protected:
    AnalyticLocalStorageTest()
        : m_files(m_dir.Path(), m_dir.Path()), m_preferences(m_dir.Path() / "prefs.db") {}
    void TearDown() override { QNSettings::GameSettingsEvents::ClearAll(); }

    std::unique_ptr<AnalyticLocalStorage> Start() {
        auto storage = std::make_unique<AnalyticLocalStorage>(
            AnalyticLocalStorage::Services{&m_preferences, &m_files, &m_server});
        storage->Init();
        storage->SetPlayerAvailable(true);
        return storage;
    }
    // Flattens the requests in the order they were recorded, so one comparison covers both the
    // order of the pages and the order of events within them.
    std::vector<std::string> SentNames() {
        std::vector<std::string> names;
        for (auto& queued : m_server.Requests())
            for (const auto& event :
                 *queued.request->requestData.args.Find(ServerAnalytics::EVENTS)->GetList())
                names.push_back(event["event_type"].AsString());
        return names;
    }

    // Declared first because the files and the preferences are built from its path, and members
    // are initialised in declaration order.
    skid::testing::TempDir m_dir;
    skid::Files m_files;
    skid::PreferenceStore m_preferences;
    QNServer::RecordingServer m_server;
};

TEST_F(AnalyticLocalStorageTest, AnOpenPageLeftByAKillBecomesAPageAndIsSent) {
    {
        auto killed = Start();
        killed->SaveEvents(Batch({"closed"}));
        // The closed batch is page 0 with a stored count of 1, so this one goes to page 1. The
        // restart finds page 1 equal to the count and opens page 2.
        killed->WriteOpenPage(Batch({"open_1", "open_2"}));
        // The process dies here: no flush, no close.
    }
    QNSettings::GameSettingsEvents::ClearAll();
    auto storage = Start();
    EXPECT_EQ(storage->GetNumPages(), 2) << "the next open page comes after the recovered one";
    storage->GotUserID();
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"closed", "open_1", "open_2"}));
}

TEST_F(AnalyticLocalStorageTest, PagesBeyondTheCountAreKeptAndNeverOverwritten) {
    ASSERT_TRUE(m_files.WriteData(AnalyticLocalStorage::PageName(0), R"([{"event_type":"zero"}])"));
    ASSERT_TRUE(m_files.WriteData(AnalyticLocalStorage::PageName(3), R"([{"event_type":"three"}])"));
    m_preferences.SetInt(AnalyticLocalStorage::PREFS_KEY, 1);  // the count lagging behind the files
    auto storage = Start();
    storage->SetPlayerAvailable(false);
    storage->SaveEvents(Batch({"new"}));
    // Page 3 is the highest on disk, so Init() opens page 4; the new batch fills it and the count
    // becomes 5.
    EXPECT_EQ(m_preferences.GetInt(AnalyticLocalStorage::PREFS_KEY), 5);
    storage->SetPlayerAvailable(true);
    storage->GotUserID();
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"zero", "three", "new"}));
}

TEST_F(AnalyticLocalStorageTest, APageThatIsNotAListOfEventsIsSetAsideAndNeverSent) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {{"not json", "[{\"event_type\":"},
                 {"an object", R"({"event_type":"x"})"},
                 {"a list of numbers", "[1,2]"},
                 {"over a megabyte", "[" + std::string(AnalyticLocalStorage::MAX_PAGE_BYTES, ' ') + "]"}};
    // The last case is well-formed JSON of 1048578 bytes, two over the limit, so only its size can
    // refuse it. Setting page 0 aside empties the directory of pages and resets the count to 0,
    // which lets the next case begin with page 0 again.
    for (const auto& c : cases) {
        ASSERT_TRUE(m_files.WriteData(AnalyticLocalStorage::PageName(0), c.text));
        auto storage = Start();
        storage->GotUserID();
        EXPECT_TRUE(m_server.Requests().empty()) << c.name;
        EXPECT_FALSE(m_files.DataExists(AnalyticLocalStorage::PageName(0))) << c.name;
        EXPECT_TRUE(
            m_files.DataExists(AnalyticLocalStorage::PageName(0) + AnalyticLocalStorage::SET_ASIDE_SUFFIX))
            << c.name;
        storage.reset();
        QNSettings::GameSettingsEvents::ClearAll();
    }
}

TEST_F(AnalyticLocalStorageTest, BeyondAThousandPagesTheOldestGoes) {
    // Pages 0 to 999 already fill the limit. They are written without a sync, as a thousand syncs
    // would slow the test for nothing.
    for (size_t i = 0; i < AnalyticLocalStorage::MAX_PAGES; ++i)
        ASSERT_TRUE(m_files.WriteData(AnalyticLocalStorage::PageName(static_cast<int32_t>(i)), "[]",
                                      skid::Files::Durability::KERNEL));
    auto storage = Start();
    storage->SetPlayerAvailable(false);
    // The first batch becomes page 1000 and pushes out page 0, the second becomes page 1001 and
    // pushes out page 1, which leaves 2 as the lowest.
    for (int i = 0; i < 2; ++i) storage->SaveEvents(Batch({"e"}));
    const auto pages = storage->PagesOnDisk();
    ASSERT_EQ(pages.size(), AnalyticLocalStorage::MAX_PAGES);
    EXPECT_EQ(pages.front(), 2);
}

}  // namespace
}  // namespace QNAnalytics
