// The Keys card: the website's lead key and the client's Quill Cloud key, each generated,
// replaced or revoked after a confirmation that names it.
#include "portals/portals_view.h"

#include "design/components.h"
#include "design/dialogs.h"
#include "portals/portals_model.h"
#include "portals/portals_view_parts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace PlazaPortalText;
using namespace PlazaPortalsUI;

// Draws the card from one reading of the model's state, while its click handlers run later and
// read that state again. The detail is dereferenced unchecked, so a portal's detail must be loaded
// before this is called. A confirmed click starts a model coroutine; for a new key, that coroutine
// puts the key in `revealedKey` and then reloads the detail.
QWidget* PlazaPortalsView::buildKeys() {
    const auto& d = *m_model.state().detail;
    const bool writable = m_model.isWritable();
    QVBoxLayout* l;
    auto* c = card(l, 12);
    l->addWidget(sectionHeader(QStringLiteral("Keys")));
    // Appends one key's block to the card's layout `l`, so the order of the calls is the order on
    // screen. It takes over the buttons passed in: each is either deleted or placed in the row.
    const auto keyRow = [&](const QString& title, bool set, const QString& help, const QList<QWidget*>& buttons) {
        auto* colWidget = new QWidget;
        auto* col = vbox(colWidget, 3);
        auto* line = hbox(8);
        line->addWidget(text(title, calloutMedium()));
        line->addWidget(set ? new PlazaStatusPill(QStringLiteral("Key set"), PlazaPillTone::good)
                            : new PlazaStatusPill(QStringLiteral("No key"), PlazaPillTone::neutral));
        line->addStretch(1);
        col->addLayout(line);
        col->addWidget(text(help, caption(), PlazaVisualStyle::muted));
        // Without write access the row keeps its title, pill and help text. The buttons already
        // exist but no layout has taken them, so they are deleted here, and their click
        // connections go with them.
        if (!writable) {
            for (QWidget* b : buttons) delete b;
            l->addWidget(colWidget);
            return;
        }
        // The buttons go under the key's text in a narrow card.
        auto* trailing = new QWidget;
        auto* row = new QHBoxLayout(trailing);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        for (QWidget* b : buttons) row->addWidget(b, 0, Qt::AlignTop);
        auto* keyRowWidget = new QWidget;
        keyRowWidget->setLayout(wrapRow(colWidget, trailing, 10, true));
        l->addWidget(keyRowWidget);
    };
    // A flag the service left out counts as no key. The click handlers and `keyStill` read it the
    // same way, so an absent flag and a false one compare as equal.
    const bool lead = d.lead_key_set.value_or(false);
    const bool quill = d.quill_key_set.value_or(false);
    auto* leadButton = button(lead ? QStringLiteral("Replace lead key") : QStringLiteral("Generate lead key"));
    leadButton->setObjectName(QStringLiteral("lead-key"));
    gateBusy(leadButton);
    // Copied because `d` refers into the model's state, which a reload or a new selection replaces
    // before a click may come.
    const QString id = d.id;
    // A key dialog names the portal and what it replaces: it stands only while both do.
    const auto keyStill = [this, id](std::optional<bool> PlazaPortalAccountDetail::*flag, bool set) -> std::function<bool()> {
        // The member pointer lets one check serve both keys. For example, a "Generate" dialog
        // opens with `set` false; if a reload then finds a key, true == false fails and the dialog
        // no longer stands.
        return [this, id, flag, set] {
            const auto& now = m_model.state();
            // The order matters: `detailIsShown()` is false while the detail is empty, as it is
            // just after a new selection, and so guards the dereference that follows it.
            return now.selectedID == id && m_model.detailIsShown() && ((*now.detail).*flag).value_or(false) == set;
        };
    };
    connect(leadButton, &QPushButton::clicked, this, [this, id, keyStill] {
        // Read at the click rather than taken from `lead`, so the wording and the expected state
        // given to `keyStill` match the model now. With no detail loaded it is false.
        const bool set = m_model.state().detail && m_model.state().detail->lead_key_set.value_or(false);
        PlazaConfirmation c;
        c.title = set ? QStringLiteral("Replace the lead key?") : QStringLiteral("Generate a lead key?");
        c.message = set ? QStringLiteral("The old key stops working right away. Update the website's lead handler with the new key.")
                        : QStringLiteral("The key is shown once. Add it to the website's lead handler.");
        c.action = set ? QStringLiteral("Replace key") : QStringLiteral("Generate key");
        // Replacing stops the old key at once: never the default button.
        c.kind = set ? PlazaConfirmation::Kind::irreversible : PlazaConfirmation::Kind::ordinary;
        // The captured `id` ties the request to the portal the dialog named. `issueLeadKey`
        // returns without sending if another action is already busy.
        confirm(c, keyStill(&PlazaPortalAccountDetail::lead_key_set, set),
                [this, id] { PlazaPortalsModel::start(m_model.issueLeadKey(id)); });
    });
    keyRow(QStringLiteral("Website form leads"), lead,
           lead ? QStringLiteral("A lead key is set. Making a new one replaces it.")
                : QStringLiteral("Give the site's lead handler a key so each lead is counted here."),
           {leadButton});
    l->addWidget(divider());
    QList<QWidget*> quillButtons;
    if (quill) {
        auto* revoke = button(QStringLiteral("Revoke"), Style::Variant::destructive);
        revoke->setObjectName(QStringLiteral("revoke-quill"));
        gateBusy(revoke);
        connect(revoke, &QPushButton::clicked, this, [this, id, keyStill] {
            // The expected state is a fixed true because this button is built only when a key is
            // set. If the key is gone by then, the check fails.
            confirm({QStringLiteral("Revoke the Quill key?"), QStringLiteral("The client's Quill Cloud stops reading this dashboard immediately."),
                     QStringLiteral("Revoke key"), PlazaConfirmation::Kind::destructive},
                    keyStill(&PlazaPortalAccountDetail::quill_key_set, true),
                    [this, id] { PlazaPortalsModel::start(m_model.revokeQuillKey(id)); });
        });
        quillButtons << revoke;
    }
    auto* quillButton = button(quill ? QStringLiteral("Replace Quill key") : QStringLiteral("Generate Quill key"));
    quillButton->setObjectName(QStringLiteral("quill-key"));
    gateBusy(quillButton);
    connect(quillButton, &QPushButton::clicked, this, [this, id, keyStill] {
        const bool set = m_model.state().detail && m_model.state().detail->quill_key_set.value_or(false);
        PlazaConfirmation c;
        c.title = set ? QStringLiteral("Replace the Quill key?") : QStringLiteral("Generate a Quill key?");
        c.message = QStringLiteral("It reads only this client's dashboard. Any older key stops working. The key is shown once.");
        c.action = set ? QStringLiteral("Replace key") : QStringLiteral("Generate key");
        c.kind = set ? PlazaConfirmation::Kind::irreversible : PlazaConfirmation::Kind::ordinary;
        confirm(c, keyStill(&PlazaPortalAccountDetail::quill_key_set, set),
                [this, id] { PlazaPortalsModel::start(m_model.issueQuillKey(id)); });
    });
    quillButtons << quillButton;
    // With a key set the list holds "Revoke" and then "Replace Quill key"; without one it holds
    // only "Generate Quill key".
    keyRow(QStringLiteral("Client's Quill Cloud"), quill,
           QStringLiteral("A read-only key for this client's own Quill Cloud. It reads only this client's dashboard."), quillButtons);
    return c;
}
