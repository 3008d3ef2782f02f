#pragma once

#include "platform/scene/Object.h"
#include "track/TrackData.h"

#include <glm/vec3.hpp>

#include <string>
#include <vector>

namespace skid {
class GameObject;
}

namespace QNGameplay {
class TrackHazardBuilder;
class TrackSplineCreator;
}  // namespace QNGameplay

namespace QNTrackgen {

// The authoring half of the track builder: lays a new track out on the race spline, nodes shifted
// across by the engine's random source, and writes the layout and the hazards placed on it into a
// track record.
class TrackAuthoring {
public:
    static constexpr float DEFAULT_SIDEWAYS_SHIFT_METRES = 300.0f;

    // `nodeTemplate`: the registered template each new node of the spline is a copy of.
    TrackAuthoring(QNGameplay::TrackSplineCreator& creator, QNGameplay::TrackHazardBuilder& hazards,
                   std::string nodeTemplate);

    // The largest shift across per node, metres.
    void SetSidewaysShift(float metres) { m_sidewaysShift = metres; }
    // Instead of random shifts, each body node (from the one after the start line to the last one
    // before the finish) stands this far to one side, alternating; 0 for random shifts.
    void SetAlternatingBend(float metres) { m_alternatingBend = metres; }

    // A new layout of `trackLength` metres (the current length without an argument), with no
    // hazards on it.
    void GenerateTrack();
    void GenerateTrack(float trackLength);
    void PopulateTrackData(QNGameplay::TrackData& trackData) const;
    float StartLineTF() const;
    float FinishLineTF() const;

    const std::vector<skid::ObjectRef<skid::GameObject>>& GetTrackPoints() const { return m_trackPoints; }

private:
    // Node k of the layout at `position`: the existing one, else a new copy of the node template.
    void PlaceNode(size_t k, const glm::vec3& position);

    QNGameplay::TrackSplineCreator& m_creator;
    QNGameplay::TrackHazardBuilder& m_hazards;
    std::string m_nodeTemplate;
    std::vector<skid::ObjectRef<skid::GameObject>> m_trackPoints;
    float m_trackLength = 0.0f;
    float m_sidewaysShift = DEFAULT_SIDEWAYS_SHIFT_METRES;
    float m_alternatingBend = 0.0f;
    int m_nodeCounter = 0;
};

}  // namespace QNTrackgen
