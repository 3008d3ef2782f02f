#pragma once

namespace QNGameplay {

// The screen that shows a finished race's results; the race controller opens it and tells it the
// player's place.
class IRaceResultsView {
public:
    virtual ~IRaceResultsView() = default;

    // `position`: the player's finishing place, 1 for first.
    virtual void Config(int position) = 0;
};

}  // namespace QNGameplay
