#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace skid {

class GameObject;

// Position, rotation and scale relative to the parent, and the ordered children. World values are
// derived from the parent chain when first asked and kept until this transform or one above it
// changes (or it moves to another parent).
class Transform {
public:
    explicit Transform(GameObject& owner) : m_gameObject(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& GetGameObject() const { return m_gameObject; }

    const glm::vec3& GetLocalPosition() const { return m_localPosition; }
    const glm::quat& GetLocalRotation() const { return m_localRotation; }
    const glm::vec3& GetLocalScale() const { return m_localScale; }
    void SetLocalPosition(const glm::vec3& position) {
        m_localPosition = position;
        Invalidate();
    }
    void SetLocalRotation(const glm::quat& rotation) {
        m_localRotation = glm::normalize(rotation);
        Invalidate();
    }
    void SetLocalScale(const glm::vec3& scale) {
        m_localScale = scale;
        Invalidate();
    }
    glm::vec3 GetLocalEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 GetPosition() const;
    glm::quat GetRotation() const;
    glm::vec3 GetLossyScale() const;
    void SetPosition(const glm::vec3& position);
    void SetRotation(const glm::quat& rotation);
    void SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);
    glm::vec3 GetEulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);

    glm::vec3 Forward() const;
    glm::vec3 Right() const;
    glm::vec3 Up() const;

    glm::mat4 LocalMatrix() const;
    glm::mat4 LocalToWorldMatrix() const;
    glm::mat4 WorldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& world) const;

    void Translate(const glm::vec3& world);
    // Turns by Euler degrees about the object's own axes.
    void Rotate(const glm::vec3& degrees);
    void LookAt(const glm::vec3& target, const glm::vec3& up = {0.0f, 1.0f, 0.0f});

    Transform* GetParent() const { return m_parent; }
    // Moves this object under `parent` (none: to the scene's roots). With worldPositionStays the
    // world pose is kept, else the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t ChildCount() const { return m_children.size(); }
    Transform* GetChild(size_t index) const {
        return index < m_children.size() ? m_children[index] : nullptr;
    }
    const std::vector<Transform*>& Children() const { return m_children; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    // A child by name, or a path of names separated by "/".
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;
    Transform& Root();

private:
    friend class GameObject;
    friend class Scene;

    // Which derived world values are held; none after a change here or above.
    enum Cached : uint8_t {
        WORLD_MATRIX = 1u << 0,
        WORLD_INVERSE = 1u << 1,
        WORLD_ROTATION = 1u << 2,
        WORLD_SCALE = 1u << 3,
    };
    // Drops the derived values here and below. A transform holding none has none held below it
    // either (each is derived from the parent's), so a repeated change stops at once.
    void Invalidate() {
        if (m_cached != 0) InvalidateTree();
    }
    void InvalidateTree();

    GameObject& m_gameObject;
    glm::vec3 m_localPosition{0.0f};
    glm::quat m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_localScale{1.0f};
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    mutable uint8_t m_cached = 0;
    mutable glm::mat4 m_worldMatrix{1.0f};
    mutable glm::mat4 m_worldInverse{1.0f};
    mutable glm::quat m_worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 m_worldScale{1.0f};
};

}  // namespace skid
