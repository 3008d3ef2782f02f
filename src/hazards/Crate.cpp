#include "hazards/Crate.h"

#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"

namespace QNGameplay {

void Crate::OnStart() {
    m_meshRenderer = GetGameObject().GetComponentInChildren<skid::MeshRenderer>();
    if (m_coins) m_coins->SetActive(false);
}

}  // namespace QNGameplay
