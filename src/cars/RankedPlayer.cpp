#include "cars/RankedPlayer.h"

#include "cars/Ranking.h"

namespace QNGameplay {

RankedPlayer::~RankedPlayer() {
    // A car destroyed with its scene, without its hooks running, must not stay listed.
    Ranking::DeregisterElement(this);
}

void RankedPlayer::Init(const std::string& name, bool isLocalPlayer) {
    m_name = name;
    m_isLocalPlayer = isLocalPlayer;
    m_points = 0;
}

void RankedPlayer::SetPoints(int32_t points) {
    m_points = points;
    Ranking::ScoreChanged();
}

void RankedPlayer::AddPoints(int32_t points) {
    m_points += points;
    Ranking::ScoreChanged();
}

void RankedPlayer::OnCreate() {
    Ranking::RegisterElement(this);
}

void RankedPlayer::OnDestroy() {
    Ranking::DeregisterElement(this);
}

}  // namespace QNGameplay
