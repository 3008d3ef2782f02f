/*
 * Keeps local positions, rotations and scales in a tree and derives world values from them on
 * demand. Readers climb the parent chain and hold most results under a bit of m_cached; setters of
 * world values convert them to local ones through the parent. A change to a local value or a
 * parent must be followed by invalidation, or readers here and below return old results. SetParent
 * changes the parent link, the child lists and the scene's root list together.
 */
#include "platform/scene/Transform.h"

#include "platform/log/Log.h"
#include "platform/math/Rotation.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace skid {

glm::vec3 Transform::GetLocalEulerAngles() const {
    return Rotation::ToEuler(m_localRotation);
}
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    m_localRotation = Rotation::Euler(degrees);
    Invalidate();
}

void Transform::InvalidateTree() {
    m_cached = 0;
    for (Transform* child : m_children) child->Invalidate();
}

// Scale applies first, then rotation, then translation: with scale 2, no turn and position x = 10,
// local x = 1 lands at 12.
glm::mat4 Transform::LocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), m_localPosition);
    m *= glm::mat4_cast(m_localRotation);
    return glm::scale(m, m_localScale);
}

glm::mat4 Transform::LocalToWorldMatrix() const {
    if (!(m_cached & WORLD_MATRIX)) {
        m_worldMatrix = m_parent ? m_parent->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
        m_cached |= WORLD_MATRIX;
    }
    return m_worldMatrix;
}

glm::mat4 Transform::WorldToLocalMatrix() const {
    if (!(m_cached & WORLD_INVERSE)) {
        m_worldInverse = glm::inverse(LocalToWorldMatrix());
        m_cached |= WORLD_INVERSE;
    }
    return m_worldInverse;
}

// The local position is a point in the parent's space, so the parent's matrix is enough and this
// transform's own is not built.
glm::vec3 Transform::GetPosition() const {
    return m_parent ? glm::vec3(m_parent->LocalToWorldMatrix() * glm::vec4(m_localPosition, 1.0f))
                    : m_localPosition;
}

glm::quat Transform::GetRotation() const {
    if (!(m_cached & WORLD_ROTATION)) {
        m_worldRotation =
            m_parent ? glm::normalize(m_parent->GetRotation() * m_localRotation) : m_localRotation;
        m_cached |= WORLD_ROTATION;
    }
    return m_worldRotation;
}

// Multiplies scales axis by axis and ignores rotation, so it is approximate: under a parent scaled
// (2, 1, 1), a child turned 90 degrees about z reports (2, 1, 1) though its own y axis is the
// stretched one.
glm::vec3 Transform::GetLossyScale() const {
    if (!(m_cached & WORLD_SCALE)) {
        m_worldScale = m_parent ? m_parent->GetLossyScale() * m_localScale : m_localScale;
        m_cached |= WORLD_SCALE;
    }
    return m_worldScale;
}

void Transform::SetPosition(const glm::vec3& position) {
    m_localPosition = m_parent ? m_parent->InverseTransformPoint(position) : position;
    Invalidate();
}

void Transform::SetRotation(const glm::quat& rotation) {
    glm::quat world = glm::normalize(rotation);
    // World is parent * local, so local is inverse(parent) * world; quaternion products do not
    // commute, so the order matters.
    m_localRotation = m_parent ? glm::normalize(glm::inverse(m_parent->GetRotation()) * world) : world;
    Invalidate();
}

void Transform::SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
    SetPosition(position);
    SetRotation(rotation);
}

glm::vec3 Transform::GetEulerAngles() const {
    return Rotation::ToEuler(GetRotation());
}
void Transform::SetEulerAngles(const glm::vec3& degrees) {
    SetRotation(Rotation::Euler(degrees));
}

