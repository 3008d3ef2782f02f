/*
 * Owns the game objects and takes their components through creation, enabling, the frame hooks and
 * destruction. A component gets OnCreate once, then OnEnable and OnDisable as it goes live and
 * stops being live. Destroy only marks and queues; FlushDestroyed later runs the last hooks and
 * deletes. Hooks may create or destroy anything, so lists gathered before calling them hold weak
 * handles that are tested again before use, and the frame passes walk m_components by index.
 */
#include "platform/scene/Scene.h"

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace skid {

size_t Scene::SingletonSlot(std::type_index type) {
    static std::map<std::type_index, size_t> slots;
    // The size is read before the insertion, so the first type gets slot 0, the next 1, and a
    // known type keeps its number. The map is shared by all scenes in the process; the records
    // themselves are per scene.
    return slots.try_emplace(type, slots.size()).first->second;
}

Scene::Scene(Engine& engine) : m_engine(engine) {}

Scene::~Scene() {
    DestroyAll(false);
}

GameObject* Scene::NewObject(std::string name, Transform* parent, bool building) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* created = object.get();
    created->m_building = building;
    m_objects.push_back(std::move(object));
    if (parent) {
        // An object is listed in exactly one place, its parent's children or m_roots.
        // DetachFromParent picks the list to erase from by whether there is a parent.
        created->m_transform.m_parent = parent;
        parent->m_children.push_back(&created->m_transform);
    } else {
        m_roots.push_back(created);
    }
    return created;
}

GameObject* Scene::CreateGameObject(std::string name, Transform* parent) {
    return NewObject(std::move(name), parent, false);
}

GameObject* Scene::Instantiate(const std::string& templateName, Transform* parent) {
    const Resources::TemplateBuilder* builder = m_engine.GetResources().FindTemplate(templateName);
    if (!builder) {
        Log::Error("no template named \"{}\"", templateName);
        return nullptr;
    }
    // Only the part after the last slash names the copy: "Prefabs/Car" gives "Car", and a name
    // without a slash is used whole.
    auto slash = templateName.find_last_of('/');
    std::string name = slash == std::string::npos ? templateName : templateName.substr(slash + 1);
    return Instantiate(name, *builder, parent);
}

GameObject* Scene::Instantiate(const std::string& name, const Resources::TemplateBuilder& builder,
                               Transform* parent) {
    GameObject* root = NewObject(name, parent, true);
    // Hooks wait until the whole copy exists, so a component's OnCreate can find its siblings.
    ObjectRef<GameObject> ref(root);
    builder(*root);
    // The builder runs outside code that may get the root destroyed, so the handle is tested
    // before the raw pointer is used again.
    if (!ref) return nullptr;
    root->m_building = false;
    if (root->IsActiveInHierarchy()) Activated(*root);
    // The hooks just run may also have removed the root; the handle then gives null instead of a
    // dangling pointer.
    return ref.Get();
}

void Scene::RegisterComponent(Component* component) {
    component->m_creationOrder = m_nextCreationOrder++;
    m_components.push_back(component);
}

template <typename Visit>
void Scene::ForEachInSubtree(GameObject& root, Visit&& visit) {
    visit(root);
    // Children may change while visiting; walk a copy.
    auto children = root.m_transform.m_children;
    for (Transform* child : children) ForEachInSubtree(child->GetGameObject(), visit);
}

void Scene::EnableComponent(Component& component) {
    // The flag is set before the call, so enabling the component again from inside its own
    // OnCreate cannot run the hook twice. OnCreate runs even when the component itself is
    // disabled.
    if (!component.m_created) {
        component.m_created = true;
        component.OnCreate();
    }
    // Tested after OnCreate because that hook can disable or destroy its own component. A
    // duplicate MonoSingleton does the latter and so never gets OnEnable.
    if (component.m_enabled && !component.m_live && !component.IsDestroyRequested() &&
        component.GetGameObject().IsActiveInHierarchy()) {
        component.m_live = true;
        component.OnEnable();
    }
}

void Scene::DisableComponent(Component& component) {
    // Pairs each OnDisable with an earlier OnEnable: a component that is not live is left alone,
    // and clearing the flag first makes a nested call return here.
    if (!component.m_live) return;
    component.m_live = false;
    m_engine.Coroutines().StopAll(&component);
    component.OnDisable();
}

void Scene::Activated(GameObject& root) {
    // Components are gathered first, parents before children, and enabled afterwards. A hook can
    // therefore change the tree without upsetting the walk, but each entry must be checked again
    // for destruction and activity.
    std::vector<ObjectRef<Component>> components;
    ForEachInSubtree(root, [&](GameObject& object) {
        if (!object.IsActiveInHierarchy()) return;
        for (auto& component : object.m_components) components.emplace_back(component.get());
    });
    for (auto& ref : components) {
        Component* component = ref.Get();
        if (!component || component->IsDestroyRequested()) continue;
        if (!component->GetGameObject().IsActiveInHierarchy()) continue;
        EnableComponent(*component);
    }
}

