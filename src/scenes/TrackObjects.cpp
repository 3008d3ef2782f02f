/*
 * Assembles the parts of a race track in the scene and connects them to the classes that shape
 * them once a track is loaded. One spline is shared by four extruded surfaces, the road, the
 * embankment and the two walls, which go through the same helper and differ in cross-section and
 * colour. Their extruders are gathered in one list for the track creator, which also receives the
 * spline, the hazard builder, the back barrier and the wall objects. Parts are made before the
 * objects that take pointers to them.
 */
#include "scenes/TrackObjects.h"

#include "gameplay/Tags.h"
#include "hazards/ObstacleManager.h"
#include "hazards/TrackHazardBuilder.h"
#include "platform/engine/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"
#include "race/GameController.h"
#include "scenes/EnemyTemplates.h"
#include "scenes/TrackMeshes.h"
#include "scenes/TrackTemplates.h"
#include "track/TrackManager.h"
#include "track/TrackSplineCreator.h"

namespace QNScenes {
namespace {

using QNGameplay::TrackSplineCreator;

// Designer values: metres, linear RGBA. Cross-sections are in units of the default track width.
namespace Design {
constexpr float DEFAULT_WIDTH = TrackSplineCreator::DEFAULT_TRACK_WIDTH_METRES;
// The scene test holds the stored tracks to the same count, with their finish at (nodes - 3) /
// nodes, so this number and the track files have to agree.
constexpr int NODES_AFTER_FINISH = 3;
// Reaches the road, the embankment and both walls through Surface, so they are given the same
// spacing along the shared spline.
constexpr float RING_SPACING = 2.0f;
constexpr glm::vec4 ROAD_COLOUR{0.22f, 0.23f, 0.26f, 1.0f};
constexpr glm::vec4 WALL_COLOUR{0.90f, 0.20f, 0.18f, 1.0f};
// A moving obstacle's path, painted on the road so a player sees where it goes.
constexpr glm::vec4 MOVER_PATH_COLOUR{1.0f, 0.80f, 0.20f, 1.0f};
constexpr float MOVER_PATH_WIDTH = 0.35f;  // metres
constexpr int MOVER_PATH_SEGMENTS = 64;
// The visible walls stand this high; their invisible copies are stretched to the wall height.
constexpr float WALL_HEIGHT = 1.0f;
constexpr float WALL_THICKNESS = 0.02f;  // of the width: half a metre on the default track
constexpr glm::vec3 BACK_BARRIER_SIZE{1.0f, 4.0f, 1.0f};
// With a depth of 1 the box reaches from z = -1.5 to z = -0.5, which keeps it clear of the origin
// itself.
constexpr glm::vec3 BACK_BARRIER_OFFSET{0.0f, 0.0f, -1.0f};  // behind its origin
constexpr glm::vec4 BACK_BARRIER_COLOUR{0.85f, 0.85f, 0.85f, 1.0f};
// The embankment the road sits on: a little wider than the road and walls, sloping down to this
// depth (of the default width: 3 m).
constexpr float TRACK_BASE_HALF_TOP = 0.56f;
// On a 25 m track the embankment is 14 m to each side at the top, 1 m beyond the walls' outer
// faces at 13 m, and 18.75 m at the bottom.
constexpr float TRACK_BASE_HALF_BOTTOM = 0.75f;
constexpr float TRACK_BASE_DEPTH = 0.12f;
constexpr glm::vec4 TRACK_BASE_COLOUR{0.91f, 0.80f, 0.56f, 1.0f};
}  // namespace Design

skid::ExtrusionModule Road() {
    skid::ExtrusionModule road;
    // A flat road with two inner rows of vertices, so the surface bends smoothly with the curve,
    // and a skirt below each edge.
    road.crossSection = {{-0.5f, -0.04f}, {-0.5f, 0.0f}, {-0.25f, 0.0f}, {0.0f, 0.0f},
                         {0.25f, 0.0f},   {0.5f, 0.0f},  {0.5f, -0.04f}};
    // Only x is stretched: -0.5 to 0.5 becomes -12.5 to 12.5 m at a width of 25, while y stays in
    // metres, so the skirt drops 4 cm.
    road.scale = {Design::DEFAULT_WIDTH, 1.0f};
    return road;
}

// A wall along one edge of the road: a closed outline, clockwise so its faces point outwards.
skid::ExtrusionModule WallModule(float side) {
    // `side` is -1 for left and 1 for right. On the right the wall runs from 0.5 to 0.52, or 12.5
    // to 13 m at a width of 25, so its thickness lies outside the road.
    const float inner = 0.5f * side;
    const float outer = (0.5f + Design::WALL_THICKNESS) * side;
    skid::ExtrusionModule wall;
    wall.closed = true;
    wall.crossSection = {
        {inner, 0.0f}, {inner, Design::WALL_HEIGHT}, {outer, Design::WALL_HEIGHT}, {outer, 0.0f}};
    // Mirroring x turns the outline anticlockwise. Swapping the second and fourth points restores
    // the direction: the left wall then goes from the inner foot to the outer foot, up, across to
    // the inner top and back down.
    if (side < 0.0f) std::swap(wall.crossSection[1], wall.crossSection[3]);
    wall.scale = {Design::DEFAULT_WIDTH, 1.0f};
    return wall;
}

// Under the road and walls, open at the top where the road covers it.
skid::ExtrusionModule TrackBase() {
    skid::ExtrusionModule base;
    // The y scale below is 1, so the depth is turned into metres here: 0.12 * 25 gives -3.
    const float depth = -Design::TRACK_BASE_DEPTH * Design::DEFAULT_WIDTH;
    // The rim sits at -0.05, 1 cm under the foot of the road's skirt at -0.04, so the two do not
    // meet in one plane.
    base.crossSection = {{-Design::TRACK_BASE_HALF_TOP, -0.05f},
                         {-Design::TRACK_BASE_HALF_BOTTOM, depth},
                         {Design::TRACK_BASE_HALF_BOTTOM, depth},
                         {Design::TRACK_BASE_HALF_TOP, -0.05f}};
    base.scale = {Design::DEFAULT_WIDTH, 1.0f};
    return base;
}

// Gives an object what it needs to show one cross-section swept along the spline. No collider is
// added: callers do that for the road and the walls, while the embankment goes without. The
// extruder is returned so the caller can list it for the creator.
skid::SplineExtruder* Surface(skid::GameObject& object, skid::Spline* spline, skid::ExtrusionModule module,
                              const glm::vec4& colour) {
    auto* extruder = object.AddComponent<skid::SplineExtruder>();
    extruder->SetSpline(spline);
    extruder->SetSettings({Design::RING_SPACING});
    extruder->SetModules({std::move(module)});
    object.AddComponent<skid::MeshFilter>();
    object.AddComponent<skid::MeshRenderer>()->SetColor(colour);
    return extruder;
}

}  // namespace

TrackObjects BuildTrackObjects(skid::Scene& scene) {
    // The finishing line, jump, obstacle and spawner templates are referred to by name further
    // down, so both sets are registered before anything that uses those names.
    TrackTemplates::Register(scene.GetEngine().GetResources());
    EnemyTemplates::Register(scene.GetEngine().GetResources());
    TrackObjects made;
    made.root = scene.CreateGameObject("Track");
    skid::Transform* root = &made.root->GetTransform();

    skid::GameObject* splineObject = scene.CreateGameObject("TrackSpline", root);
    made.spline = splineObject->AddComponent<skid::Spline>();

    skid::GameObject* surface = scene.CreateGameObject("TrackSurface", root);
    surface->SetTag("Track");
    made.extruder = Surface(*surface, made.spline, Road(), Design::ROAD_COLOUR);
    made.surfaceCollider = surface->AddComponent<skid::MeshCollider>();
    made.surfaceRenderer = surface->GetComponent<skid::MeshRenderer>();

    // Each entry keeps an extruder together with the scale its module started with. Road() is
    // called again for that scale because the first module was handed over to Surface. A surface
    // left out of this list is not among the extrusions the creator is given.
    std::vector<TrackSplineCreator::Extrusion> extrusions{{made.extruder, 0, Road().scale}};
    skid::GameObject* base = scene.CreateGameObject("TrackBase", root);
    extrusions.push_back(
        {Surface(*base, made.spline, TrackBase(), Design::TRACK_BASE_COLOUR), 0, TrackBase().scale});
    made.trackBaseRenderer = base->GetComponent<skid::MeshRenderer>();
    // Left comes before right, and the renderer and wall lists both depend on this order.
    for (float side : {-1.0f, 1.0f}) {
        skid::GameObject* wall = scene.CreateGameObject(side < 0.0f ? "WallLeft" : "WallRight", root);
        skid::GameObject* mesh =
            scene.CreateGameObject(side < 0.0f ? "WallLeftMesh" : "WallRightMesh", &wall->GetTransform());
        // The tag goes on the child because the mesh collider is there too; the parent wall object
        // carries neither.
        mesh->SetTag(QNGameplay::Tags::WALL);
        skid::SplineExtruder* extruder = Surface(*mesh, made.spline, WallModule(side), Design::WALL_COLOUR);
        mesh->AddComponent<skid::MeshCollider>();
        made.wallRenderers.push_back(mesh->GetComponent<skid::MeshRenderer>());
        extrusions.push_back({extruder, 0, WallModule(side).scale});
        made.walls.push_back(wall);
    }

    // The collider sits on the barrier itself and the visible box on a child, both with the same
    // size and centre. Adding half the height puts the centre at (0, 2, -1), so the box stands
    // from y = 0 to y = 4.
    made.backBarrier = scene.CreateGameObject("BackBarrier", root);
    {
        skid::GameObject* mesh = scene.CreateGameObject("Mesh", &made.backBarrier->GetTransform());
        mesh->AddComponent<skid::MeshFilter>()->SetSharedMesh(TrackMeshes::Box(
            Design::BACK_BARRIER_SIZE,
            Design::BACK_BARRIER_OFFSET + glm::vec3(0.0f, Design::BACK_BARRIER_SIZE.y / 2.0f, 0.0f)));
        mesh->AddComponent<skid::MeshRenderer>()->SetColor(Design::BACK_BARRIER_COLOUR);
        auto* collider = made.backBarrier->AddComponent<skid::BoxCollider>();
        collider->SetSize(Design::BACK_BARRIER_SIZE);
        collider->SetCenter(Design::BACK_BARRIER_OFFSET +
                            glm::vec3(0.0f, Design::BACK_BARRIER_SIZE.y / 2.0f, 0.0f));
    }

    made.obstacleParent = &scene.CreateGameObject("Obstacles", root)->GetTransform();

    // This object, the creator and the hazard builder are made without `root` as parent, unlike
    // the track's visible parts.
    made.obstacles = scene.CreateGameObject("ObstacleManager")->AddComponent<QNGameplay::ObstacleManager>();
    made.obstacles->SetTrackSpline(made.spline);
    made.obstacles->SetFinishingLineTemplate(TrackTemplates::FINISHING_LINE);

    made.creator = scene.CreateGameObject("TrackSplineCreator")->AddComponent<TrackSplineCreator>();
    made.hazards =
        scene.CreateGameObject("TrackHazardBuilder")->AddComponent<QNGameplay::TrackHazardBuilder>();
    made.hazards->SetObstacleParent(made.obstacleParent);
    // The names are matched by position, so their order matters: jump, barrel, cone, crate, enemy
    // spawner.
    made.hazards->SetTemplates({TrackTemplates::JUMP, TrackTemplates::BARREL, TrackTemplates::CONE,
                                TrackTemplates::CRATE, EnemyTemplates::ENEMY_SPAWNER});
    made.hazards->SetMoverLooks({.guideLineColour = Design::MOVER_PATH_COLOUR,
                                 .guideLineWidth = Design::MOVER_PATH_WIDTH,
                                 .splineAccuracy = Design::MOVER_PATH_SEGMENTS});
    made.creator->SetHazardBuilder(made.hazards);
    made.creator->SetTrackSpline(made.spline);
    // The road's extruder is handed over twice, here as the spline generator and again as the
    // first entry of the extrusions.
    made.creator->SetSplineGenerator(made.extruder);
    made.creator->SetExtrusions(extrusions);
    made.creator->SetBackBarrier(&made.backBarrier->GetTransform());
    made.creator->SetWallObjects(made.walls);
    made.creator->SetNumberOfNodesAfterFinishLine(Design::NODES_AFTER_FINISH);
    made.creator->SetTrackWidth(Design::DEFAULT_WIDTH);

    QNGameplay::GameController* controller = QNGameplay::GameController::Instance();
    if (controller) {
        controller->SetTrackSpline(made.spline);
        controller->SetTrackExtruder(made.extruder);
    }
    // If no manager is found the builder is not lost: the caller still has it in `made.creator`.
    if (auto* trackManager = QNGameplay::TrackManager::Find()) trackManager->SetTrackBuilder(made.creator);
    return made;
}

}  // namespace QNScenes
