#include "platform/analyticssdk/GameAnalyticsStandIn.h"

namespace skid {

void GameAnalyticsStandIn::Initialise() {
    // An empty callback is allowed: AnswerPending tests it before calling.
    BeginInitialisation({});
}

void GameAnalyticsStandIn::AddProgressionEvent(ProgressionStatus status, const std::string& progression1,
                                               const std::string& progression2,
                                               const std::string& progression3, std::optional<int> score) {
    // Accept has already written the refusal, so the event itself is dropped.
    if (!Accept("progression")) return;
    const char* statusText = status == ProgressionStatus::START      ? "start"
                             : status == ProgressionStatus::COMPLETE ? "complete"
                                                                     : "fail";
    SdkFields fields{{"status", std::string(statusText)},
                     {"progression1", progression1},
                     {"progression2", progression2},
                     {"progression3", progression3}};
    // Without a score the field is left out, which keeps "none" distinct from 0.
    if (score) fields.emplace_back("score", int64_t{*score});
    Journal().Write("progression", fields);
}

}  // namespace skid