void Scene::Deactivated(GameObject& root) {
    std::vector<ObjectRef<Component>> components;
    ForEachInSubtree(root, [&](GameObject& object) {
        for (auto& component : object.m_components)
            if (component->m_live) components.emplace_back(component.get());
    });
    for (auto& ref : components)
        if (Component* component = ref.Get()) DisableComponent(*component);
}

void Scene::Destroy(GameObject* object) {
    if (!object || object->IsDestroyRequested()) return;
    // From now on the subtree runs no hooks and no sequences; it goes at the end of the frame.
    ForEachInSubtree(*object, [this](GameObject& doomed) {
        doomed.m_destroyRequested = true;
        for (auto& component : doomed.m_components) {
            component->m_destroyRequested = true;
            m_engine.Coroutines().StopAll(component.get());
        }
    });
    // Only the top object is queued, since DestroyObjectNow walks its subtree again. A child
    // queued earlier on its own is destroyed first and has left the tree by the time its parent's
    // turn comes.
    m_pendingDestroy.emplace_back(object);
}

void Scene::Destroy(Component* component) {
    if (!component || component->IsDestroyRequested()) return;
    component->m_destroyRequested = true;
    m_engine.Coroutines().StopAll(component);
    m_pendingDestroy.emplace_back(component);
}

void Scene::FlushDestroyed() {
    // OnDestroy may destroy more; keep going until nothing is left.
    while (!m_pendingDestroy.empty()) {
        // The queue is moved out before the loop, so a Destroy called from a hook appends to the
        // emptied member and is handled in the next round instead of invalidating this iteration.
        auto pending = std::move(m_pendingDestroy);
        m_pendingDestroy.clear();
        for (auto& ref : pending) {
            Object* object = ref.Get();
            // Empty when the entry already went, for example a component whose whole object was
            // destroyed earlier in the round.
            if (!object) continue;
            if (auto* gameObject = dynamic_cast<GameObject*>(object))
                DestroyObjectNow(*gameObject);
            else if (auto* component = dynamic_cast<Component*>(object))
                DestroyComponentNow(*component);
        }
    }
    // Destruction only nulls slots in m_components; they are squeezed out here in one go, which
    // keeps the creation order of the rest.
    if (m_hasNullComponents) {
        std::erase(m_components, nullptr);
        m_hasNullComponents = false;
    }
}

void Scene::DetachFromParent(GameObject& object) {
    Transform& transform = object.m_transform;
    if (transform.m_parent) {
        std::erase(transform.m_parent->m_children, &transform);
        transform.m_parent = nullptr;
        transform.InvalidateTree();
    } else {
        std::erase(m_roots, &object);
    }
}

// Works in phases over the whole subtree: every OnDisable, then every OnDestroy, then unlinking,
// then deletion. During the hooks the siblings and children still exist and can be reached.
void Scene::DestroyObjectNow(GameObject& root) {
    std::vector<GameObject*> doomed;
    ForEachInSubtree(root, [&](GameObject& object) {
        // Marked again because a child attached after Destroy was called has not been marked yet.
        object.m_destroyRequested = true;
        doomed.push_back(&object);
    });
    std::vector<ObjectRef<Component>> components;
    for (GameObject* object : doomed)
        for (auto& component : object->m_components) {
            component->m_destroyRequested = true;
            components.emplace_back(component.get());
        }
    for (auto& ref : components)
        if (Component* component = ref.Get()) DisableComponent(*component);
    // A component that never got OnCreate, such as one on an object that was never active, gets no
    // OnDestroy either.
    for (auto& ref : components)
        if (Component* component = ref.Get(); component && component->m_created) component->OnDestroy();

    ObjectRef<GameObject> rootRef(&root);
    if (!rootRef) return;
    DetachFromParent(root);
    std::unordered_set<GameObject*> doomedSet(doomed.begin(), doomed.end());
    for (GameObject* object : doomed) {
        for (auto& component : object->m_components) {
            // Stopped once more, since OnDisable or OnDestroy may have started a new coroutine on
            // the dying component.
            m_engine.Coroutines().StopAll(component.get());
            auto slot = std::find(m_components.begin(), m_components.end(), component.get());
            if (slot != m_components.end()) *slot = nullptr;
            component->MarkDead();
        }
        // Everything in the subtree is marked dead before the first deletion, so a destructor
        // holding a handle to a sibling reads it as empty whichever goes first.
        object->MarkDead();
    }
    m_hasNullComponents = true;
    // Deleting happens last, once nothing points into the subtree.
    std::erase_if(m_objects,
                  [&](const std::unique_ptr<GameObject>& object) { return doomedSet.count(object.get()); });
    std::erase_if(m_kept, [](const ObjectRef<GameObject>& kept) { return !kept; });
}

