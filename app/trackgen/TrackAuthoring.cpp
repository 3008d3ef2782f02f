/*
 * Lays track nodes out along the z axis and writes the result into a TrackData record.
 * GenerateTrack clears the hazards, takes over the control points already on the spline, moves or
 * adds nodes through PlaceNode, drops the surplus and has the surfaces rebuilt. PopulateTrackData
 * then reads the nodes and the hazards under the obstacle parent, with the start and finish lines
 * given as shares of the node count. The entries of m_trackPoints can turn null, so each use of a
 * node checks Get() first.
 */
#include "TrackAuthoring.h"

#include "hazards/EnemySpawner.h"
#include "hazards/Jump.h"
#include "hazards/Obstacle.h"
#include "hazards/TrackHazardBuilder.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/spline/Spline.h"
#include "track/TrackSplineCreator.h"

#include <fmt/format.h>

#include <algorithm>

namespace QNTrackgen {

using QNGameplay::TrackData;
using QNGameplay::TrackSplineCreator;

// The creator and the hazard builder are kept by reference and must outlive this object.
TrackAuthoring::TrackAuthoring(TrackSplineCreator& creator, QNGameplay::TrackHazardBuilder& hazards,
                               std::string nodeTemplate)
    : m_creator(creator), m_hazards(hazards), m_nodeTemplate(std::move(nodeTemplate)) {}

// A slot whose node is gone is refilled in place. `k` may be at most the current size: a larger
// one would still be appended at the end and land in the wrong slot. GenerateTrack keeps to this
// by raising k one at a time.
void TrackAuthoring::PlaceNode(size_t k, const glm::vec3& position) {
    skid::GameObject* node = k < m_trackPoints.size() ? m_trackPoints[k].Get() : nullptr;
    if (!node) {
        skid::Scene& scene = m_creator.GetScene();
        skid::Spline* spline = m_creator.GetTrackSpline();
        node = scene.Instantiate(m_nodeTemplate, &spline->GetTransform());
        // Without a usable template a bare object takes its place, so there is still a node to
        // name and position.
        if (!node) node = scene.CreateGameObject("", &spline->GetTransform());
        // The counter is not reset between layouts, so nodes added later do not repeat the names
        // this object gave out before.
        node->SetName(fmt::format("CP{:04}", m_nodeCounter++));
        if (k < m_trackPoints.size())
            m_trackPoints[k] = node;
        else
            m_trackPoints.emplace_back(node);
    }
    node->GetTransform().SetLocalPosition(position);
}

void TrackAuthoring::GenerateTrack() {
    GenerateTrack(m_trackLength);
}

void TrackAuthoring::GenerateTrack(float trackLength) {
    skid::Spline* spline = m_creator.GetTrackSpline();
    if (!spline) {
        skid::Log::Error("track builder: no race spline to lay a track out on");
        return;
    }
    m_hazards.ClearHazards();
    m_creator.SetTrackWidth();
    m_trackLength = trackLength;
    // Read afresh from the spline, so nodes that something else put there are reused too.
    m_trackPoints.clear();
    for (skid::Transform* point : spline->FindControlPoints())
        m_trackPoints.emplace_back(&point->GetGameObject());

    // A track shorter than one segment still gets one, rather than a division by zero.
    const int n = std::max(1, static_cast<int>(trackLength / TrackSplineCreator::METRES_PER_SEGMENT));
    // The step is stretched so that n equal segments fill the length exactly: 1000 m in 8 segments
    // gives 125 m each.
    const float step = trackLength / static_cast<float>(n);
    skid::Scene& scene = m_creator.GetScene();
    skid::Random& random = m_creator.GetEngine().GetRandom();
    float x = 0.0f;
    size_t k = 0;
    // `i` counts segments from the start line and gives z, while `k` counts slots from 0. With two
    // nodes before the line and n = 8, i runs from -2 to 7 and k from 0 to 9.
    for (int i = -TrackSplineCreator::NUMBER_OF_NODES_BEFORE_START_LINE; i < n; ++i, ++k) {
        // Odd nodes go to -bend and even ones to +bend. The nodes up to the start line keep x = 0,
        // and those after the loop keep the side of the last body node.
        if (m_alternatingBend > 0.0f && i >= 1) x = (i % 2 == 1 ? -1.0f : 1.0f) * m_alternatingBend;
        PlaceNode(k, {x, 0.0f, step * static_cast<float>(i)});
        // The shift comes after the node is placed, so it moves the next one: the first, at k = 2,
        // shows at node 3. With n = 8 the last is at k = 6, so node 7 and those after it stand in
        // line. The cast to int matters for n = 1, where n - 2 is negative and no shift may
        // happen.
        if (m_alternatingBend <= 0.0f && k >= 2 && static_cast<int>(k) <= n - 2)
            x += random.Range(-m_sidewaysShift, m_sidewaysShift);
    }
    // Starts at the last body node and steps before placing, so for 1000 m it goes from 875 to
    // 1000, and the first node placed here stands at the full track length.
    float z = step * static_cast<float>(n - 1);
    for (int after = 0; after < m_creator.GetNumberOfNodesAfterFinishLine(); ++after, ++k) {
        z += step;
        PlaceNode(k, {x, 0.0f, z});
    }
    // The surplus nodes are destroyed while the list still refers to them; cutting the list first
    // would lose track of them.
    for (size_t extra = k; extra < m_trackPoints.size(); ++extra)
        if (skid::GameObject* node = m_trackPoints[extra].Get()) scene.Destroy(node);
    m_trackPoints.resize(std::min(k, m_trackPoints.size()));

    // The nodes were moved through their transforms, so the spline is brought up to date before
    // the surfaces are rebuilt.
    spline->SetDirty();
    spline->Refresh();
    m_creator.RebuildSurfaces();
}

void TrackAuthoring::PopulateTrackData(TrackData& trackData) const {
    trackData.startTF = StartLineTF();
    trackData.finishTF = FinishLineTF();
    trackData.width = m_creator.GetTrackWidth();
    trackData.length = m_trackLength;
    trackData.controlPoints.clear();
    for (const auto& node : m_trackPoints)
        if (const skid::GameObject* point = node.Get())
            trackData.controlPoints.push_back(point->GetTransform().GetLocalPosition());
    trackData.jumps.clear();
    trackData.obstacles.clear();
    trackData.enemySpawners.clear();
    const skid::Transform* parent = m_hazards.GetObstacleParent();
    // The hazard lists are already empty at this point, so without a parent the record is still a
    // complete track with no hazards.
    if (!parent) return;
    for (const skid::Transform* child : parent->Children()) {
        const skid::GameObject& object = child->GetGameObject();
        // A hazard whose removal has been requested can still be among the children; without this
        // check a fresh layout could record hazards of the one before.
        if (object.IsDestroyRequested()) continue;
        // The component checks do not exclude one another, so an object with two of them goes into
        // both lists. A jump that lacks either end is left out.
        if (const auto* jump = object.GetComponent<QNGameplay::Jump>();
            jump && jump->GetStart() && jump->GetEnd())
            trackData.jumps.push_back({jump->GetStart()->GetPosition(), jump->GetEnd()->GetPosition()});
        if (const auto* obstacle = object.GetComponent<QNGameplay::Obstacle>())
            trackData.obstacles.push_back({child->GetPosition(), obstacle->GetType()});
        if (object.GetComponent<QNGameplay::EnemySpawner>())
            trackData.enemySpawners.push_back({child->GetPosition()});
    }
}

// A share of the nodes, not of the distance: 2 of 13 nodes gives about 0.154. Without nodes it is
// 0.
float TrackAuthoring::StartLineTF() const {
    const size_t count = m_trackPoints.size();
    return count == 0 ? 0.0f
                      : static_cast<float>(TrackSplineCreator::NUMBER_OF_NODES_BEFORE_START_LINE) /
                            static_cast<float>(count);
}

// With 13 nodes, 3 of them after the finish, this is 10 / 13, about 0.769. Without nodes it is 1,
// which also avoids dividing by zero.
float TrackAuthoring::FinishLineTF() const {
    const int count = static_cast<int>(m_trackPoints.size());
    if (count == 0) return 1.0f;
    return static_cast<float>(count - m_creator.GetNumberOfNodesAfterFinishLine()) /
           static_cast<float>(count);
}

}  // namespace QNTrackgen
