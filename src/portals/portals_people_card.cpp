// The portal people card: each person with a new sign-in link and removal, the link just made,
// and the banner of an invite whose result is unclear.
#include "portals/portals_view.h"

#include "design/components.h"
#include "design/dialogs.h"
#include "portals/portals_model.h"
#include "portals/portals_view_parts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace PlazaPortalText;
using namespace PlazaPortalsUI;

// Draws the card from the model state at the moment of the call. The detail is dereferenced
// without a test, so it must be loaded before this runs. The button handlers run long after the
// method has returned, so they capture copies of the person and the account id and never the local
// references s and d.
QWidget* PlazaPortalsView::buildPeople() {
    const auto& s = m_model.state();
    const auto& d = *s.detail;
    const bool writable = m_model.isWritable();
    QVBoxLayout* l;
    auto* c = card(l, 10);
    auto* head = hbox(8);
    head->addWidget(sectionHeader(QStringLiteral("Portal people"), QString::number(d.people.size())), 1);
    if (writable) {
        auto* invite = button(QStringLiteral("Invite"), Style::Variant::outline, Style::Size::small, QStringLiteral("person.badge.plus"));
        invite->setObjectName(QStringLiteral("invite"));
        connect(invite, &QPushButton::clicked, this, [this] { m_model.prepareInvite(); });
        head->addWidget(invite);
    }
    l->addLayout(head);
    if (m_model.inviteUncertain()) {
        l->addWidget(unclearBanner(QStringLiteral("invite-unclear"), m_model.heldNotice(PlazaPortalsModel::Held::invite),
                                   [this] { m_model.retryAfterUnclearInvite(); }));
    }
    if (d.people.isEmpty()) l->addWidget(text(QStringLiteral("Nobody has portal access yet."), callout(), PlazaVisualStyle::muted));
    for (const auto& p : d.people) {
        // The name and e-mail, then the pill and the buttons (under them in a narrow column).
        auto* colWidget = new QWidget;
        auto* col = vbox(colWidget, 2);
        auto* trailing = new QWidget;
        auto* row = new QHBoxLayout(trailing);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        // A person without a name is shown by e-mail, and the accessible names of both buttons use
        // the same fallback, so no row or button is left without a label.
        col->addWidget(text(p.name.isEmpty() ? p.email : p.name, calloutMedium()));
        col->addWidget(text(p.email + QStringLiteral(" · ") +
                                (p.last_login_at ? QStringLiteral("last signed in ") + whenText(p.last_login_at) : QStringLiteral("login not used yet")),
                            caption(), PlazaVisualStyle::muted));
        // Only the exact status "active" gets the good tone; any other value, including one this
        // code does not know, is shown in the neutral tone.
        row->addWidget(new PlazaStatusPill(plazaCapitalizedWords(p.status), p.status == QLatin1String("active") ? PlazaPillTone::good : PlazaPillTone::neutral));
        if (writable) {
            auto* link = button(QStringLiteral("New sign-in link"));
            link->setObjectName(QStringLiteral("link:") + p.id);
            link->setAccessibleName(QStringLiteral("New sign-in link for ") + (p.name.isEmpty() ? p.email : p.name));
            link->setToolTip(QStringLiteral("Creates a new sign-in link to copy. Plaza does not email it."));
            // The account is fixed when the row is drawn. A click therefore still names the
            // account the person was listed under, even if the selection in the model has moved
            // on.
            const QString account = d.id;
            connect(link, &QPushButton::clicked, this, [this, p, account] { PlazaPortalsModel::start(m_model.freshLink(p, account)); });
            gateBusy(link);
            row->addWidget(link);
            auto* remove = button(QStringLiteral("Remove"), Style::Variant::destructive);
            remove->setObjectName(QStringLiteral("remove:") + p.id);
            remove->setAccessibleName(QStringLiteral("Remove ") + (p.name.isEmpty() ? p.email : p.name));
            gateBusy(remove);
            connect(remove, &QPushButton::clicked, this, [this, p, account] {
                // The person is marked in the model before the question opens, and the last
                // callback given to confirm clears that mark again with nullopt.
                m_model.setRemovingPerson(p);
                confirm({QStringLiteral("Remove portal access?"), p.email + QStringLiteral(" loses access to the client portal immediately."),
                         QStringLiteral("Remove access"), PlazaConfirmation::Kind::destructive},
                        [this, p, account] {
                            // Compares the live state with what the question says. The answer is
                            // true only if the same account is selected, its detail is shown and
                            // the person's id is still listed with the same e-mail. If the e-mail
                            // behind the id changed while the question was open, the text names
                            // the old one and the answer is false. detailIsShown() is tested
                            // before now.detail is dereferenced.
                            const auto& now = m_model.state();
                            if (now.selectedID != account || !m_model.detailIsShown()) return false;
                            for (const auto& e : now.detail->people)
                                if (e.id == p.id) return e.email == p.email;
                            // The person is no longer in the list, so there is nobody left to
                            // remove.
                            return false;
                        },
                        [this, p, account] { PlazaPortalsModel::start(m_model.removePerson(p, account)); },
                        [this] { m_model.setRemovingPerson(std::nullopt); });
            });
            row->addWidget(remove);
        }
        auto* person = new QWidget;
        person->setLayout(wrapRow(colWidget, trailing, 10));
        l->addWidget(person);
    }
    // The link is kept in the state together with the account it was made for. A link made for
    // account A is therefore not drawn while the detail of account B is on screen.
    if (s.personLink && s.personLink->account == d.id) {
        auto* box = subtleBox(8);
        auto* bl = vbox(box, 6, 10);
        bl->addWidget(text(QStringLiteral("Sign-in link for ") + s.personLink->name + QStringLiteral(" · expires in ") +
                               QString::number(s.personLink->link.expires_days) + QStringLiteral(" days. Plaza has not emailed it."),
                           caption(), PlazaVisualStyle::muted));
        auto* row = hbox(8);
        auto* linkText = new PlazaLabel(s.personLink->link.link, monoCaption(), PlazaVisualStyle::ink);
        linkText->setSingleLine();
        // The link can be selected with the mouse or the keyboard, so it can be taken without the
        // Copy button too.
        linkText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        row->addWidget(linkText, 1);
        auto* copyLink = button(QStringLiteral("Copy link"), Style::Variant::outline, Style::Size::xsmall);
        // A copy for the click handler: personLink may be cleared or replaced in the state before
        // the button is pressed.
        const QString link = s.personLink->link.link;
        connect(copyLink, &QPushButton::clicked, this, [this, link] { copy(link); });
        row->addWidget(copyLink);
        auto* done = button(QStringLiteral("Done"), Style::Variant::ghost, Style::Size::xsmall);
        connect(done, &QPushButton::clicked, this, [this] { m_model.clearPersonLink(); });
        row->addWidget(done);
        bl->addLayout(row);
        l->addWidget(box);
    }
    return c;
}
