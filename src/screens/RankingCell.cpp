#include "screens/RankingCell.h"

#include "core/Tessam.h"
#include "core/utils/TextFormat.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "race/RankedPlayer.h"

#include <string>

namespace QNGameplay {

void RankingCell::Configure(const Fields& fields, const Style& style) {
    m_nameText = fields.nameText;
    m_pointsText = fields.pointsText;
    m_positionText = fields.positionText;
    m_background = fields.background;
    m_icon = fields.icon;
    m_style = style;
    m_nameFontSize = fields.nameText ? fields.nameText->GetFontSize() : 0;
}

void RankingCell::Init(const RankedPlayer& player, int position) {
    if (m_nameText) m_nameText->SetText(player.GetName());
    if (m_pointsText) {
        // A format the texts do not translate is used as it stands.
        std::string format = QNCore::Tessam::GetLocalisedText(m_style.pointsFormat);
        if (format.empty()) format = m_style.pointsFormat;
        m_pointsText->SetText(QNCore::Utils::FormatComposite(format, {std::to_string(player.Points())}));
    }
    if (m_style.colorLocalPlayerDifferent) {
        const bool local = player.IsLocalPlayer();
        if (m_background)
            m_background->SetColor(local ? m_style.playerBackgroundColor : m_style.otherBackgroundColor);
        if (m_nameText) m_nameText->SetColor(local ? m_style.playerTextColor : m_style.otherTextColor);
    }
    if (m_positionText) m_positionText->SetText(std::to_string(position + 1));
    if (m_nameText) m_nameText->SetFontSize(m_nameFontSize - position * m_style.fontSizeChangePerPosition);
    if (m_style.colorWinningPositions && m_icon) {
        switch (position) {
            case 0:
                m_icon->SetColor(m_style.firstColor);
                break;
            case 1:
                m_icon->SetColor(m_style.secondColor);
                break;
            case 2:
                m_icon->SetColor(m_style.thirdColor);
                break;
            default:
                m_icon->SetColor(m_style.normalColor);
        }
    }
}

}  // namespace QNGameplay
