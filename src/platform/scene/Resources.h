#pragma once

#include <functional>
#include <map>
#include <string>

namespace skid {

class GameObject;
class Scene;

// Designer content registered by name: templates (built into a fresh object by Instantiate) and
// scenes (built by Engine::LoadScene). Builders are plain code in the scenes layer.
class Resources {
public:
    using TemplateBuilder = std::function<void(GameObject& root)>;
    using SceneBuilder = std::function<void(Scene& scene)>;

    // A second registration under the same name replaces the first.
    void RegisterTemplate(const std::string& name, TemplateBuilder builder);
    void RegisterScene(const std::string& name, SceneBuilder builder);

    const TemplateBuilder* FindTemplate(const std::string& name) const;
    const SceneBuilder* FindScene(const std::string& name) const;
    bool HasTemplate(const std::string& name) const { return FindTemplate(name) != nullptr; }

private:
    std::map<std::string, TemplateBuilder> m_templates;
    std::map<std::string, SceneBuilder> m_scenes;
};

}  // namespace skid
