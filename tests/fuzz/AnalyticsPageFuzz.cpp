// An analytics page is a file of the data directory that a kill, a full disk or another program can
// leave in any state. The storage reads the open page a killed run left and every closed one when a
// player exists. The input is the page's bytes. Reading may never crash; a page that is a list of
// event records goes to the back-end whole, an empty one is deleted, anything else is set aside
// under its own name (never read as events, never deleted).
#include "analytics/AnalyticLocalStorage.h"
#include "analytics/ServerAnalytics.h"
#include "core/json/JsonSerializer.h"
#include "platform/storage/Files.h"
#include "settings/GameSettingsEvents.h"
#include "support/RecordingServer.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using QNAnalytics::AnalyticLocalStorage;

const fs::path& Scratch() {
    static const fs::path dir = [] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path made = base / ("skidline-analytics-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(made);
        fs::permissions(made, fs::perms::owner_all);
        return made;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const auto& entry : fs::directory_iterator(Scratch())) fs::remove_all(entry.path());
    const std::string page = AnalyticLocalStorage::PageName(0);
    std::ofstream(Scratch() / page, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    const skid::Files files(Scratch(), Scratch());
    QNServer::RecordingServer server;
    server.playerId = "p1";
    {
        AnalyticLocalStorage storage({nullptr, &files, &server});
        // The page is the open page a killed run left: it becomes a page to send.
        storage.Init();
        storage.SetPlayerAvailable(true);
        storage.GotUserID();
        storage.Close();
    }
    QNSettings::GameSettingsEvents::ClearAll();

    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto decoded = QNCore::JsonSerializer::JsonDecode(text);
    const bool onDisk = fs::exists(Scratch() / page);
    const bool setAside = fs::exists(Scratch() / (page + AnalyticLocalStorage::SET_ASIDE_SUFFIX));
    if (server.Requests().size() > 1) __builtin_trap();
    if (server.Requests().size() == 1) {
        // Sent whole, and kept until the back-end takes it.
        const auto& request = *server.Requests().front().request;
        const QNCore::JsonValue* events = request.requestData.args.Find(QNAnalytics::ServerAnalytics::EVENTS);
        if (!decoded || !events || !events->IsList() || *events != *decoded || !onDisk || setAside)
            __builtin_trap();
    } else if (onDisk) {
        __builtin_trap();  // neither sent, deleted nor set aside
    } else if (!setAside) {
        // Deleted: only an empty list of events may go so.
        if (!decoded || !decoded->IsList() || !decoded->GetList()->empty()) __builtin_trap();
    } else if (decoded && decoded->IsList() && decoded->GetList()->empty()) {
        __builtin_trap();  // an empty page set aside
    }
    return 0;
}
