#pragma once

#include <memory>

namespace skid {

class Object;

namespace detail {
struct ObjectLife {
    Object* object = nullptr;
};
}  // namespace detail

// Base of everything in a scene that code may hold on to while it can be destroyed.
class Object {
public:
    Object() : m_life(std::make_shared<detail::ObjectLife>(detail::ObjectLife{this})) {}
    virtual ~Object() { m_life->object = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // True from the end-of-frame destruction on being requested (Destroy); the object still exists
    // until then.
    bool IsDestroyRequested() const { return m_destroyRequested; }

protected:
    // Called by the owner just before deletion, so handles read as empty during the destructors.
    void MarkDead() { m_life->object = nullptr; }

private:
    template <typename T>
    friend class ObjectRef;
    friend class Scene;
    std::shared_ptr<detail::ObjectLife> m_life;
    bool m_destroyRequested = false;
};

// A weak handle: reads as empty once its object is destroyed.
template <typename T>
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(T* object) : m_ptr(object) {
        if (object) m_life = static_cast<const Object*>(object)->m_life;
    }
    template <typename U>
    ObjectRef(const ObjectRef<U>& other) : ObjectRef(static_cast<T*>(other.Get())) {}

    T* Get() const { return m_life && m_life->object ? m_ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() {
        m_life.reset();
        m_ptr = nullptr;
    }

    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.Get() == b.Get(); }
    friend bool operator==(const ObjectRef& a, const T* b) { return a.Get() == b; }

private:
    std::shared_ptr<detail::ObjectLife> m_life;
    T* m_ptr = nullptr;
};

}  // namespace skid
