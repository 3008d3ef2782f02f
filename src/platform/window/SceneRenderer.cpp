/*
 * Draws a scene with OpenGL in two passes: lit meshes first, then unlit particle squares tested
 * against the depth the meshes left. Initialise has to link the mesh program first; without it
 * Render only clears and RenderView does nothing. Both turn a rectangle into a clipped viewport,
 * clear it under the scissor and hand over to DrawMeshes, which gets GPU copies from Upload. Only
 * Render goes on to the particles and drops copies whose mesh has died. Each pass sets the GL
 * state it needs and leaves depth test, blending and program switched off.
 */
#include "platform/window/SceneRenderer.h"

#include "platform/log/Log.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

// Makes the header declare the GL functions themselves and not just their pointer types, so it has
// to come before the include.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace skid {

namespace {

// Lighting happens in world space, so the world position is passed on beside the projected one.
// Slots 0 and 1 must match the attributes that Upload sets up.
constexpr const char* VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
uniform mat4 u_viewProjection;
uniform mat4 u_model;
uniform mat3 u_normalMatrix;
out vec3 v_worldPosition;
out vec3 v_normal;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_worldPosition = world.xyz;
    v_normal = u_normalMatrix * a_normal;
    gl_Position = u_viewProjection * world;
}
)";

// Interpolation shortens normals between vertices, hence the normalize. The light direction must
// arrive with length one. With ambient 0.45 and a white light, a face turned 60 degrees from the
// light has diffuse 0.5 and keeps 0.45 + 0.55 * 0.5 = 0.725 of its colour.
constexpr const char* FRAGMENT_SHADER = R"(#version 330 core
in vec3 v_worldPosition;
in vec3 v_normal;
uniform vec4 u_color;
uniform vec3 u_lightDirection;
uniform vec3 u_lightColor;
uniform float u_ambient;
uniform vec3 u_cameraPosition;
out vec4 o_color;
void main() {
    vec3 n = normalize(v_normal);
    // Lit from the side the camera sees.
    if (dot(n, u_cameraPosition - v_worldPosition) < 0.0) n = -n;
    float diffuse = max(dot(n, -u_lightDirection), 0.0);
    vec3 lit = u_color.rgb * (u_ambient + (1.0 - u_ambient) * diffuse * u_lightColor);
    o_color = vec4(lit, u_color.a);
}
)";

// Positions arrive in world space and colours per vertex, so the particles of different emitters
// fit into one draw call without a model matrix.
constexpr const char* PARTICLE_VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
uniform mat4 u_viewProjection;
out vec4 v_color;
void main() {
    v_color = a_color;
    gl_Position = u_viewProjection * vec4(a_position, 1.0);
}
)";

constexpr const char* PARTICLE_FRAGMENT_SHADER = R"(#version 330 core
in vec4 v_color;
out vec4 o_color;
void main() {
    o_color = v_color;
}
)";

// The caller owns the returned shader; 0 means it failed, was logged and is already deleted.
GLuint CompileShader(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    // Zeroed so that it is a valid empty string even if the driver writes nothing; a longer log is
    // cut to fit.
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    Log::Error("scene shader did not compile: {}", log);
    glDeleteShader(shader);
    return 0;
}

// A linked program of the two stages, or 0 with a log line.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource) {
    GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentSource);
    // One stage may have compiled although the other failed, so whichever exists is deleted here.
    if (!vertex || !fragment) {
        if (vertex) glDeleteShader(vertex);
        if (fragment) glDeleteShader(fragment);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // An attached shader is only marked for deletion, so the program keeps working and takes both
    // shaders with it when it is deleted.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return program;
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    Log::Error("scene shader did not link: {}", log);
    glDeleteProgram(program);
    return 0;
}

// Lives only within one DrawMeshes call, since it borrows the renderer from the scene. The matrix
// is kept so that sorting and drawing use the same one.
struct DrawItem {
    const MeshRenderer* renderer;
    glm::mat4 model;
    float distance;  // from the camera, for the translucent pass
};

}  // namespace

// The GL context must still be current here. A renderer that never linked a program has no meshes
// and only zero handles, so it makes no GL call.
SceneRenderer::~SceneRenderer() {
    for (auto& [key, mesh] : m_meshes) Free(mesh);
    if (m_program) glDeleteProgram(m_program);
    if (m_particleProgram) glDeleteProgram(m_particleProgram);
    if (m_particleVertexArray) glDeleteVertexArrays(1, &m_particleVertexArray);
    if (m_particleBuffer) glDeleteBuffers(1, &m_particleBuffer);
}

