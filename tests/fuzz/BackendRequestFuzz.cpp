// What the back-end reads from a connection: a call's JSON body or its query parameters, taken in
// by the request parser and then by the service (the "request_data" text inside, the path, the
// call's arguments), and the fault script an operator loads. The first byte chooses the form:
//   0: a POST or PUT body, 1: GET parameters ("name=value" lines), 2: a fault script,
//   3: the arguments of a call signed by a player just created, as the game's client sends it.
// The second byte (forms 0, 1 and 3) chooses the call. Each call runs on a fresh store. Nothing may
// crash; a refused request says why; an accepted body is an object within the depth limit; every
// answer is an envelope the client can read; a script that loads can be matched and described.
#include "backend/BackendRequest.h"
#include "backend/BackendSeed.h"
#include "backend/BackendService.h"
#include "backend/BackendTesting.h"
#include "backend/FaultScript.h"
#include "backend/SqliteBackendStore.h"
#include "core/json/JsonSerializer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using QNBackend::BackendRequest;
using QNBackend::FaultScript;
using QNCore::JsonTable;
using QNCore::JsonValue;
using Params = std::vector<std::pair<std::string, std::string>>;

constexpr int64_t NOW = 1700000000000;

struct Call {
    const char* method;
    const char* path;
};
constexpr Call CALLS[] = {
    {"POST", "/live/users"},
    {"GET", "/live/users/PLAYER"},
    {"PUT", "/live/users/PLAYER"},
    {"PUT", "/live/gdpr/consent"},
    {"POST", "/live/partial-online-data"},
    {"POST", "/live/analytics_events"},
    {"GET", "/live/bank"},
    {"GET", "/live/inventory"},
    {"GET", "/test/currencies"},
    {"GET", "/test/products"},
    {"GET", "/test/inventory-items"},
    {"GET", "/test/games-settings"},
    {"POST", "/nowhere/users"},
    {"GET", "/live"},
    {"POST", "/live/users/PLAYER/x/y/z"},
};

// A scratch directory of this process for the seed and the store.
const fs::path& Scratch() {
    static const fs::path dir = [] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path made = base / ("skidline-backend-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return dir;
}

const QNBackend::BackendSeed& Seed() {
    static const QNBackend::BackendSeed seed = [] {
        std::string error;
        auto loaded = QNBackend::BackendSeed::Load(QNBackend::testing::WriteSeed(Scratch()), &error);
        if (!loaded) __builtin_trap();
        return std::move(*loaded);
    }();
    return seed;
}

// A service over an empty store.
struct Service {
    Service() {
        const fs::path file = Scratch() / "backend.sqlite";
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + suffix);
        store = QNBackend::SqliteBackendStore::Open(file);
        if (!store) __builtin_trap();
        service = std::make_unique<QNBackend::BackendService>(Seed(), *store, [] { return NOW; });
    }
    // Every answer is an envelope: an outer message, or a "response" text holding an object.
    JsonValue Handle(const BackendRequest& request) {
        QNBackend::RequestRecord record;
        const QNBackend::BackendAnswer answer = service->Handle(request, record);
        const auto outer = QNCore::JsonSerializer::JsonDecode(answer.Body(NOW));
        if (!outer || !outer->IsTable()) __builtin_trap();
        if (answer.IsOuter()) return {};
        const JsonValue inner = QNBackend::testing::Inner(answer.Body(NOW));
        if (!inner.IsTable()) __builtin_trap();
        return inner;
    }
    std::unique_ptr<QNBackend::SqliteBackendStore> store;
    std::unique_ptr<QNBackend::BackendService> service;
};

// "name=value" lines; a line without '=' is a name with an empty value.
Params SplitParams(std::string_view text) {
    Params params;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            params.emplace_back(std::string(line), std::string());
        } else {
            params.emplace_back(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return params;
}

size_t Depth(const JsonValue& value) {
    size_t deepest = 0;
    if (const auto* list = value.GetList()) {
        for (const auto& item : *list) deepest = std::max(deepest, Depth(item));
        return deepest + 1;
    }
    if (const auto* table = value.GetTable()) {
        for (size_t i = 0; i < table->Size(); ++i) deepest = std::max(deepest, Depth(table->ValueAt(i)));
        return deepest + 1;
    }
    return 0;
}

void CheckAndHandle(const std::optional<BackendRequest>& request, const std::string& error) {
    if (!request) {
        if (error.empty()) __builtin_trap();
        return;
    }
    if (Depth(JsonValue(request->payload)) > BackendRequest::MAX_JSON_DEPTH) __builtin_trap();
    Service().Handle(*request);
}

std::string PathFor(const Call& call, const std::string& player) {
    std::string path = call.path;
    const size_t at = path.find("PLAYER");
    if (at != std::string::npos) path.replace(at, 6, player.empty() ? "p1" : player);
    return path;
}

void SignedCall(const Call& call, std::string_view argsText) {
    auto args = QNCore::JsonSerializer::JsonDecode(argsText);
    if (!args || !args->IsTable()) return;
    Service service;
    QNBackend::testing::CallMaker calls;
    const JsonValue created = service.Handle(calls.Make("POST", "/live/users", {}, {}));
    const JsonValue& resources = created["resources"];
    const QNBackend::testing::TestPlayer player{resources["order"][size_t{0}].AsString(),
                                                resources["creation_key"].AsString()};
    if (player.id.empty() || player.key.empty()) __builtin_trap();
    ++calls.time;
    const std::string path = PathFor(call, player.id);
    service.Handle(calls.Make(call.method, path, *args->GetTable(), player));
    // The same call again, as a client that never heard the answer sends it.
    service.Handle(calls.Make(call.method, path, *args->GetTable(), player));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const Call& call = CALLS[data[1] % (sizeof(CALLS) / sizeof(CALLS[0]))];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string path = PathFor(call, "");
    std::string error;
    switch (data[0] % 4) {
        case 0: {
            const std::string method = call.method == std::string_view("GET") ? "POST" : call.method;
            const auto request =
                BackendRequest::FromBody(method, path, path, rest, {{"auth_player_id", "p1"}}, &error);
            CheckAndHandle(request, error);
            return 0;
        }
        case 1: {
            const auto request = BackendRequest::FromQuery("GET", path, path, SplitParams(rest), &error);
            CheckAndHandle(request, error);
            return 0;
        }
        case 2: {
            const std::string text(rest);
            const auto rules = FaultScript::Parse(text, &error);
            if (!rules) {
                if (error.empty()) __builtin_trap();
                return 0;
            }
            FaultScript script;
            if (!script.Replace(text, &error)) __builtin_trap();
            for (int i = 0; i < 3; ++i) {
                script.Match("test", "POST", "/test/players", "p1");
                script.Match("live", "GET", "/live/partial-online-data", "");
            }
            const auto described = QNCore::JsonSerializer::JsonDecode(script.Describe());
            if (!described || !(*described)["rules"].IsList() ||
                (*described)["rules"].GetList()->size() != rules->size())
                __builtin_trap();
            return 0;
        }
        default:
            SignedCall(call, rest);
            return 0;
    }
}
