/*
 * Drives the consent popup from its first display to the player's answer. SetFields comes first,
 * as it supplies the controls that Configure then fills with the localised text and links. The
 * tick unlocks OK, and OnAgreePressed saves the answer under the consent version, sends it to the
 * server, and either closes the popup or turns it into an explanation of how to revoke.
 */
#include "services/gdpr/PopUpGDPR.h"

#include "core/Tessam.h"
#include "core/umbrella/Umbrella.h"
#include "core/utils/TimeUtils.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "server/GDPRServer.h"
#include "services/gdpr/GDPRManager.h"
#include "settings/GameSettings.h"

namespace QNGDPR {

namespace {
// Accepts null, so a template may leave controls out.
void Show(skid::GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}
}  // namespace

PopUpGDPR::PopUpGDPR() = default;
PopUpGDPR::~PopUpGDPR() = default;

void PopUpGDPR::SetFields(const Fields& fields) {
    m_fields = fields;
    m_server = std::make_unique<QNServer::GDPRServer>();
    // Read before any tick can change it, because unticking restores this colour.
    if (m_fields.okLabel) m_okLabelColour = m_fields.okLabel->GetColor();
    Show(m_fields.tickMark, false);
    if (m_fields.ok) m_fields.ok->SetInteractable(false);
    Show(m_fields.revokeGroup, false);
}

// False when the settings or their consent section are absent. Read anew on each call, so a change
// of settings shows in later events.
bool PopUpGDPR::AllowNoConsent() {
    const auto settings = QNCore::Tessam::GetGameSettings();
    return settings && settings->gdpr && settings->gdpr->allowNoConsent;
}

void PopUpGDPR::SetLinkAction(skid::ui::Button* button, const std::string& link) {
    if (!button) return;
    // The button's listener may be called after the popup is gone, so it holds a reference that
    // then yields null, and its own copy of the link.
    skid::ObjectRef<PopUpGDPR> self(this);
    // Without this, configuring the same button twice would open a link for each listener on one
    // press.
    button->RemoveAllListeners();
    button->AddListener([self, link] {
        if (PopUpGDPR* live = self.Get()) live->OnLinkPressed(link);
    });
}

void PopUpGDPR::Configure(const GDPRData& data) {
    m_data = data;
    if (m_fields.title) m_fields.title->SetText(QNCore::Tessam::GetLocalisedText(data.titleKey));
    bool anyLink = false;
    for (size_t i = 0; i < data.bodyLinks.size(); ++i) {
        const GDPRData::BodyLink& entry = data.bodyLinks[i];
        const int index = static_cast<int>(i);
        if (!entry.bodyKey.empty()) {
            // The first entry uses the template's own text and later ones ask for another: three
            // entries use `body`, addBodyText(1) and addBodyText(2). Without that function the
            // later texts are left out.
            skid::ui::Text* body = i == 0                 ? m_fields.body
                                   : m_fields.addBodyText ? m_fields.addBodyText(index)
                                                          : nullptr;
            if (body) {
                body->SetText(QNCore::Tessam::GetLocalisedText(entry.bodyKey));
                // The template's own text is not listed, because it is reused for the revoke
                // explanation after agreeing.
                if (i > 0) m_copies.emplace_back(&body->GetGameObject());
            }
        }
        if (!entry.linkKey.empty()) {
            std::pair<skid::ui::Button*, skid::ui::Text*> link{m_fields.link, m_fields.linkText};
            if (i > 0) link = m_fields.addLink ? m_fields.addLink(index) : std::pair{nullptr, nullptr};
            if (link.second) link.second->SetText(QNCore::Tessam::GetLocalisedText(entry.linkKey));
            SetLinkAction(link.first, entry.link);
            if (link.first) {
                // Includes the template's first button, which is why links are later hidden and
                // not destroyed.
                m_links.emplace_back(&link.first->GetGameObject());
                anyLink = true;
            }
        }
    }
    if (!anyLink && m_fields.link) Show(&m_fields.link->GetGameObject(), false);
    const bool allowNoConsent = AllowNoConsent();
    Show(m_fields.noThanks, allowNoConsent);
    Show(m_fields.footer, allowNoConsent);
    QNCore::Umbrella::Instance().Analytics().SendEvent(POPUP_SHOWN_EVENT, NO_CONSENT_PARAM, allowNoConsent);
}

void PopUpGDPR::OnTickPressed() {
    m_ticked = !m_ticked;
    Show(m_fields.tickMark, m_ticked);
    if (m_fields.ok) m_fields.ok->SetInteractable(m_ticked);
    if (m_fields.okLabel) m_fields.okLabel->SetColor(m_ticked ? ENABLED_LABEL_COLOUR : m_okLabelColour);
}

void PopUpGDPR::OnLinkPressed(const std::string& link) {
    QNCore::AnalyticsParams params;
    params.Set(VERSION_PARAM, m_data.version);
    params.Set(NO_CONSENT_PARAM, AllowNoConsent());
    QNCore::Tessam::SendEvent(LINK_PRESSED_EVENT, params);
    // The device opens https and mailto links only, without a shell.
    if (!QNCore::Tessam::OpenLink(link)) skid::Log::Warn("consent: the link could not be opened");
}

void PopUpGDPR::OnAgreePressed(bool agreed) {
    // After agreement, further presses change nothing, so a late refusal cannot overwrite the
    // stored consent.
    if (m_agreed) return;
    // One time serves both the saved answer and the server's, so the two agree when they are
    // compared later.
    const int64_t now = QNCore::Utils::TimeUtils::GetEpochTimeMills();
    const QNCore::SaveData::SubKey version(m_data.version);
    QNCore::Tessam::SetBool(GDPRManager::AGREED, agreed, version);
    QNCore::Tessam::SetLong(GDPRManager::TIME_AGREED, now, version);
    // A failed write is only logged; the answer is still sent and the popup carries on.
    if (!QNCore::Tessam::Save()) skid::Log::Error("consent: the answer could not be written");
    if (m_server) m_server->UpdateGDPRAgreed(m_data.version, agreed, now);
    skid::Log::Info("consent: the player {} \"{}\"", agreed ? "agreed to" : "refused", m_data.version);
    if (!agreed) {
        QNCore::Tessam::SendEvent(NO_THANKS_EVENT);
        // The answer is already saved by now, as the manager reads it back when the popup closes.
        Close();
        return;
    }
    m_agreed = true;
    // Objects that have already gone yield null and are passed over.
    for (auto& copy : m_copies)
        if (skid::GameObject* object = copy.Get()) GetScene().Destroy(object);
    m_copies.clear();
    for (auto& link : m_links)
        if (skid::GameObject* object = link.Get()) object->SetActive(false);
    // This build runs where the Android keys apply.
    if (m_fields.body)
        m_fields.body->SetText(QNCore::Tessam::GetLocalisedText(m_data.revokeConsentAndroidKey));
    Show(m_fields.footer, false);
    Show(m_fields.acceptGroup, false);
    Show(m_fields.noThanks, false);
    Show(m_fields.revokeGroup, true);
    QNCore::Umbrella::Instance().Analytics().SendEvent(AGREE_EVENT, NO_CONSENT_PARAM, AllowNoConsent());
}

}  // namespace QNGDPR
