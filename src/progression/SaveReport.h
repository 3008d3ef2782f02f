#pragma once

#include "core/savedata/SaveDataManager.h"
#include "platform/events/Event.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QNGameplay {

// What the player would lose to a lost save: the level as the game shows it, the coins (the
// balance plus a race reward held for the next start) and the cars owned.
struct SaveProgress {
    int32_t level = 1;
    int64_t coins = 0;
    std::vector<std::string> cars;

    bool operator==(const SaveProgress&) const = default;
    // "level=3 coins=120 cars=car_01,car_02"
    std::string Text() const;
    // The progress in a line that Text() wrote (anywhere in it), or none.
    static std::optional<SaveProgress> Parse(std::string_view line);
    // The progress held by a save-data store.
    static SaveProgress Read(const QNCore::SaveData::SaveDataManager& saveData);
};

// One log line as each save goes to the disk ("save writing ...") and one when it reached it
// ("save durable ..."), with the progress it holds, so whoever watches the log (a crash test, a
// player's bug report) knows what a kill can no longer take away. Lives as long as the session.
class SaveReport {
public:
    static constexpr const char* WRITING = "save writing ";
    static constexpr const char* DURABLE = "save durable ";

    SaveReport();

private:
    skid::Connection m_onWriting;
    skid::Connection m_onDurable;
};

}  // namespace QNGameplay