glm::vec3 Transform::Forward() const {
    return GetRotation() * Rotation::FORWARD;
}
glm::vec3 Transform::Right() const {
    return GetRotation() * Rotation::RIGHT;
}
glm::vec3 Transform::Up() const {
    return GetRotation() * Rotation::UP;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(WorldToLocalMatrix() * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& local) const {
    return GetRotation() * local;
}

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& world) const {
    return glm::inverse(GetRotation()) * world;
}

void Transform::Translate(const glm::vec3& world) {
    SetPosition(GetPosition() + world);
}

void Transform::Rotate(const glm::vec3& degrees) {
    // The new turn is the right-hand factor, which makes it act in local axes; normalising stops
    // rounding error from building up over many calls.
    m_localRotation = glm::normalize(m_localRotation * Rotation::Euler(degrees));
    Invalidate();
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
    glm::vec3 direction = target - GetPosition();
    if (glm::length(direction) < 1e-6f) return;
    SetRotation(Rotation::LookRotation(direction, up));
}

// The walk starts at this transform, so it counts as a child of itself; SetParent relies on that
// to refuse a transform as its own parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == &ancestor) return true;
    return false;
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return *t;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    if (parent && parent->IsChildOf(*this)) {
        Log::Error("\"{}\" cannot be parented under its own child", m_gameObject.GetName());
        return;
    }
    Scene& scene = m_gameObject.GetScene();
    bool wasActive = m_gameObject.IsActiveInHierarchy();
    // The world pose must be read before the link changes, since these getters climb through
    // m_parent.
    glm::vec3 position = GetPosition();
    glm::quat rotation = GetRotation();
    glm::vec3 scale = GetLossyScale();

    if (m_parent)
        std::erase(m_parent->m_children, this);
    else
        std::erase(scene.m_roots, &m_gameObject);
    m_parent = parent;
    InvalidateTree();
    if (m_parent)
        m_parent->m_children.push_back(this);
    else
        scene.m_roots.push_back(&m_gameObject);

    if (worldPositionStays) {
        SetPosition(position);
        SetRotation(rotation);
        glm::vec3 parentScale = m_parent ? m_parent->GetLossyScale() : glm::vec3(1.0f);
        // World scale is parent times local, so world 4 under a parent of 2 gives local 2. Where
        // the parent's scale is 0 the world value is stored as it is, avoiding a division by zero.
        for (int axis = 0; axis < 3; ++axis)
            m_localScale[axis] = parentScale[axis] != 0.0f ? scale[axis] / parentScale[axis] : scale[axis];
        Invalidate();
    }

    // Moving under an inactive parent, or out of one, can flip the active state. The scene is told
    // only of a real flip, once links and pose are final, and not for an object already due for
    // destruction.
    bool isActive = m_gameObject.IsActiveInHierarchy();
    if (wasActive != isActive && !m_gameObject.IsDestroyRequested()) {
        if (isActive)
            scene.Activated(m_gameObject);
        else
            scene.Deactivated(m_gameObject);
    }
}

int Transform::GetSiblingIndex() const {
    if (m_parent) {
        const auto& siblings = m_parent->m_children;
        return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
    }
    const auto& roots = m_gameObject.GetScene().Roots();
    return static_cast<int>(std::find(roots.begin(), roots.end(), &m_gameObject) - roots.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto move = [index](auto& list, auto* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end()) return;
        list.erase(it);
        // The item is already out of the list, so index is its final place: in A, B, C moving A to
        // 1 gives B, A, C, and 9 is clamped to 2, the end.
        size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
        list.insert(list.begin() + at, item);
    };
    if (m_parent)
        move(m_parent->m_children, this);
    else
        move(m_gameObject.GetScene().m_roots, &m_gameObject);
}

Transform* Transform::Find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    // Each name is matched among direct children only. When the rest of the path fails below one
    // match, the search goes on to the next sibling of the same name.
    for (Transform* child : m_children) {
        if (child->m_gameObject.GetName() != first) continue;
        if (slash == std::string_view::npos) return child;
        if (Transform* found = child->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

}  // namespace skid
