#pragma once

// For the back-end's own tests: a seed on disk and calls made the way the game's client makes them
// (payload fields, "request_data" text, its signature under the player's key).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "backend/BackendRequest.h"
#include "core/json/JsonSerializer.h"
#include "platform/codec/Digest.h"

namespace QNBackend::testing {

// Two environments apart: "live" gifts 100 coins and serves settings_live.json, "test" gifts 5 and
// serves settings_test.json; both know the item "car_blue".
inline std::filesystem::path WriteSeed(const std::filesystem::path& dir, const std::string& liveGate = "") {
    std::ofstream(dir / "settings_live.json") << R"({"gameID": "zelvoro", "updated_on": 5, "tag": "live"})";
    std::ofstream(dir / "settings_test.json") << R"({"gameID": "zelvoro", "updated_on": 5, "tag": "test"})";
    const std::string catalogue =
        R"("currencies": [{"code": "coin", "name": "Coin", "gifted_at_registration": GIFT}],
        "inventory_items": [{"code": "car_blue", "name": "Blue car"}])";
    auto withGift = [&](const std::string& gift) {
        std::string text = catalogue;
        text.replace(text.find("GIFT"), 4, gift);
        return text;
    };
    std::ofstream(dir / "seed.json") << R"({"environments": {"live": {"settings": "settings_live.json", )"
                                     << liveGate << R"("catalogue": {)" << withGift("100")
                                     << R"(}}, "test": {"settings": "settings_test.json", "catalogue": {)"
                                     << withGift("5") << "}}}}";
    return dir / "seed.json";
}

struct TestPlayer {
    std::string id;
    std::string key;
};

// One call as the client sends it. The uri names `uriPath` (normally the path called).
struct CallMaker {
    std::string base = "http://127.0.0.1:8080";
    std::string version = "1.1.1.673";
    std::string installId = "install-1";
    int64_t time = 1700000000000;

    std::string RequestData(const std::string& uriPath, const QNCore::JsonTable& args) const {
        return QNCore::JsonSerializer::JsonEncode(
                   QNCore::JsonTable{{"args", args}, {"time", time}, {"uri", base + uriPath}})
            .value();
    }

    // The payload; signed with player.key when it has one.
    QNCore::JsonTable Payload(const std::string& uriPath, const QNCore::JsonTable& args,
                              const TestPlayer& player, const std::string& requestData = "") const {
        const std::string data = requestData.empty() ? RequestData(uriPath, args) : requestData;
        QNCore::JsonTable payload{{"install_id", installId},      {"game_id", "zelvoro"},
                                  {"game_edition_id", "android"}, {"game_edition_version", version},
                                  {"auth_resource_variant", ""},  {"utc_offset", int64_t{0}},
                                  {"request_data", data}};
        if (!player.key.empty())
            payload.Set("request_data_hash", skid::Digest::HmacSha256Base64(player.key, data));
        if (!player.id.empty()) payload.Set("auth_player_id", player.id);
        return payload;
    }

    BackendRequest Make(const std::string& method, const std::string& path, const QNCore::JsonTable& args,
                        const TestPlayer& player) const {
        return FromPayload(method, path, Payload(path, args, player), player.id);
    }

    static BackendRequest FromPayload(const std::string& method, const std::string& path,
                                      const QNCore::JsonTable& payload, const std::string& queryPlayer) {
        std::string error;
        if (method == "GET") {
            std::vector<std::pair<std::string, std::string>> params;
            for (const auto& [name, value] : payload)
                params.emplace_back(name, value.IsString()
                                              ? *value.GetString()
                                              : QNCore::JsonSerializer::JsonEncode(value).value());
            return *BackendRequest::FromQuery(method, path, path, params, &error);
        }
        std::vector<std::pair<std::string, std::string>> query;
        if (!queryPlayer.empty()) query.emplace_back("auth_player_id", queryPlayer);
        return *BackendRequest::FromBody(method, path, path,
                                         QNCore::JsonSerializer::JsonEncode(payload).value(), query, &error);
    }
};

// The inner answer of an envelope body, or null when it is not one.
inline QNCore::JsonValue Inner(const std::string& body) {
    auto outer = QNCore::JsonSerializer::JsonDecode(body);
    if (!outer || !(*outer)["response"].IsString()) return {};
    return QNCore::JsonSerializer::JsonDecode(*(*outer)["response"].GetString())
        .value_or(QNCore::JsonValue());
}

// A bank or inventory mutation as the client's batch carries it.
inline QNCore::JsonValue Mutation(int64_t index, int64_t amount, const std::string& code = "coin",
                                  const std::string& objectType = "bank") {
    QNCore::JsonTable parameters{{"type", "transaction"}, {"amount", amount}, {"description", "test"}};
    parameters.Set(objectType == "bank" ? "currency_code" : "item_code", code);
    return QNCore::JsonTable{
        {"mutation_index", index}, {"object_type", objectType}, {"parameters", parameters}};
}

}  // namespace QNBackend::testing
