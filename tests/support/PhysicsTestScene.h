#pragma once

// Shared set-up of the physics scene tests: an engine with its world, a flat ground and boxes,
// stepped one fixed step per frame.

#include "platform/engine/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshFilter.h"

#include <memory>
#include <string>
#include <vector>

namespace skid::testing {

// One frame of 0.02 s holds exactly one fixed step at time scale 1.
constexpr double ONE_STEP = 0.02;

// A flat square of `half` units each way from the origin at height `y`, facing up, made of
// cells x cells quads, so a body sliding over it crosses inner edges.
inline std::shared_ptr<Mesh> FlatGrid(float half, int cells, float y = 0.0f) {
    auto mesh = std::make_shared<Mesh>();
    const float size = 2.0f * half / static_cast<float>(cells);
    for (int row = 0; row <= cells; ++row)
        for (int column = 0; column <= cells; ++column)
            mesh->positions.push_back(
                {-half + size * static_cast<float>(column), y, -half + size * static_cast<float>(row)});
    auto at = [&](int row, int column) { return static_cast<uint32_t>(row * (cells + 1) + column); };
    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column)
            mesh->indices.insert(mesh->indices.end(),
                                 {at(row, column), at(row + 1, column), at(row, column + 1),
                                  at(row, column + 1), at(row + 1, column), at(row + 1, column + 1)});
    mesh->RecalculateNormals();
    return mesh;
}

// Records every contact and trigger callback its object receives.
class ContactLog : public Component {
public:
    struct Entry {
        std::string what;  // "collision enter", "trigger exit", ...
        Collision collision;
        Collider* other = nullptr;
    };
    std::vector<Entry> entries;
    // Also written here, for a test that outlives the object.
    std::vector<std::string>* journal = nullptr;
    bool destroyOtherOnEnter = false;

    void OnCollisionEnter(const Collision& c) override {
        Note("collision enter", c, c.collider);
        if (destroyOtherOnEnter) Destroy(c.gameObject);
    }
    void OnCollisionStay(const Collision& c) override { Note("collision stay", c, c.collider); }
    void OnCollisionExit(const Collision& c) override { Note("collision exit", c, c.collider); }
    void OnTriggerEnter(Collider& other) override { Note("trigger enter", {}, &other); }
    void OnTriggerStay(Collider& other) override { Note("trigger stay", {}, &other); }
    void OnTriggerExit(Collider& other) override { Note("trigger exit", {}, &other); }

    // The callbacks in order, with runs of stays folded into one.
    std::vector<std::string> Story() const {
        std::vector<std::string> story;
        for (const Entry& e : entries)
            if (story.empty() || story.back() != e.what || e.what.find("stay") == std::string::npos)
                story.push_back(e.what);
        return story;
    }
    const Entry* First(const std::string& what) const {
        for (const Entry& e : entries)
            if (e.what == what) return &e;
        return nullptr;
    }

private:
    void Note(const char* what, const Collision& c, Collider* other) {
        entries.push_back({what, c, other});
        if (journal) journal->push_back(what);
    }
};

struct PhysicsScene {
    Engine engine;
    PhysicsWorld world{engine};

    Scene& GetScene() { return engine.GetScene(); }

    GameObject* Ground(float half = 20.0f, int cells = 8) {
        GameObject* ground = GetScene().CreateGameObject("Ground");
        ground->SetTag("Track");
        ground->AddComponent<MeshFilter>()->SetSharedMesh(FlatGrid(half, cells));
        ground->AddComponent<MeshCollider>();
        return ground;
    }

    GameObject* Box(const glm::vec3& position, float mass = 1.0f, const glm::vec3& size = glm::vec3(1.0f)) {
        GameObject* box = GetScene().CreateGameObject("Box");
        box->GetTransform().SetPosition(position);
        box->AddComponent<BoxCollider>()->SetSize(size);
        box->AddComponent<Rigidbody>()->SetMass(mass);
        return box;
    }

    void Steps(int count) {
        for (int i = 0; i < count; ++i) engine.Tick(ONE_STEP);
    }
};

}  // namespace skid::testing
