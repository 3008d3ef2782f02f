#pragma once

#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/spline/SplineExtrusion.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace skid {

class Spline;

// The mesh generator of a spline: sweeps its extrusion modules along the spline into one mesh and
// hands it to the MeshFilter on its own object (adding one if there is none), where the renderer
// and a mesh collider both find it. Keep this object at the identity transform too, so the mesh
// lies where the spline is.
//
// It rebuilds after the frame's updates whenever the spline has refreshed since the last build or
// a module changed (SetDirty); Rebuild does it now.
class SplineExtruder final : public Component {
public:
    // The spline to follow; none means the Spline on this object.
    void SetSpline(Spline* spline);
    Spline* GetSpline() const;

    const std::vector<ExtrusionModule>& Modules() const { return m_modules; }
    void SetModules(std::vector<ExtrusionModule> modules);
    // Edit a module in place, then SetDirty.
    ExtrusionModule& GetModule(size_t index) { return m_modules.at(index); }
    void SetModuleScale(size_t index, const glm::vec2& scale);

    const ExtrusionSettings& GetSettings() const { return m_settings; }
    void SetSettings(const ExtrusionSettings& settings);

    void SetDirty() { m_dirty = true; }
    // Builds the mesh now from the spline as last refreshed, unless the mesh already is that.
    void Rebuild();
    // True once a mesh has been built from an initialised spline and no change is waiting.
    bool IsInitialized() const;
    const std::shared_ptr<const Mesh>& GetMesh() const { return m_mesh; }

    void OnEnable() override;
    void OnLateUpdate() override;

private:
    bool NeedsRebuild() const;

    ObjectRef<Spline> m_spline;
    std::vector<ExtrusionModule> m_modules;
    ExtrusionSettings m_settings;
    std::shared_ptr<const Mesh> m_mesh;
    uint64_t m_builtRevision = 0;
    bool m_built = false;
    bool m_dirty = true;
};

}  // namespace skid
