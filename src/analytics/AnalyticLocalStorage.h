#pragma once

#include "core/json/JsonValue.h"
#include "core/services/Services.h"
#include "platform/events/Event.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace skid {
class Files;
class PreferenceStore;
}  // namespace skid

namespace QNAnalytics {

// The back-end batches on disk, so nothing recorded is lost to a kill or to a player that does not
// exist yet. Pages are files "cached_analytics_<n>" in the data directory, each one JSON array of
// event records. The batch being filled is the open page (number m_numPages), rewritten at every
// event; closing it makes it a page. A page is deleted when the back-end has taken it, not when it
// is handed to the queue, and pages go to the queue only while a player id exists.
class AnalyticLocalStorage {
public:
    static constexpr const char* PREFS_KEY = "num_analytics_pages";
    static constexpr const char* SAVE_FILE = "cached_analytics_";
    static constexpr const char* SET_ASIDE_SUFFIX = ".unreadable";
    static constexpr size_t MAX_PAGE_BYTES = size_t{1} << 20;
    static constexpr size_t MAX_PAGES = 1000;

    struct Services {
        skid::PreferenceStore* preferences = nullptr;  // none: the count lives in memory only
        const skid::Files* files = nullptr;            // none: nothing is kept on disk
        QNCore::IServer* server = nullptr;             // none: Umbrella's
    };

    explicit AnalyticLocalStorage(Services services);
    ~AnalyticLocalStorage();
    AnalyticLocalStorage(const AnalyticLocalStorage&) = delete;
    AnalyticLocalStorage& operator=(const AnalyticLocalStorage&) = delete;

    // Reads the count, makes an open page left by a kill a page, and subscribes to settings updates
    // (every update sends the pages, while a player id exists).
    void Init();
    // Ends the settings subscription: a storage replaced by another sends nothing more.
    void Close();

    // The open page now holds exactly these records (written through the kernel, no sync).
    void WriteOpenPage(const QNCore::JsonList& eventQueue);
    // The open page becomes a page (synced), and the next number is the open one.
    void SaveEvents(const QNCore::JsonList& eventQueue);
    void SetPlayerAvailable(bool available) { m_playerAvailable = available; }
    // Hands every page not already on its way to the queue (nothing without a player id).
    void GotUserID();

    int32_t GetNumPages() const { return m_numPages; }
    static std::string PageName(int32_t number);
    // The page numbers on disk, in order.
    std::vector<int32_t> PagesOnDisk() const;

private:
    struct InFlight {
        std::set<int32_t> pages;
    };
    void StoreCount();
    void KeepAtMostMaxPages();
    std::optional<QNCore::JsonList> ReadPage(int32_t number);
    void SendPage(int32_t number, QNCore::JsonList events);

    Services m_services;
    int32_t m_numPages = 0;
    bool m_playerAvailable = false;
    std::shared_ptr<InFlight> m_inFlight = std::make_shared<InFlight>();
    skid::Connection m_settingsUpdated;
};

}  // namespace QNAnalytics
