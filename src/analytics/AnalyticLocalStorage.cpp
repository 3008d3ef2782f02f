/*
 * Stores event batches as numbered JSON files and passes them on to the back-end. Init() chooses
 * an open number above every page on disk, WriteOpenPage() rewrites that file, and SaveEvents()
 * closes it and moves the number on. GotUserID() walks the closed pages in ascending order and
 * gives each readable one to SendPage(), whose callbacks delete the file or leave it for a later
 * round. The set of pages in flight is shared with those callbacks and keeps a page from being
 * queued twice.
 */
#include "analytics/AnalyticLocalStorage.h"

#include "analytics/ServerAnalytics.h"
#include "core/json/JsonSerializer.h"
#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "platform/storage/PreferenceStore.h"
#include "settings/GameSettingsEvents.h"

#include <algorithm>
#include <charconv>

namespace QNAnalytics {

namespace {
// Accepts the prefix followed by one to nine digits and nothing else, so
// "cached_analytics_7.unreadable" is not taken for a page. Nine digits reach 999999999 at most,
// which fits an int32_t, so from_chars cannot overflow and its result needs no check.
std::optional<int32_t> PageNumber(std::string_view name) {
    const std::string_view prefix = AnalyticLocalStorage::SAVE_FILE;
    if (!name.starts_with(prefix)) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    int32_t number = 0;
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return number;
}

// An empty list passes too; GotUserID() deletes such a page instead of sending it.
bool IsListOfRecords(const QNCore::JsonValue& value) {
    const auto* list = value.GetList();
    return list && std::all_of(list->begin(), list->end(), [](const auto& item) { return item.IsTable(); });
}

// A server's own error answer carries its resources; a transport failure or a refusal before
// sending carries none, and the page waits for the next try.
bool IsServerErrorAnswer(const QNCore::JsonTable& error) {
    return error.Contains("resources");
}
}  // namespace

AnalyticLocalStorage::AnalyticLocalStorage(Services services) : m_services(services) {}

AnalyticLocalStorage::~AnalyticLocalStorage() = default;

std::string AnalyticLocalStorage::PageName(int32_t number) {
    return SAVE_FILE + std::to_string(number);
}

std::vector<int32_t> AnalyticLocalStorage::PagesOnDisk() const {
    std::vector<int32_t> numbers;
    if (!m_services.files) return numbers;
    for (const auto& name : m_services.files->ListData(SAVE_FILE))
        if (auto number = PageNumber(name)) numbers.push_back(*number);
    // Sorted as numbers, since by name page 10 would come before page 2. Init() relies on the last
    // being the highest, and KeepAtMostMaxPages() on the first being the oldest.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void AnalyticLocalStorage::Init() {
    const int32_t stored = m_services.preferences ? m_services.preferences->GetInt(PREFS_KEY, 0) : 0;
    m_numPages = std::max(stored, 0);
    // A page beyond the count (the count not yet committed, or an open page left by a kill) is kept:
    // the next open page comes after every page on disk.
    const auto pages = PagesOnDisk();
    // With a stored count of 1 and pages 0 and 3 on disk, the open number becomes 4. With pages 0
    // and 1, page 1 is the unfinished one and the open number becomes 2.
    if (!pages.empty() && pages.back() >= m_numPages) {
        if (pages.back() == m_numPages) skid::Log::Info("analytics: an unfinished page was found and kept");
        m_numPages = pages.back() + 1;
    }
    if (m_numPages != stored) StoreCount();
    m_settingsUpdated =
        QNSettings::GameSettingsEvents::GameSettingsUpdated.Subscribe([this] { GotUserID(); });
}

void AnalyticLocalStorage::Close() {
    m_settingsUpdated.Disconnect();
}

void AnalyticLocalStorage::StoreCount() {
    if (!m_services.preferences) return;
    m_services.preferences->SetInt(PREFS_KEY, m_numPages);
    // A warning is enough: a count that lags behind the files is put right by the next Init().
    if (!m_services.preferences->Flush()) skid::Log::Warn("analytics: the page count did not reach the disk");
}

void AnalyticLocalStorage::WriteOpenPage(const QNCore::JsonList& eventQueue) {
    if (!m_services.files) return;
    const auto text = QNCore::JsonSerializer::JsonEncode(QNCore::JsonValue(eventQueue));
    // Rewritten at every event: a failing disk is said once, by the files, not at each event.
    if (!text || !m_services.files->WriteData(PageName(m_numPages), *text, skid::Files::Durability::KERNEL))
        skid::Log::Debug("analytics: the open page could not be written");
}

void AnalyticLocalStorage::SaveEvents(const QNCore::JsonList& eventQueue) {
    if (eventQueue.empty()) return;
    if (!m_services.files) return;
    const auto text = QNCore::JsonSerializer::JsonEncode(QNCore::JsonValue(eventQueue));
    if (!text) {
        skid::Log::Error("analytics: a batch of {} events cannot be written as JSON", eventQueue.size());
        return;
    }
    // Written before the count moves. A kill between the two leaves a page numbered like the
    // stored count, which Init() finds and keeps. If the write fails, the number stays and the
    // next batch uses it again.
    if (!m_services.files->WriteData(PageName(m_numPages), *text)) {
        skid::Log::Error("analytics: page {} could not be written", m_numPages);
        return;
    }
    ++m_numPages;
    StoreCount();
    KeepAtMostMaxPages();
}

void AnalyticLocalStorage::KeepAtMostMaxPages() {
    auto pages = PagesOnDisk();
    // The open page does not count: it is not a page yet.
    std::erase(pages, m_numPages);
    // The list is not shortened; i counts the pages dropped from its low end. With 1001 pages,
    // 1001 - 0 is over 1000 and the first goes, then 1001 - 1 is not and the loop ends. The
    // subtraction cannot wrap, as i grows only while more than MAX_PAGES remain.
    for (size_t i = 0; pages.size() - i > MAX_PAGES; ++i) {
        skid::Log::Warn("analytics: more than {} pages kept; page {} is dropped", MAX_PAGES, pages[i]);
        m_services.files->DeleteData(PageName(pages[i]));
    }
}

std::optional<QNCore::JsonList> AnalyticLocalStorage::ReadPage(int32_t number) {
    const std::string name = PageName(number);
    auto text = m_services.files->ReadData(name, MAX_PAGE_BYTES);
    std::optional<QNCore::JsonValue> decoded;
    if (text) decoded = QNCore::JsonSerializer::JsonDecode(*text);
    if (!decoded || !IsListOfRecords(*decoded)) {
        // A page that is simply gone is no error; only one that exists but cannot be used is
        // renamed. The new name no longer parses as a page, so it is not read again at each round.
        if (!m_services.files->DataExists(name)) return std::nullopt;
        skid::Log::Error("analytics: page {} is not a list of events (or is over {} bytes); set aside",
                         number, MAX_PAGE_BYTES);
        m_services.files->RenameData(name, name + SET_ASIDE_SUFFIX);
        return std::nullopt;
    }
    return *decoded->GetList();
}

void AnalyticLocalStorage::GotUserID() {
    if (!m_playerAvailable || !m_services.files) return;
    for (int32_t number : PagesOnDisk()) {
        // The open page is still being filled, and a page in flight has a request whose answer
        // will settle it.
        if (number >= m_numPages || m_inFlight->pages.contains(number)) continue;
        auto events = ReadPage(number);
        if (!events) continue;
        if (events->empty()) {
            m_services.files->DeleteData(PageName(number));
            continue;
        }
        SendPage(number, std::move(*events));
    }
    // Pages in flight stay on disk until they are taken, so an empty directory means that no
    // number is in use and counting can restart at 0.
    if (PagesOnDisk().empty() && m_numPages != 0) {
        m_numPages = 0;
        StoreCount();
    }
}

void AnalyticLocalStorage::SendPage(int32_t number, QNCore::JsonList events) {
    // Marked before Send(), so that a callback running inside that call finds the mark to remove.
    m_inFlight->pages.insert(number);
    const skid::Files* files = m_services.files;
    // Weak, because an answer may come after this storage is gone; settle() then does nothing. The
    // file is still deleted through the raw files pointer, so the Files object must outlive the
    // queued requests.
    std::weak_ptr<InFlight> inFlight = m_inFlight;
    auto settle = [inFlight, number] {
        if (auto pages = inFlight.lock()) pages->pages.erase(number);
    };
    auto taken = [files, number, settle](const auto&) {
        files->DeleteData(PageName(number));
        settle();
    };
    auto failed = [files, number, settle](const QNCore::JsonTable& error) {
        if (IsServerErrorAnswer(error)) {
            const QNCore::JsonValue* code = error.Find("code");
            skid::Log::Error("analytics: the back-end refused page {} (code {}); it is dropped", number,
                             code ? code->AsInt64() : 0);
            files->DeleteData(PageName(number));
        }
        settle();
    };
    const std::string key = ServerAnalytics::Send(ServerAnalytics::AnalyticsOptions(std::move(events), false),
                                                  failed, taken, m_services.server);
    // No key is treated as nothing queued. The mark is removed here, so the page can be tried
    // again at the next GotUserID().
    if (key.empty()) settle();
}

}  // namespace QNAnalytics
