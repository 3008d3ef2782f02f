#pragma once

#include "platform/scene/Component.h"
#include "track/TrackData.h"

namespace skid {
class Transform;
}

namespace QNGameplay {

// A jump ramp: a take-off point carrying the ramp and a landing point. For now it only stands
// where its track record puts it; carrying cars through the air comes with the car.
class Jump : public skid::Component {
public:
    // The two ends; set by the template.
    void SetEnds(skid::Transform* start, skid::Transform* end);
    skid::Transform* GetStart() const { return m_start; }
    skid::Transform* GetEnd() const { return m_end; }

    // Puts the take-off and landing points at the record's ends, the ramp facing the landing.
    void Configure(const TrackData::JumpData& record);

private:
    skid::Transform* m_start = nullptr;
    skid::Transform* m_end = nullptr;
};

}  // namespace QNGameplay
