/*
 * Turns the player's progress into a line of text and back, and logs that line around each save.
 * The save manager's two events each pass their store to Read, whose result Text formats for the
 * log. Parse finds the same markers again in a whole log line, so a change to the format has to
 * suit both.
 */
#include "progression/SaveReport.h"

#include "platform/log/Log.h"
#include "platform/math/Saturating.h"
#include "platform/math/SaturatingInt.h"
#include "progression/SimpleBank.h"
#include "progression/UnlockManager.h"
#include "track/TrackManager.h"

#include <algorithm>
#include <charconv>

namespace QNGameplay {

namespace {
// The leading spaces of the later markers separate the fields, so the number before them ends
// cleanly.
constexpr std::string_view LEVEL = "level=";
constexpr std::string_view COINS = " coins=";
constexpr std::string_view CARS = " cars=";

// The whole text has to be the number: empty text, "12x" or a value too large for T gives none.
template <typename T>
std::optional<T> Number(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}
}  // namespace

// Car names must hold no comma, space or line break, since Parse splits or ends the list there.
std::string SaveProgress::Text() const {
    std::string text = std::string(LEVEL) + std::to_string(level);
    text += COINS;
    text += std::to_string(coins);
    text += CARS;
    for (size_t i = 0; i < cars.size(); ++i) text += (i ? "," : "") + cars[i];
    return text;
}

// For "level=3 coins=120 cars=car_01" the rest after "level=" has " coins=" at 1 and " cars=" at
// 11, so the coins text is 11 - 1 - 7 = 3 characters long, "120". A missing marker, a wrong order
// or a bad number gives none.
std::optional<SaveProgress> SaveProgress::Parse(std::string_view line) {
    const size_t levelAt = line.find(LEVEL);
    if (levelAt == std::string_view::npos) return std::nullopt;
    const std::string_view rest = line.substr(levelAt + LEVEL.size());
    const size_t coinsAt = rest.find(COINS);
    const size_t carsAt = rest.find(CARS);
    if (coinsAt == std::string_view::npos || carsAt == std::string_view::npos || carsAt < coinsAt)
        return std::nullopt;
    const auto level = Number<int32_t>(rest.substr(0, coinsAt));
    const auto coins = Number<int64_t>(rest.substr(coinsAt + COINS.size(), carsAt - coinsAt - COINS.size()));
    if (!level || !coins) return std::nullopt;
    SaveProgress progress{*level, *coins, {}};
    std::string_view cars = rest.substr(carsAt + CARS.size());
    // The list ends at the first space or line end, so later text in the line is ignored. An empty
    // list gives no cars, not one with an empty name.
    cars = cars.substr(0, cars.find_first_of(" \r\n"));
    while (!cars.empty()) {
        const size_t comma = cars.find(',');
        progress.cars.emplace_back(cars.substr(0, comma));
        cars = comma == std::string_view::npos ? std::string_view() : cars.substr(comma + 1);
    }
    return progress;
}

SaveProgress SaveProgress::Read(const QNCore::SaveData::SaveDataManager& saveData) {
    SaveProgress progress;
    const int32_t index = saveData.GetInt(TrackManager::TRACK_INDEX_KEY, {}, 0);
    // The saved index counts from 0 and the shown level from 1: index 2 reads as level 3.
    progress.level = skid::SaturatingAdd(index, 1);
    // A negative held reward counts as 0, so it cannot lower the balance, and the sum stops at the
    // limit instead of overflowing.
    progress.coins =
        skid::Saturating::Add(saveData.GetLong(SimpleBank::SIMPLE_BANK_MONEY_KEY, {}, 0),
                              std::max<int64_t>(saveData.GetLong(SimpleBank::HELD_REWARD_KEY, {}, 0), 0));
    progress.cars = saveData.GetList<std::string>(UnlockManager::UNLOCKED_ITEMS_KEY, {});
    return progress;
}

SaveReport::SaveReport() {
    using QNCore::SaveData::SaveDataManager;
    m_onWriting = SaveDataManager::SaveWriting.Subscribe([](const SaveDataManager& saveData) {
        skid::Log::Info("{}{}", WRITING, SaveProgress::Read(saveData).Text());
    });
    m_onDurable = SaveDataManager::SaveDurable.Subscribe([](const SaveDataManager& saveData) {
        skid::Log::Info("{}{}", DURABLE, SaveProgress::Read(saveData).Text());
    });
}

}  // namespace QNGameplay
