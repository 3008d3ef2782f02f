/*
 * Keeps template and scene builders in two separate maps, so one name can serve both kinds. A
 * lookup gives a pointer into the map, null for an unknown name; registering that name again
 * overwrites what it points to.
 */
#include "platform/scene/Resources.h"

namespace skid {

void Resources::RegisterTemplate(const std::string& name, TemplateBuilder builder) {
    m_templates[name] = std::move(builder);
}

void Resources::RegisterScene(const std::string& name, SceneBuilder builder) {
    m_scenes[name] = std::move(builder);
}

const Resources::TemplateBuilder* Resources::FindTemplate(const std::string& name) const {
    auto it = m_templates.find(name);
    return it == m_templates.end() ? nullptr : &it->second;
}

const Resources::SceneBuilder* Resources::FindScene(const std::string& name) const {
    auto it = m_scenes.find(name);
    return it == m_scenes.end() ? nullptr : &it->second;
}

}  // namespace skid