void Scene::DestroyComponentNow(Component& component) {
    // Either hook may lead to this component being deleted, so the handle is tested after each one
    // before the reference is touched.
    ObjectRef<Component> ref(&component);
    DisableComponent(component);
    if (ref && component.m_created) component.OnDestroy();
    if (!ref) return;
    m_engine.Coroutines().StopAll(&component);
    auto slot = std::find(m_components.begin(), m_components.end(), &component);
    if (slot != m_components.end()) *slot = nullptr;
    m_hasNullComponents = true;
    component.GetGameObject().RemoveComponent(&component);
}

void Scene::DestroyAll(bool keepPersistent) {
    std::vector<ObjectRef<GameObject>> doomed;
    // Only roots are examined: a kept root saves everything beneath it.
    for (GameObject* root : m_roots)
        if (!keepPersistent || !IsKeptAcrossLoads(root)) doomed.emplace_back(root);
    for (auto& ref : doomed)
        if (GameObject* object = ref.Get()) {
            Destroy(object);
        }
    // Flushed at once rather than at the end of the frame, so Load builds the new scene after the
    // old objects are gone.
    FlushDestroyed();
}

void Scene::KeepAcrossLoads(GameObject* object) {
    if (!object) return;
    // The mark goes on the topmost ancestor, so keeping a child keeps its whole tree. Asking twice
    // adds no second entry.
    GameObject* root = &object->m_transform.Root().GetGameObject();
    if (!IsKeptAcrossLoads(root)) m_kept.emplace_back(root);
}

bool Scene::IsKeptAcrossLoads(const GameObject* object) const {
    return std::any_of(m_kept.begin(), m_kept.end(), [&](const auto& kept) { return kept.Get() == object; });
}

bool Scene::Load(const std::string& name) {
    // Looked up before anything is destroyed, so an unknown name leaves the current scene as it
    // was.
    const Resources::SceneBuilder* builder = m_engine.GetResources().FindScene(name);
    if (!builder) {
        Log::Error("no scene named \"{}\"", name);
        return false;
    }
    DestroyAll(true);
    // Set before the builder runs, so code called while building already sees the new name.
    m_name = name;
    (*builder)(*this);
    return true;
}

GameObject* Scene::Find(const std::string& nameOrPath) const {
    auto slash = nameOrPath.find('/');
    if (slash != std::string::npos) {
        std::string first = nameOrPath.substr(0, slash);
        // Several roots may share the first name, so each is tried until one holds the rest of the
        // path. For "parent/child" the root must be "parent" and the transform search gets
        // "child".
        for (GameObject* root : m_roots) {
            if (root->GetName() != first || !root->IsActiveInHierarchy()) continue;
            Transform* found = root->m_transform.Find(nameOrPath.substr(slash + 1));
            if (found && found->GetGameObject().IsActiveInHierarchy()) return &found->GetGameObject();
        }
        return nullptr;
    }
    for (const auto& object : m_objects)
        if (object->GetName() == nameOrPath && object->IsActiveInHierarchy() && !object->IsDestroyRequested())
            return object.get();
    return nullptr;
}

bool Scene::Usable(const Component* component, bool includeInactive) {
    if (!component || component->IsDestroyRequested()) return false;
    return includeInactive || component->GetGameObject().IsActiveInHierarchy();
}

template <typename Fn>
void Scene::ForEachLive(Fn&& fn) {
    // Components created during the pass wait for the next one; those destroyed are skipped.
    const size_t count = m_components.size();
    // An index, not an iterator, because a hook that adds a component can reallocate the vector.
    for (size_t i = 0; i < count; ++i) {
        Component* component = m_components[i];
        if (!component || !component->m_live || component->IsDestroyRequested()) continue;
        fn(*component);
    }
}

void Scene::RunStarts() {
    // Starts run before the first update even for components created by another's OnStart.
    for (size_t i = 0; i < m_components.size(); ++i) {
        Component* component = m_components[i];
        if (!component || !component->m_live || component->m_started || component->IsDestroyRequested())
            continue;
        component->m_started = true;
        component->OnStart();
    }
}

void Scene::RunFixedUpdate() {
    ForEachLive([](Component& c) {
        // A component enabled after RunStarts is live but not started, and gets no updates until
        // its OnStart has run.
        if (c.m_started) c.OnFixedUpdate();
    });
}

void Scene::RunUpdate() {
    ForEachLive([](Component& c) {
        if (c.m_started) c.OnUpdate();
    });
}

void Scene::RunLateUpdate() {
    ForEachLive([](Component& c) {
        if (c.m_started) c.OnLateUpdate();
    });
}

// Unlike the update passes, this also reaches live components that have not started yet.
void Scene::BroadcastPause(bool paused) {
    ForEachLive([paused](Component& c) { c.OnApplicationPause(paused); });
}

void Scene::BroadcastQuit() {
    ForEachLive([](Component& c) { c.OnApplicationQuit(); });
}

void Destroy(GameObject* object) {
    if (object) object->GetScene().Destroy(object);
}

void Destroy(Component* component) {
    if (component) component->GetScene().Destroy(component);
}

}  // namespace skid
