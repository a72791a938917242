// The portal settings card: the fields with their checks, the active switch, Revert and Save
// (a pause or a restart after its confirmation).
#include "portals/portals_view.h"

#include "design/components.h"
#include "design/dialogs.h"
#include "design/settings_blocks.h"
#include "portals/portals_model.h"
#include "portals/portals_view_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <memory>

using namespace PlazaPortalText;
using namespace PlazaPortalsUI;

// Draws the settings from a table of fields. The model holds two forms: form, with the user's
// edits, and savedForm, which they are compared with. Every control writes to form first and then
// refreshes the header and the buttons, which work out their state by comparing the two. The
// detail must be loaded, since its id is taken for the save.
QWidget* PlazaPortalsView::buildSettings() {
    const auto& s = m_model.state();
    QVBoxLayout* l;
    auto* c = card(l, 10);
    auto* header = sectionHeader(QStringLiteral("Portal settings"));
    l->addWidget(header);
    const QString example = QLatin1String(PlazaPortalFieldRules::kExampleDomain);
    // One text field of the card. The pointer to member lets a single loop read and write any of
    // them. problem returns a message for a bad text and nullopt for a good one; an empty function
    // means that the field has no check here.
    struct Field {
        const char* label;
        QString placeholder;
        QString PortalSettingsForm::*member;
        std::function<std::optional<QString>(const QString&)> problem;
    };
    // The order here is the order on screen. The label is also part of the object name, as in
    // "setting:Client name", so rewording a label changes the name by which the field is found.
    const QList<Field> fields = {
        {"Client name", QStringLiteral("Name"), &PortalSettingsForm::name,
         [](const QString& t) -> std::optional<QString> {
             // The text is trimmed first, so a name made only of spaces counts as missing.
             if (PlazaPortalFieldRules::trimmed(t).isEmpty()) return QStringLiteral("Name is required.");
             return std::nullopt;
         }},
        {"Website domain", example, &PortalSettingsForm::domain, {}},
        {"GA4 property ID", QStringLiteral("123456789"), &PortalSettingsForm::ga4, PlazaPortalFieldRules::ga4Problem},
        {"Search Console", QStringLiteral("sc-domain:") + example, &PortalSettingsForm::gsc, PlazaPortalFieldRules::gscProblem},
        {"Google Ads ID", QStringLiteral("123-456-7890"), &PortalSettingsForm::ads, PlazaPortalFieldRules::adsProblem},
        {"Ads budget / month", QStringLiteral("Dollars, blank for none"), &PortalSettingsForm::budget,
         [](const QString& t) -> std::optional<QString> {
             // The money fields' own reason follows, so the user sees what to change.
             if (!PlazaPortalFieldRules::budget(t))
                 return QStringLiteral("Enter a monthly ads budget in dollars. ") + PlazaPortalFieldRules::budgetReason(t);
             return std::nullopt;
         }},
        {"Call tracking source", QStringLiteral("CallRail company or tracker"), &PortalSettingsForm::calls, {}},
        {"Website editor site", QStringLiteral("site-example"), &PortalSettingsForm::cmsSite, {}},
        {"Website editor host", example, &PortalSettingsForm::cmsHost, {}},
        {"Lead form check", QStringLiteral("https://") + example + QStringLiteral("/api/lead"), &PortalSettingsForm::probe,
         PlazaPortalFieldRules::probeProblem},
    };
    auto updaters = std::make_shared<QList<std::function<void()>>>();
    // A problem takes precedence over the other two texts: with a new name and a bad budget the
    // header shows the problem, not "Unsaved changes". The forms are read from the model at each
    // call, so the handlers can share this function.
    const auto refreshHeader = [this, header] {
        const auto changes = m_model.state().form.changes(m_model.state().savedForm);
        header->setDetail(changes.problem ? *changes.problem : !changes.fields.isEmpty() ? QStringLiteral("Unsaved changes") : QStringLiteral("Saved"));
    };
    for (const Field& f : fields) {
        auto* rowWidget = new QWidget;
        auto* rl = vbox(rowWidget, 3);
        auto* line = hbox(12);
        auto* label = text(QString::fromUtf8(f.label), caption(), PlazaVisualStyle::muted);
        label->setFixedWidth(140);
        line->addWidget(label, 0, Qt::AlignVCenter);
        auto* edit = lineEdit(s.form.*(f.member), f.placeholder, QString::fromUtf8(f.label));
        edit->setObjectName(QStringLiteral("setting:") + QString::fromUtf8(f.label));
        label->setBuddy(edit);
        line->addWidget(edit, 1);
        rl->addLayout(line);
        auto* problem = text(QString(), caption(), PlazaVisualStyle::bad);
        // 152 is the label's width of 140 plus the row's spacing of 12, which puts the message
        // directly under the input field. Change these three numbers together.
        problem->setContentsMargins(152, 0, 0, 0);
        rl->addWidget(problem);
        // The handlers need their own copies, because f refers to an element of the local list,
        // which is gone once this method returns.
        const auto member = f.member;
        const auto rule = f.problem;
        const auto showProblem = [problem, rule](const QString& t) {
            const auto p = rule ? rule(t) : std::nullopt;
            problem->setText(p.value_or(QString()));
            problem->setVisible(p.has_value());
        };
        // Checks the initial text as well, so a stored value that breaks a rule is marked before
        // the user types anything.
        showProblem(edit->text());
        // Typing goes on while a write runs: a save replaces only what it sent.
        connect(edit, &QLineEdit::textEdited, this, [this, member, showProblem, refreshHeader](const QString& t) {
            // Takes the model's current form, changes one member and puts the whole form back.
            // Starting from a form captured when the card was drawn would undo edits made in the
            // other fields since then. setForm comes before the refreshes, which read the model.
            PortalSettingsForm form = m_model.state().form;
            form.*member = t;
            m_model.setForm(form);
            showProblem(t);
            refreshHeader();
            refreshEnablers();
        });
        l->addWidget(rowWidget);
    }
    auto* activeRow = hbox(12);
    auto* activeLabel = text(QStringLiteral("Portal is active"));
    activeRow->addWidget(activeLabel);
    auto* active = new PlazaSwitch(QStringLiteral("Portal is active"));
    active->setObjectName(QStringLiteral("setting:active"));
    active->setCheckable(true);
    // Set before the toggled signal is connected, so showing the stored state does not count as an
    // edit.
    active->setChecked(s.form.active);
    activeRow->addWidget(active);
    activeRow->addStretch(1);
    l->addLayout(activeRow);
    // The switch changes only the edited form. The pause or restart is not sent until Save is
    // pressed and confirmed.
    connect(active, &QAbstractButton::toggled, this, [this, refreshHeader](bool on) {
        PortalSettingsForm form = m_model.state().form;
        form.active = on;
        m_model.setForm(form);
        refreshHeader();
        refreshEnablers();
    });
    auto* footer = hbox(8);
    footer->addWidget(text(QStringLiteral("New numbers arrive within about 3 hours of a source change."), caption(), PlazaVisualStyle::muted), 1);
    auto* revert = button(QStringLiteral("Revert"));
    revert->setObjectName(QStringLiteral("revert-settings"));
    connect(revert, &QPushButton::clicked, this, [this] { m_model.revertForm(); });
    footer->addWidget(revert);
    auto* save = button(QStringLiteral("Save settings"), Style::Variant::primary);
    save->setObjectName(QStringLiteral("save-settings"));
    footer->addWidget(save);
    l->addLayout(footer);
    const auto hasChanges = [this] { return !m_model.state().form.changes(m_model.state().savedForm).fields.isEmpty(); };
    // Revert does not ask whether the form has a problem, so bad input can still be undone. Save
    // needs changes, no problem and no running action.
    gate(revert, [this, hasChanges] { return !m_model.state().busy && hasChanges(); });
    gate(save, [this, hasChanges] {
        const auto& st = m_model.state();
        return !st.busy && hasChanges() && !st.form.changes(st.savedForm).problem;
    });
    const QString id = s.detail->id;
    // Saves at once unless the active switch differs from the saved state. Example: saved active
    // and now switched off makes on false, so the user is asked "Pause this portal?" in the
    // destructive style; the other direction asks an ordinary question. Both paths end in the same
    // saveSettings call, so edits in other fields do not need a second save.
    connect(save, &QPushButton::clicked, this, [this, id] {
        const auto& st = m_model.state();
        if (st.form.active == st.savedForm.active) {
            PlazaPortalsModel::start(m_model.saveSettings(id));
            return;
        }
        const bool on = st.form.active;
        confirm({on ? QStringLiteral("Turn this portal back on?") : QStringLiteral("Pause this portal?"),
                 on ? QStringLiteral("The client can use their portal again.")
                    : QStringLiteral("The client sees “This portal is paused” until you turn it back on. Their data stays."),
                 on ? QStringLiteral("Turn on and save") : QStringLiteral("Pause and save"),
                 on ? PlazaConfirmation::Kind::ordinary : PlazaConfirmation::Kind::destructive},
                [this, id, on] {
                    // True only while the change asked about is still pending for the same
                    // account. For a pause, on is false: the form must still say inactive and the
                    // saved form active. If the switch was flipped back, or the pause has already
                    // been saved, the answer is false.
                    const auto& now = m_model.state();
                    return now.selectedID == id && now.form.id == id && now.form.active == on && now.savedForm.active != on;
                },
                [this, id] { PlazaPortalsModel::start(m_model.saveSettings(id)); });
    });
    // Gives the header its first text; after this only edits refresh it.
    refreshHeader();
    return c;
}
