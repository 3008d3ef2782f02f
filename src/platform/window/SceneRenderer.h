#pragma once

#include "platform/render/Mesh.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace skid {

class Camera;
class Scene;

// The forward renderer of the world: the main camera's background colour as the sky over its
// viewport, then every visible MeshRenderer's mesh in its flat colour under one directional light
// (opaque ones first, translucent ones after them from the farthest to the nearest), then the live
// particles of every active emitter as unlit squares facing the camera. Needs a current OpenGL 3.3
// core context.
//
// The camera's projection is left-handed and maps depth into -1..1 from near to far, which is
// OpenGL's own clip space, so the world's +z forward needs no other flip. Faces are lit from
// whichever side the camera sees, since meshes from the extruder and the templates do not share a
// winding convention.
class SceneRenderer {
public:
    struct Light {
        glm::vec3 direction{0.35f, -0.85f, 0.4f};  // travels along this (world), normalised on use
        glm::vec3 color{1.0f, 0.98f, 0.92f};
        float ambient = 0.45f;  // share of the colour lit without the light
    };
    // Behind everything when the scene has no camera.
    static constexpr glm::vec4 NO_CAMERA_COLOR{0.05f, 0.05f, 0.07f, 1.0f};

    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Compiles the shader; false (with a log line) when the context cannot run it.
    bool Initialise();
    void SetLight(const Light& light) { m_light = light; }

    // Draws the scene into the current framebuffer of `drawablePixels`.
    void Render(const Scene& scene, glm::ivec2 drawablePixels);
    // Draws what `camera` sees into a rectangle of the framebuffer (pixels from the top left), over
    // whatever is there: its background colour first, then the meshes with a fresh depth buffer.
    void RenderView(const Scene& scene, Camera& camera, glm::vec2 min, glm::vec2 max,
                    glm::ivec2 drawablePixels);

    // Meshes held on the GPU; a mesh nobody holds any more is freed at the next frame.
    size_t CachedMeshCount() const { return m_meshes.size(); }
    size_t DrawnLastFrame() const { return m_drawnLastFrame; }
    size_t ParticlesDrawnLastFrame() const { return m_particlesDrawnLastFrame; }

private:
    struct GpuMesh {
        std::weak_ptr<const Mesh> source;
        uint32_t vertexArray = 0;
        uint32_t buffers[3] = {0, 0, 0};  // positions, normals, indices
        int32_t indexCount = 0;
    };

    const GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh);
    void Free(GpuMesh& mesh);
    void EvictUnused();
    void DrawMeshes(const Scene& scene, const Camera& camera);
    bool InitialiseParticles();
    void DrawParticles(const Scene& scene, const Camera& camera);

    struct ParticleVertex {
        glm::vec3 position;
        glm::vec4 color;
    };

    Light m_light;
    uint32_t m_program = 0;
    int32_t m_uniformViewProjection = -1;
    int32_t m_uniformModel = -1;
    int32_t m_uniformNormalMatrix = -1;
    int32_t m_uniformColor = -1;
    int32_t m_uniformLightDirection = -1;
    int32_t m_uniformLightColor = -1;
    int32_t m_uniformAmbient = -1;
    int32_t m_uniformCameraPosition = -1;
    std::unordered_map<const Mesh*, GpuMesh> m_meshes;
    size_t m_drawnLastFrame = 0;
    uint32_t m_particleProgram = 0;
    int32_t m_uniformParticleViewProjection = -1;
    uint32_t m_particleVertexArray = 0;
    uint32_t m_particleBuffer = 0;
    std::vector<ParticleVertex> m_particleVertices;  // reused every frame
    size_t m_particlesDrawnLastFrame = 0;
};

}  // namespace skid
