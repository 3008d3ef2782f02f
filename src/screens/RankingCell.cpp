/*
 * Fills one ranking row from a player and a 0-based position. Configure stores the widgets and the
 * style and measures the name's designed size; Init can then be called again for each change in
 * the standings, and works out texts, sizes and colours afresh. Missing widgets are skipped, so a
 * row may leave any of them out.
 */
#include "screens/RankingCell.h"

#include "cars/RankedPlayer.h"
#include "core/Tessam.h"
#include "core/utils/TextFormat.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <string>

namespace QNGameplay {

void RankingCell::Configure(const Fields& fields, const Style& style) {
    m_nameText = fields.nameText;
    m_pointsText = fields.pointsText;
    m_positionText = fields.positionText;
    m_background = fields.background;
    m_icon = fields.icon;
    m_style = style;
    // The size is measured once, here, and Init subtracts from this base instead of from the
    // current size, so filling a row repeatedly does not shrink its name further. This needs
    // Configure to run before the first Init.
    m_nameFontSize = 0;
    if (const skid::ui::Text* name = fields.nameText)
        m_nameFontSize = name->GetResizeTextForBestFit() ? name->GetResizeTextMaxSize() : name->GetFontSize();
}

std::string RankingCell::DisplayName(const RankedPlayer& player) const {
    if (!player.IsLocalPlayer() || m_style.localPlayerNameKey.empty()) return player.GetName();
    std::string name = QNCore::Tessam::GetLocalisedText(m_style.localPlayerNameKey);
    return name.empty() ? player.GetName() : name;
}

void RankingCell::Init(const RankedPlayer& player, int position) {
    if (m_nameText) m_nameText->SetText(DisplayName(player));
    if (m_pointsText) {
        // A format the texts do not translate is used as it stands.
        std::string format = QNCore::Tessam::GetLocalisedText(m_style.pointsFormat);
        if (format.empty()) format = m_style.pointsFormat;
        m_pointsText->SetText(QNCore::Utils::FormatComposite(format, {std::to_string(player.Points())}));
    }
    // With the option off, the colours set in the scene are left alone.
    if (m_style.colorLocalPlayerDifferent) {
        const bool local = player.IsLocalPlayer();
        if (m_background)
            m_background->SetColor(local ? m_style.playerBackgroundColor : m_style.otherBackgroundColor);
        if (m_nameText) m_nameText->SetColor(local ? m_style.playerTextColor : m_style.otherTextColor);
    }
    if (m_positionText) m_positionText->SetText(std::to_string(position + 1));
    if (skid::ui::Text* name = m_nameText.Get()) {
        // With a base of 26 and a step of 2, position 3 gives 26 - 3 * 2 = 20.
        const int size = m_nameFontSize - position * m_style.fontSizeChangePerPosition;
        // A fitted name never goes below its smallest size, however far down the table it is.
        if (name->GetResizeTextForBestFit())
            name->SetResizeTextMaxSize(std::max(size, name->GetResizeTextMinSize()));
        else
            name->SetFontSize(size);
    }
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
            // From fourth place down; it has to be set too, because a reused row may still have a
            // podium colour.
            default:
                m_icon->SetColor(m_style.normalColor);
        }
    }
}

}  // namespace QNGameplay
