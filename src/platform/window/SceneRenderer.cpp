#include "platform/window/SceneRenderer.h"

#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace skid {

namespace {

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

GLuint CompileShader(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    Log::Error("scene shader did not compile: {}", log);
    glDeleteShader(shader);
    return 0;
}

struct DrawItem {
    const MeshRenderer* renderer;
    glm::mat4 model;
    float distance;  // from the camera, for the translucent pass
};

}  // namespace

SceneRenderer::~SceneRenderer() {
    for (auto& [key, mesh] : m_meshes) Free(mesh);
    if (m_program) glDeleteProgram(m_program);
}

bool SceneRenderer::Initialise() {
    GLuint vertex = CompileShader(GL_VERTEX_SHADER, VERTEX_SHADER);
    GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, FRAGMENT_SHADER);
    if (!vertex || !fragment) return false;
    m_program = glCreateProgram();
    glAttachShader(m_program, vertex);
    glAttachShader(m_program, fragment);
    glLinkProgram(m_program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetProgramInfoLog(m_program, sizeof log, nullptr, log);
        Log::Error("scene shader did not link: {}", log);
        glDeleteProgram(m_program);
        m_program = 0;
        return false;
    }
    m_uniformViewProjection = glGetUniformLocation(m_program, "u_viewProjection");
    m_uniformModel = glGetUniformLocation(m_program, "u_model");
    m_uniformNormalMatrix = glGetUniformLocation(m_program, "u_normalMatrix");
    m_uniformColor = glGetUniformLocation(m_program, "u_color");
    m_uniformLightDirection = glGetUniformLocation(m_program, "u_lightDirection");
    m_uniformLightColor = glGetUniformLocation(m_program, "u_lightColor");
    m_uniformAmbient = glGetUniformLocation(m_program, "u_ambient");
    m_uniformCameraPosition = glGetUniformLocation(m_program, "u_cameraPosition");
    return true;
}

void SceneRenderer::Render(const Scene& scene, glm::ivec2 drawablePixels) {
    m_drawnLastFrame = 0;
    EvictUnused();
    glViewport(0, 0, drawablePixels.x, drawablePixels.y);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(NO_CAMERA_COLOR.r, NO_CAMERA_COLOR.g, NO_CAMERA_COLOR.b, NO_CAMERA_COLOR.a);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    Camera* camera = Camera::Main();
    if (!camera || &camera->GetScene() != &scene || !m_program) return;

    // The camera's viewport rectangle, in pixels, clipped to the surface.
    const Camera::Rect& rect = camera->GetViewportRect();
    const glm::vec2 surface(drawablePixels);
    const glm::ivec2 lo = glm::clamp(glm::ivec2(glm::round(glm::vec2(rect.x, rect.y) * surface)),
                                     glm::ivec2(0), drawablePixels);
    const glm::ivec2 hi =
        glm::clamp(glm::ivec2(glm::round(glm::vec2(rect.x + rect.width, rect.y + rect.height) * surface)),
                   glm::ivec2(0), drawablePixels);
    const glm::ivec2 size = hi - lo;
    if (size.x <= 0 || size.y <= 0) return;
    camera->SetScreenSize(surface);
    camera->SetAspect(static_cast<float>(size.x) / static_cast<float>(size.y));

    const glm::vec4 sky = camera->GetBackgroundColor();
    glViewport(lo.x, lo.y, size.x, size.y);
    glScissor(lo.x, lo.y, size.x, size.y);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(sky.r, sky.g, sky.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawMeshes(scene, *camera);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, drawablePixels.x, drawablePixels.y);
}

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
    glClear((background.a > 0.0f ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT);
    DrawMeshes(scene, camera);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, drawablePixels.x, drawablePixels.y);
}

void SceneRenderer::DrawMeshes(const Scene& scene, const Camera& camera) {
    const glm::vec3 cameraPosition = camera.GetTransform().GetPosition();
    std::vector<DrawItem> opaque;
    std::vector<DrawItem> translucent;
    for (const MeshRenderer* renderer : scene.FindObjectsOfType<MeshRenderer>()) {
        if (!renderer->IsVisible() || !(renderer->GetColor().a > 0.0f)) continue;
        const glm::mat4 model = renderer->GetTransform().LocalToWorldMatrix();
        const float distance = glm::length(glm::vec3(model[3]) - cameraPosition);
        (renderer->GetColor().a < 1.0f ? translucent : opaque).push_back({renderer, model, distance});
    }
    std::stable_sort(translucent.begin(), translucent.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });

    const glm::mat4 viewProjection = camera.ProjectionMatrix() * camera.ViewMatrix();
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
        const GpuMesh* mesh = Upload(item.renderer->GetSharedMesh());
        if (!mesh) return;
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
    glDepthMask(GL_FALSE);
    for (const DrawItem& item : translucent) draw(item);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
}

const SceneRenderer::GpuMesh* SceneRenderer::Upload(const std::shared_ptr<const Mesh>& mesh) {
    if (!mesh || mesh->TriangleCount() == 0) return nullptr;
    auto found = m_meshes.find(mesh.get());
    if (found != m_meshes.end()) {
        // The same address may hold a newer mesh once the old one is gone.
        if (found->second.source.lock() == mesh) return &found->second;
        Free(found->second);
        m_meshes.erase(found);
    }
    if (!mesh->IsValid()) {
        Log::Warn("a mesh with bad indices or positions was not drawn");
        return nullptr;
    }
    std::vector<glm::vec3> normals = mesh->normals;
    if (normals.size() != mesh->positions.size()) {
        Mesh withNormals = *mesh;
        withNormals.RecalculateNormals();
        normals = std::move(withNormals.normals);
    }

    GpuMesh gpu;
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
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.buffers[2]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return &(m_meshes[mesh.get()] = gpu);
}

void SceneRenderer::Free(GpuMesh& mesh) {
    if (mesh.vertexArray) glDeleteVertexArrays(1, &mesh.vertexArray);
    glDeleteBuffers(3, mesh.buffers);
    mesh = GpuMesh{};
}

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
