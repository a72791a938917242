// The sheet that invites a client to the portal, then shows the link made.
#include "portals/portals_view.h"

#include "design/components.h"
#include "design/pane_parts.h"
#include "portals/portals_model.h"
#include "portals/portals_view_parts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

using namespace PlazaPortalText;
using namespace PlazaPortalsUI;

// The sheet first shows a form and, once the model holds an invite result, replaces it with the
// link. Typing goes into the model, the model announces changes, and one shared closure brings the
// widgets in line with its state. The function returns while the sheet is still open, so whatever
// the handlers need lives in shared pointers. Closing by any button ends in the finished handler,
// which frees the sheet's slot and tells the model.
void PlazaPortalsView::openInviteSheet() {
    // One sheet at a time: the pointer stays set until the finished handler clears it.
    if (m_sheet) return;
    auto* d = sheetDialog(this, QStringLiteral("Invite client to portal"), 470);
    auto* l = vbox(d, 14, 24);
    l->addWidget(text(QStringLiteral("Invite client to portal"), title2()));
    auto* body = new QWidget;
    auto* bl = vbox(body, 14);
    l->addWidget(body);
    m_sheet = d;
    // The form is built once and then follows the action state in place (its error, whether
    // it may be sent), so typing, focus and caret stay; the result replaces it once.
    struct Form {
        // These pointers turn null when their widget is deleted, so a null one means that there is
        // no form to update.
        QPointer<QLineEdit> name;
        QPointer<QLineEdit> email;
        QPointer<PlazaErrorBanner> error;
        QPointer<PlazaErrorBanner> held;
        QPointer<QAbstractButton> create;
        bool result = false;
    };
    const auto form = std::make_shared<Form>();
    const auto enable = [this, form] {
        if (!form->create) return;
        const auto& now = m_model.state();
        // The fields are read from the model, not from the widgets. A name of blanks trims to
        // nothing and keeps the button off, and while an earlier invite is uncertain no second one
        // can be sent.
        form->create->setEnabled(!now.busy && !m_model.inviteUncertain() && !now.inviteName.trimmed().isEmpty() &&
                                 now.inviteEmail.contains(u'@'));
    };
    // The closure is shared so that the connection below can keep it after this function returns.
    // It does not capture itself, so the pointers form no cycle and are released with the
    // connections.
    const auto rebuild = std::make_shared<std::function<void()>>();
    *rebuild = [this, bl, d, form, enable] {
        const auto& st = m_model.state();
        if (!st.inviteResult) {
            // Only the first pass builds the fields; later ones skip to the updates below.
            if (!form->name) {
                plaza::ui::clearLayout(bl);
                auto* name = lineEdit(st.inviteName, QStringLiteral("Client name"), QStringLiteral("Client name"));
                auto* email = lineEdit(st.inviteEmail, QStringLiteral("Email"), QStringLiteral("Email"));
                name->setObjectName(QStringLiteral("invite-name"));
                email->setObjectName(QStringLiteral("invite-email"));
                bl->addWidget(name);
                bl->addWidget(email);
                bl->addWidget(text(QStringLiteral("Creating the invite does not email it. Copy the link after it is created."), caption(),
                                   PlazaVisualStyle::muted));
                auto* banner = wrapping(new PlazaErrorBanner(QString()));
                banner->setContentsMargins(-24, 0, -24, 0);
                bl->addWidget(banner);
                auto* held = wrapping(new PlazaErrorBanner(QString()));
                held->setContentsMargins(-24, 0, -24, 0);
                bl->addWidget(held);
                auto* row = hbox(8);
                row->addStretch(1);
                auto* cancel = button(QStringLiteral("Cancel"), Style::Variant::outline, Style::Size::standard);
                connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
                row->addWidget(cancel);
                auto* create = button(QStringLiteral("Create invite"), Style::Variant::primary, Style::Size::standard);
                create->setObjectName(QStringLiteral("create-invite"));
                create->setDefault(true);
                row->addWidget(create);
                bl->addLayout(row);
                *form = Form{name, email, banner, held, create, false};
                // Both fields are sent whichever was edited, and the model gets them before the
                // button's state is worked out from it.
                const auto sync = [this, name, email, enable] {
                    m_model.setInviteFields(name->text(), email->text());
                    enable();
                };
                connect(name, &QLineEdit::textEdited, create, sync);
                connect(email, &QLineEdit::textEdited, create, sync);
                connect(create, &QPushButton::clicked, this, [this] { PlazaPortalsModel::start(m_model.invite()); });
                name->setFocus();
            }
            // The fields differ from the form's only when the model let go of them: a read
            // found the invite they held, and the form shows that it is no longer typed.
            if (form->name->text() != st.inviteName) form->name->setText(st.inviteName);
            // The comparison also protects typing: setText moves the caret to the end even when
            // the text is the same.
            if (form->email->text() != st.inviteEmail) form->email->setText(st.inviteEmail);
            form->error->setMessage(st.actionError);
            form->error->setVisible(!st.actionError.isEmpty());
            form->held->setMessage(m_model.heldNotice(PlazaPortalsModel::Held::invite));
            // The notice and the button follow the same test, so whenever the notice is visible,
            // "Create invite" is disabled. It has a banner of its own because an action error can
            // be present at the same time.
            form->held->setVisible(m_model.inviteUncertain());
            enable();
            return;
        }
        if (form->result) return;
        *form = Form{};
        // Set after the reset above, which would clear it. From here on the pointers are null, and
        // later changes leave the link in place.
        form->result = true;
        plaza::ui::clearLayout(bl);
        bl->addWidget(text(QStringLiteral("Invite link expires in ") + QString::number(st.inviteResult->expires_days) +
                               QStringLiteral(" days. Plaza has not emailed it."),
                           caption(), PlazaVisualStyle::muted));
        QFont mono = T::mono();
        bl->addWidget(text(st.inviteResult->link, mono, PlazaVisualStyle::ink, true));
        auto* row = hbox(8);
        auto* copyLink = button(QStringLiteral("Copy link"), Style::Variant::outline, Style::Size::standard);
        // A copy, so the button still works if the model drops its result.
        const QString link = st.inviteResult->link;
        connect(copyLink, &QPushButton::clicked, this, [this, link] { copy(link); });
        row->addWidget(copyLink);
        row->addStretch(1);
        auto* done = button(QStringLiteral("Done"), Style::Variant::primary, Style::Size::standard);
        done->setDefault(true);
        connect(done, &QPushButton::clicked, d, &QDialog::accept);
        row->addWidget(done);
        bl->addLayout(row);
        done->setFocus();
    };
    (*rebuild)();
    // The dialog is the context, so the updates end with it. The argument is a set of bits: a
    // change that touches neither actions nor sheets is ignored.
    connect(&m_model, &PlazaPortalsModel::changed, d, [rebuild, this](unsigned parts) {
        if (parts & (PlazaPortalsModel::Action | PlazaPortalsModel::Sheets)) {
            // Once the model has stopped showing the invite, its result may be gone too; updating
            // then could bring the empty form back in a sheet that is closing.
            if (!m_model.state().showingInvite) return;
            (*rebuild)();
        }
    });
    // Accepting and rejecting both emit finished, so one handler covers "Done", "Cancel" and
    // Escape. The pointer is cleared before the model is told, so anything that reacts to the
    // model finds no sheet open.
    connect(d, &QDialog::finished, this, [this] {
        m_sheetKind.clear();
        m_sheet = nullptr;
        m_model.closeInviteSheet();
    });
    // Unlike exec, open returns at once and the main event loop keeps running.
    d->open();
}
