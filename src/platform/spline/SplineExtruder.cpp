/*
 * Keeps one swept mesh in step with a spline. The setters only mark the component dirty; the work
 * waits for OnEnable or OnLateUpdate, where NeedsRebuild checks that flag and compares the
 * spline's revision with the one last built. Rebuild then makes a new mesh and shares it with the
 * MeshFilter.
 */
#include "platform/spline/SplineExtruder.h"

#include "platform/render/MeshFilter.h"
#include "platform/scene/GameObject.h"
#include "platform/spline/Spline.h"

namespace skid {

void SplineExtruder::SetSpline(Spline* spline) {
    m_spline = spline;
    m_dirty = true;
}

Spline* SplineExtruder::GetSpline() const {
    if (Spline* chosen = m_spline.Get()) return chosen;
    return GetComponent<Spline>();
}

void SplineExtruder::SetModules(std::vector<ExtrusionModule> modules) {
    m_modules = std::move(modules);
    m_dirty = true;
}

void SplineExtruder::SetModuleScale(size_t index, const glm::vec2& scale) {
    // Setting the same scale again every frame costs no rebuild, and an index past the end is
    // ignored.
    if (index >= m_modules.size() || m_modules[index].scale == scale) return;
    m_modules[index].scale = scale;
    m_dirty = true;
}

void SplineExtruder::SetSettings(const ExtrusionSettings& settings) {
    m_settings = settings;
    m_dirty = true;
}

void SplineExtruder::Rebuild() {
    Spline* spline = GetSpline();
    // Up to date: the mesh (and any collider made from it) stays as it is.
    if (m_mesh && !m_dirty && m_built && spline && spline->GetRevision() == m_builtRevision) return;
    auto mesh =
        std::make_shared<Mesh>(spline ? ExtrudeAlongSpline(spline->Curve(), m_modules, m_settings) : Mesh{});
    m_mesh = mesh;
    m_builtRevision = spline ? spline->GetRevision() : 0;
    // A build from a missing or uninitialised spline leaves this false, so NeedsRebuild still asks
    // for another once the spline is initialised, although m_dirty is cleared below.
    m_built = spline && spline->IsInitialized();
    m_dirty = false;
    MeshFilter* filter = GetComponent<MeshFilter>();
    if (!filter) filter = GetGameObject().AddComponent<MeshFilter>();
    filter->SetSharedMesh(std::move(mesh));
}

bool SplineExtruder::NeedsRebuild() const {
    const Spline* spline = GetSpline();
    if (m_dirty || !m_built) return spline && spline->IsInitialized();
    return spline && spline->GetRevision() != m_builtRevision;
}

bool SplineExtruder::IsInitialized() const {
    const Spline* spline = GetSpline();
    return m_built && !m_dirty && spline && spline->IsInitialized() &&
           spline->GetRevision() == m_builtRevision;
}

void SplineExtruder::OnEnable() {
    if (NeedsRebuild()) Rebuild();
}

void SplineExtruder::OnLateUpdate() {
    if (NeedsRebuild()) Rebuild();
}

}  // namespace skid
