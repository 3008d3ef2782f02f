#pragma once

#include "platform/scene/Component.h"

#include <cstdint>
#include <string>

namespace QNGameplay {

// A car's entry in the race standings. It joins the standings when created and leaves them when
// destroyed; switching it off keeps it listed.
class RankedPlayer final : public skid::Component {
public:
    ~RankedPlayer() override;

    void Init(const std::string& name, bool isLocalPlayer);
    // Both ask the standings to re-sort.
    void SetPoints(int32_t points);
    void AddPoints(int32_t points);
    // Points back to 0 without asking for a sort.
    void Reset() { m_points = 0; }
    void ChangeName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }

    const std::string& Name() const { return m_name; }
    int32_t Points() const { return m_points; }
    bool IsLocalPlayer() const { return m_isLocalPlayer; }

    void OnCreate() override;
    void OnDestroy() override;

private:
    int32_t m_points = 0;
    std::string m_name;
    bool m_isLocalPlayer = false;
};

}  // namespace QNGameplay