// Uniform locations stay fixed once a program is linked, so they are looked up once. If only the
// particle half fails, this returns false but the mesh program stays usable and Render skips the
// particles.
bool SceneRenderer::Initialise() {
    m_program = LinkProgram(VERTEX_SHADER, FRAGMENT_SHADER);
    if (!m_program) return false;

    m_uniformViewProjection = glGetUniformLocation(m_program, "u_viewProjection");
    m_uniformModel = glGetUniformLocation(m_program, "u_model");
    m_uniformNormalMatrix = glGetUniformLocation(m_program, "u_normalMatrix");
    m_uniformColor = glGetUniformLocation(m_program, "u_color");
    m_uniformLightDirection = glGetUniformLocation(m_program, "u_lightDirection");
    m_uniformLightColor = glGetUniformLocation(m_program, "u_lightColor");
    m_uniformAmbient = glGetUniformLocation(m_program, "u_ambient");
    m_uniformCameraPosition = glGetUniformLocation(m_program, "u_cameraPosition");
    return InitialiseParticles();
}

// The vertex array records the layout once, together with the buffer bound at each
// glVertexAttribPointer call, so the buffer must be bound before them. Its storage comes later,
// from DrawParticles.
bool SceneRenderer::InitialiseParticles() {
    m_particleProgram = LinkProgram(PARTICLE_VERTEX_SHADER, PARTICLE_FRAGMENT_SHADER);
    if (!m_particleProgram) return false;
    m_uniformParticleViewProjection = glGetUniformLocation(m_particleProgram, "u_viewProjection");
    glGenVertexArrays(1, &m_particleVertexArray);
    glGenBuffers(1, &m_particleBuffer);
    glBindVertexArray(m_particleVertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_particleBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          reinterpret_cast<const void*>(offsetof(ParticleVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          reinterpret_cast<const void*>(offsetof(ParticleVertex, color)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// Builds every square on the CPU from the camera's own right and up axes, which is what turns it
// to face the view. It must follow DrawMeshes, whose depth values hide the particles behind
// meshes. Particles are blended in the order the emitters give them, without sorting.
void SceneRenderer::DrawParticles(const Scene& scene, const Camera& camera) {
    m_particleVertices.clear();
    const Transform& view = camera.GetTransform();
    // Halved because corners are measured from the centre: with unit axes, a particle of size 2
    // reaches 1 to each side and is 2 wide.
    const glm::vec3 right = view.Right() * 0.5f;
    const glm::vec3 up = view.Up() * 0.5f;
    for (const ParticleEmitter* emitter : scene.FindObjectsOfType<ParticleEmitter>()) {
        if (!emitter->IsActiveAndEnabled()) continue;
        for (const Particle& p : emitter->Particles()) {
            // Written as a negated comparison so that NaN is skipped as well as zero and negative
            // values.
            if (!(p.size > 0.0f) || !(p.color.a > 0.0f)) continue;
            const glm::vec3 r = right * p.size, u = up * p.size;
            const glm::vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u,
                                          p.position - r + u};
            // Two triangles share the diagonal from corner 0 to corner 2, so each particle takes
            // six vertices.
            for (int corner : {0, 1, 2, 0, 2, 3}) m_particleVertices.push_back({corners[corner], p.color});
            ++m_particlesDrawnLastFrame;
        }
    }
    // Leaves before any GL state is touched.
    if (m_particleVertices.empty()) return;
    const glm::mat4 viewProjection = camera.ProjectionMatrix() * camera.ViewMatrix();
    glUseProgram(m_particleProgram);
    glUniformMatrix4fv(m_uniformParticleViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glBindVertexArray(m_particleVertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_particleBuffer);
    // Replacing the whole store each time lets the driver hand out fresh memory instead of waiting
    // for a draw that still reads the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_particleVertices.size() * sizeof(ParticleVertex)),
                 m_particleVertices.data(), GL_STREAM_DRAW);
    // Behind the world where it stands in front of them, but never hiding each other's edges.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_particleVertices.size()));
    // glClear leaves the depth buffer alone while the mask is off, so it has to be on again before
    // the next frame.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}

// Clears the whole surface before looking for a camera, so the area outside the camera's rectangle
// shows NO_CAMERA_COLOR. Both counters restart here; a RenderView call afterwards adds its meshes
// to the same count.
void SceneRenderer::Render(const Scene& scene, glm::ivec2 drawablePixels) {
    m_drawnLastFrame = 0;
    m_particlesDrawnLastFrame = 0;
    EvictUnused();
    glViewport(0, 0, drawablePixels.x, drawablePixels.y);
    // glClear obeys the scissor, so a rectangle left on by earlier drawing would keep part of the
    // surface uncleared.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(NO_CAMERA_COLOR.r, NO_CAMERA_COLOR.g, NO_CAMERA_COLOR.b, NO_CAMERA_COLOR.a);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    Camera* camera = Camera::Main();
    // A main camera that belongs to another scene counts as no camera.
    if (!camera || &camera->GetScene() != &scene || !m_program) return;

    // The camera's viewport rectangle, in pixels, clipped to the surface.
    const Camera::Rect& rect = camera->GetViewportRect();
    const glm::vec2 surface(drawablePixels);
    // Both edges are rounded, not the width, so neighbouring rectangles meet without a gap: on a
    // surface 101 pixels wide, halves split at 0.5 both put the shared edge at the same rounding
    // of 50.5.
    const glm::ivec2 lo = glm::clamp(glm::ivec2(glm::round(glm::vec2(rect.x, rect.y) * surface)),
                                     glm::ivec2(0), drawablePixels);
    const glm::ivec2 hi =
        glm::clamp(glm::ivec2(glm::round(glm::vec2(rect.x + rect.width, rect.y + rect.height) * surface)),
                   glm::ivec2(0), drawablePixels);
    const glm::ivec2 size = hi - lo;
    if (size.x <= 0 || size.y <= 0) return;
    camera->SetScreenSize(surface);
    // Uses the clipped pixel size, and has to come before the passes read the projection, or the
    // picture would be stretched.
    camera->SetAspect(static_cast<float>(size.x) / static_cast<float>(size.y));

    const glm::vec4 sky = camera->GetBackgroundColor();
    glViewport(lo.x, lo.y, size.x, size.y);
    // The viewport does not limit glClear; the scissor is what keeps the sky inside the rectangle.
    glScissor(lo.x, lo.y, size.x, size.y);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(sky.r, sky.g, sky.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawMeshes(scene, *camera);
    if (m_particleProgram) DrawParticles(scene, *camera);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, drawablePixels.x, drawablePixels.y);
}

// Rows are flipped between the two origins: on a surface 600 high, a rectangle from y 100 to 300
// covers GL rows 300 to 500. No particles are drawn and no cached meshes are evicted here.
void SceneRenderer::RenderView(const Scene& scene, Camera& camera, glm::vec2 min, glm::vec2 max,
                               glm::ivec2 drawablePixels) {
    if (!m_program) return;
    // From the painter's top-left pixels to OpenGL's bottom-left ones, clipped to the surface.
    const glm::ivec2 lo = glm::clamp(glm::ivec2(glm::round(glm::vec2(min.x, drawablePixels.y - max.y))),
                                     glm::ivec2(0), drawablePixels);
    const glm::ivec2 hi = glm::clamp(glm::ivec2(glm::round(glm::vec2(max.x, drawablePixels.y - min.y))),
                                     glm::ivec2(0), drawablePixels);
    const glm::ivec2 size = hi - lo;
    if (size.x <= 0 || size.y <= 0) return;
    // The view's projection follows its rectangle.
    camera.SetScreenSize(glm::vec2(drawablePixels));
    camera.SetAspect(static_cast<float>(size.x) / static_cast<float>(size.y));
    const glm::vec4 background = camera.GetBackgroundColor();
    glViewport(lo.x, lo.y, size.x, size.y);
    glScissor(lo.x, lo.y, size.x, size.y);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(background.r, background.g, background.b, 1.0f);
    glClearDepth(1.0);
    // A background with alpha 0 keeps the pixels already there, so the meshes appear on top of
    // them. Depth is cleared either way, or depth left by earlier drawing could hide the view's
    // meshes.
    glClear((background.a > 0.0f ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT);
    DrawMeshes(scene, camera);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, drawablePixels.x, drawablePixels.y);
}

// Opaque meshes need no order because the depth test sorts them; translucent ones blend with what
// is already there and so must come later, farthest first.
void SceneRenderer::DrawMeshes(const Scene& scene, const Camera& camera) {
    const glm::vec3 cameraPosition = camera.GetTransform().GetPosition();
    std::vector<DrawItem> opaque;
    std::vector<DrawItem> translucent;
    for (const MeshRenderer* renderer : scene.FindObjectsOfType<MeshRenderer>()) {
        if (!renderer->IsVisible() || !(renderer->GetColor().a > 0.0f)) continue;
        const glm::mat4 model = renderer->GetTransform().LocalToWorldMatrix();
        // Column 3 of the matrix is the object's origin, so sorting goes by origins and not by the
        // nearest surface.
        const float distance = glm::length(glm::vec3(model[3]) - cameraPosition);
        (renderer->GetColor().a < 1.0f ? translucent : opaque).push_back({renderer, model, distance});
    }
    // Stable, so objects at equal distance keep the order the scene gave them.
    std::stable_sort(translucent.begin(), translucent.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });

    const glm::mat4 viewProjection = camera.ProjectionMatrix() * camera.ViewMatrix();
    // The direction must not be zero, as a zero vector has no unit length to scale to.
    const glm::vec3 lightDirection = glm::normalize(m_light.direction);
    glUseProgram(m_program);
    glUniformMatrix4fv(m_uniformViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(m_uniformLightDirection, 1, glm::value_ptr(lightDirection));
    glUniform3fv(m_uniformLightColor, 1, glm::value_ptr(m_light.color));
    glUniform1f(m_uniformAmbient, m_light.ambient);
    glUniform3fv(m_uniformCameraPosition, 1, glm::value_ptr(cameraPosition));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);

    auto draw = [&](const DrawItem& item) {
        // The first draw of a mesh uploads it, and Upload unbinds the vertex array when done, so
        // the bind below has to come after this call.
        const GpuMesh* mesh = Upload(item.renderer->GetSharedMesh());
        if (!mesh) return;
        // Keeps normals perpendicular under uneven scale: stretching x by 2 multiplies the
        // normal's x by 0.5. The length changes, which the fragment shader evens out.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
        glUniformMatrix4fv(m_uniformModel, 1, GL_FALSE, glm::value_ptr(item.model));
        glUniformMatrix3fv(m_uniformNormalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        glUniform4fv(m_uniformColor, 1, glm::value_ptr(item.renderer->GetColor()));
        glBindVertexArray(mesh->vertexArray);
        glDrawElements(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        ++m_drawnLastFrame;
    };
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const DrawItem& item : opaque) draw(item);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Translucent meshes are still tested against the opaque depth but write none, so one never
    // cuts out another.
    glDepthMask(GL_FALSE);
    for (const DrawItem& item : translucent) draw(item);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
}

// Returns the cached GPU copy or makes one, and null when there is nothing to draw. Buffers are
// filled once per Mesh object, so later changes to that object do not reach them. The pointer
// leads into m_meshes and holds until the entry is erased.
const SceneRenderer::GpuMesh* SceneRenderer::Upload(const std::shared_ptr<const Mesh>& mesh) {
    if (!mesh || mesh->TriangleCount() == 0) return nullptr;
    auto found = m_meshes.find(mesh.get());
    if (found != m_meshes.end()) {
        // The same address may hold a newer mesh once the old one is gone.
        if (found->second.source.lock() == mesh) return &found->second;
        // GpuMesh has no destructor that deletes GL objects, so they must be freed before the
        // entry goes.
        Free(found->second);
        m_meshes.erase(found);
    }
    if (!mesh->IsValid()) {
        Log::Warn("a mesh with bad indices or positions was not drawn");
        return nullptr;
    }
    // Worked out on a copy because the mesh is shared and const. One normal per position is
    // required, or the draw would read past the end of the normal buffer.
    std::vector<glm::vec3> normals = mesh->normals;
    if (normals.size() != mesh->positions.size()) {
        Mesh withNormals = *mesh;
        withNormals.RecalculateNormals();
        normals = std::move(withNormals.normals);
    }

    GpuMesh gpu;
    // A weak reference, so the cache never keeps a mesh alive and EvictUnused can tell when it is
    // gone.
    gpu.source = mesh;
    gpu.indexCount = static_cast<int32_t>(mesh->indices.size());
    glGenVertexArrays(1, &gpu.vertexArray);
    glGenBuffers(3, gpu.buffers);
    glBindVertexArray(gpu.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->positions.size() * sizeof(glm::vec3)),
                 mesh->positions.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(normals.size() * sizeof(glm::vec3)), normals.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
    // The index buffer binding is stored in the vertex array, so it is made while that is bound
    // and not undone before it. The draw call can then pass a null offset.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.buffers[2]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return &(m_meshes[mesh.get()] = gpu);
}

// Resetting the handles makes a second call harmless, since GL ignores the name 0 when deleting
// buffers.
void SceneRenderer::Free(GpuMesh& mesh) {
    if (mesh.vertexArray) glDeleteVertexArrays(1, &mesh.vertexArray);
    glDeleteBuffers(3, mesh.buffers);
    mesh = GpuMesh{};
}

// Runs only at the start of Render, so a mesh dropped between frames stays in the cache until
// then. Erasing returns the next entry, which is why the loop advances by itself only when nothing
// was removed.
void SceneRenderer::EvictUnused() {
    for (auto it = m_meshes.begin(); it != m_meshes.end();) {
        if (it->second.source.expired()) {
            Free(it->second);
            it = m_meshes.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace skid
