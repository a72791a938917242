/*
 * Draws the payroll tab as one scrolling column built from the desk's loaded period, and opens the
 * sheets and confirmations that lead to a write. Data goes round in a circle: controls put what is
 * typed into the desk's fields or start an action, the actions emit a change, and one queued
 * rebuild draws the column again from the desk. The sheets and confirmations are not part of that
 * column; each rebuild compares them with the desk's fields, and opens or closes the sheets and
 * closes the confirmations to match. Because the column's widgets are replaced each time, the
 * notes editor is carried over and the keyboard's place is remembered by control name.
 */
#include "payroll/payroll_pane.h"

#include "design/badges.h"
#include "design/banners.h"
#include "design/buttons.h"
#include "design/cards.h"
#include "design/dialogs.h"
#include "design/grid_layout.h"
#include "design/pane_parts.h"
#include "design/widgets.h"
#include "money/money_text.h"
#include "payroll/payroll_actions.h"
#include "platform/desktop_seams.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Plain text is set explicitly because a label otherwise guesses the format: a name or note
// holding something like <b> would be drawn as markup instead of the characters that were typed.
PlazaLabel* text(const QString& t, const QFont& f, const PlazaColor& c) {
    auto* l = new PlazaLabel(t, f, c);
    l->setTextFormat(Qt::PlainText);
    return l;
}
QFont caption() { return PlazaTokens::Typeface::small(); }

// A line under a field that says why what is typed is refused (hidden while it is not).
PlazaLabel* reasonLine() {
    // Starts empty and hidden; showReason is what fills it and makes it appear, so a field that
    // has not been checked yet takes no room for its reason.
    auto* l = text(QString(), caption(), PlazaTokens::destructive);
    l->setWordWrap(true);
    l->hide();
    return l;
}
// An empty reason hides the line. The accessible name is set along with the text, so a screen
// reader hears the current reason and not an earlier one.
void showReason(PlazaLabel* line, const QString& reason) {
    line->setText(reason);
    line->setAccessibleName(reason);
    line->setVisible(!reason.isEmpty());
}

PlazaButton* button(const QString& title, PlazaButtonStyle::Variant v = PlazaButtonStyle::Variant::outline) {
    return new PlazaButton(title, {v, PlazaButtonStyle::Size::standard});
}

// A titled card of the tab: a section header, then its content.
QWidget* card(const QString& title, QWidget* content) {
    // The shadow is drawn inside the surface's own rectangle, so its margins are added to the 16
    // pixels of padding; with the padding alone the content would sit too close to the card's
    // visible edge.
    auto* surface = new PlazaCardSurface(12);
    auto* v = new QVBoxLayout(surface);
    v->setContentsMargins(kPlazaCardShadowMargins + QMargins(16, 16, 16, 16));
    v->setSpacing(10);
    v->addWidget(new PlazaSectionHeader(title));
    v->addWidget(content);
    surface->setAccessibleName(title);
    return surface;
}

// The pay settings and adjustment sheets: window-modal, with the desk's error inside (a sheet
// covers the desk's banner). A child of the pane, so it goes when the desk goes.
class PayrollSheet : public QDialog {
public:
    // Builds the frame that both sheets share: the heading is placed at once, but the error label
    // is only created. Whoever fills the sheet must add the label to the column, after the form
    // and before the buttons, which is also what gives it a parent.
    PayrollSheet(const QString& title, int width, std::function<void()> close, QWidget* parent)
        : QDialog(parent), m_close(std::move(close)) {
        setWindowModality(Qt::WindowModal);
        setWindowTitle(title);
        setAccessibleName(title);
        setFixedWidth(width);
        setAutoFillBackground(true);
        plaza::ui::onThemeChange(this, [this] {
            QPalette pal = palette();
            pal.setColor(QPalette::Window, PlazaTokens::popover.current());
            setPalette(pal);
            setStyleSheet(plaza::ui::fieldStyleSheet());
        });
        column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(14);
        auto* heading = text(title, PlazaTokens::Typeface::system(20, QFont::Bold), PlazaTokens::foreground);
        heading->setHeading(true);
        column->addWidget(heading);
        error = text(QString(), PlazaTokens::Typeface::system(13), PlazaTokens::destructive);
        error->setWordWrap(true);
        plaza::ui::setAccessibleRole(error, QAccessible::AlertMessage);
    }
    // Escape and the window's close button both arrive here, and neither hides the sheet. The
    // callback clears the desk's field, and the rebuild that follows finds it cleared and calls
    // dismiss. Calling QDialog::reject here as well would let the sheet disappear while the desk
    // still held it open.
    void reject() override {
        if (m_close) m_close();
    }
    // The way a sheet really closes. The callback is dropped first, so a later reject on this
    // sheet no longer reaches the desk, and the base class is called by name to get past the
    // override above. The caller still has to delete the sheet.
    void dismiss() {
        m_close = nullptr;
        QDialog::reject();
    }
    // The desk's error, or the notice of this sheet's held write.
    void showProblem(const QString& problem) {
        // Called after each keystroke that is checked and on each rebuild, so an empty problem
        // must also take away an earlier one: it clears the text and hides the label.
        error->setText(problem);
        error->setAccessibleName(problem);
        error->setVisible(!problem.isEmpty());
    }
    // Open to the code that fills the sheet, which adds its fields, the error label and the
    // buttons in the order they should appear.
    QVBoxLayout* column;
    PlazaLabel* error;

private:
    // Tells the desk that the user wants to leave the sheet. Empty once the sheet is dismissed,
    // which is why reject tests it.
    std::function<void()> m_close;
};

// The tab itself. It holds no payroll data: figures and form values are read from the desk, and
// the members here are widgets, the keyboard's return place and two flags that carry work over to
// the next rebuild.
class PayrollPane : public QWidget {
public:
    // Sets up what outlives the rebuilds (scroll area, column, notes editor, connections) and then
    // draws the first content directly, so the pane is not empty until the event loop turns. The
    // file dialogs may be null; chooseExport then uses Qt's own.
    PayrollPane(NativeOwnerModel& desk, PlazaFileDialogs* files, QWidget* parent)
        : QWidget(parent), m_desk(desk), m_actions(PlazaPayrollActions::of(desk)), m_files(files), m_keeper(this) {
        setObjectName(QStringLiteral("payrollPane"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        m_scroll = plaza::ui::clearScrollArea(this);
        m_scroll->setFocusPolicy(Qt::NoFocus);
        outer->addWidget(m_scroll);
        auto* host = new QWidget;
        auto* centre = new QHBoxLayout(host);
        centre->setContentsMargins(0, 0, 0, 0);
        auto* column = new QWidget;
        // On a wide window the column stops growing at 1100 pixels, so an amount does not drift
        // far away from the name it belongs to.
        column->setMaximumWidth(1100);
        centre->addWidget(column, 1);
        m_column = new QVBoxLayout(column);
        m_column->setContentsMargins(24, 24, 24, 24);
        m_column->setSpacing(24);
        m_scroll->setWidget(host);
        m_scroll->setWidgetResizable(true);

        // Kept across rebuilds: the notes being typed.
        m_notes = new QPlainTextEdit(this);
        m_notes->setAccessibleName(QStringLiteral("Internal payroll notes"));
        m_notes->setFixedHeight(90);
        // Tab moves on to the next control instead of putting a tab character into the notes, so
        // the keyboard can leave the editor.
        m_notes->setTabChangesFocus(true);
        m_notes->hide();
        plaza::ui::onThemeChange(m_notes, [this] { m_notes->setStyleSheet(plaza::ui::fieldStyleSheet()); });
        // Runs for the user's edits; the fill in buildPeriod blocks this signal, so notes that
        // come from the desk are not reported back as typed. The button is tested because it does
        // not exist before a period is drawn and is replaced on each rebuild.
        connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
            m_actions.setNotes(m_notes->toPlainText());
            if (m_saveNotes) m_saveNotes->setEnabled(m_actions.canSaveNotes());
        });
        connect(&m_actions, &PlazaPayrollActions::changed, this, [this] { schedule(); });
        // A write keeps the keyboard where the owner worked: on its control, or on the one that
        // opened its sheet or confirmation.
        connect(&m_actions, &PlazaPayrollActions::writeStarted, this, [this] { m_keeper.hold(); });
        // The keyboard is not moved here, because the controls on screen are still those drawn
        // during the write and may be disabled. The flag leaves it to the rebuild, which first
        // draws them in their new state.
        connect(&m_actions, &PlazaPayrollActions::writeFinished, this, [this] {
            m_restoreFocus = true;
            schedule();
        });
        // The period picker takes the field look of the appearance it is built in.
        plaza::ui::onThemeChange(this, [this] { schedule(); });
        rebuild();
    }

private:
    // Several changes in one turn rebuild once.
    void schedule() {
        // The first change posts a rebuild and later ones find the flag set. Three changes in one
        // turn therefore give one rebuild, which reads the desk after all three. The flag is
        // cleared before rebuilding, so a change made during the rebuild posts another one and is
        // not lost.
        if (m_pending) return;
        m_pending = true;
        QMetaObject::invokeMethod(this, [this] {
            m_pending = false;
            rebuild();
        }, Qt::QueuedConnection);
    }

    // Finds a control by name, since the widget that had the keyboard is usually gone after a
    // rebuild. Disabled, hidden and unfocusable ones are passed over, so null means that nothing
    // of that name can take the keyboard now.
    QWidget* named(const QString& name) const {
        if (name.isEmpty()) return nullptr;
        // (by its accessible name, or a button's title: the period's actions have no other)
        for (QWidget* w : findChildren<QWidget*>())
            if (plaza::ui::focusKey(w) == name && w->isEnabled() && w->isVisibleTo(this) && w->focusPolicy() != Qt::NoFocus) return w;
        return nullptr;
    }
    // Where the keyboard goes when its control is gone: the control that opened the sheet or
    // confirmation, else the first action of the period, else the period picker.
    QWidget* focusFallback() const {
        if (QWidget* w = named(m_returnTo)) return w;
        // Order matters, and the texts must equal the buttons' titles exactly. In a draft whose
        // approval is greyed, for example, there is no reopen button and approve is disabled, so
        // the keyboard goes to "Add bonus or commission".
        for (const char* action : {"Reopen this pay period", "Approve this pay period", "Add bonus or commission",
                                   "Download payroll CSV again", "Export payroll CSV\u2026"})
            if (QWidget* w = named(QString::fromUtf8(action))) return w;
        return named(QStringLiteral("Pay period"));
    }
    // Gives the keyboard back once a write or a sheet is over. The return name is cleared last,
    // because focusFallback reads it in both steps; left in place, it would draw the keyboard to
    // an old control after some later write.
    void restoreFocus() {
        m_restoreFocus = false;
        m_keeper.restore(focusFallback());
        // Back from a sheet or a confirmation: the keyboard was not in the pane when the write
        // began, so it returns to what opened them.
        QWidget* focused = window()->focusWidget();
        // Moves the keyboard only when it is nowhere useful: no focus, focus outside the pane, or
        // focus on a disabled control. If the user has meanwhile gone to another enabled control
        // of the pane, it stays there.
        if (!m_returnTo.isEmpty() && (!focused || !isAncestorOf(focused) || !focused->isEnabled()))
            if (QWidget* w = focusFallback()) w->setFocus(Qt::OtherFocusReason);
        m_returnTo.clear();
    }

    // Draws everything again from the desk. The order is: note focus and scroll position, rescue
    // the notes editor, clear, build, bring sheets and confirmations into line, mend the Tab
    // chain, then give back focus and scroll position. The steps at the end depend on the new
    // widgets being there.
    void rebuild() {
        // The window's own focus (the same as the application's while the window is active; kept
        // while a sheet or another window is in front).
        QWidget* focused = window()->focusWidget();
        // The name is taken rather than the pointer, because the widget itself is about to be
        // cleared away. It stays empty when the focus is outside the pane, and the keyboard is
        // then left alone further down.
        const QString focusName = focused && isAncestorOf(focused) ? plaza::ui::focusKey(focused) : QString();
        const int scroll = m_scroll->verticalScrollBar()->value();
        // The editor sits inside a card of the column. It is moved back to the pane before the
        // column is cleared, or it would go with the card, together with its cursor and undo
        // history.
        if (m_notes->parentWidget() != this) {
            m_notes->hide();
            m_notes->setParent(this);
        }
        // Forgotten before the clearing, so that an edit of the notes cannot enable a button that
        // is on its way out.
        m_saveNotes = nullptr;
        plaza::ui::clearLayout(m_column);
        // Without a loaded period there is nothing to draw, so the column holds the loading state,
        // which also gets the desk's error and a retry. buildPeriod relies on this test and reads
        // the period without checking again.
        if (!m_desk.payroll) {
            auto* pending = new PlazaPendingState(QStringLiteral("Loading Payroll…"), m_desk.error,
                                                  QStringLiteral("Check your connection, then retry."), [this] { m_desk.reload(); });
            m_column->addWidget(pending, 1);
        } else {
            buildPeriod();
        }
        m_column->addStretch(1);
        // Widgets added to a shown pane appear only on the event loop's next turn; shown now, the
        // keyboard can go back to them at once.
        if (isVisible())
            for (QWidget* w : m_scroll->widget()->findChildren<QWidget*>())
                // (never a drop-down's own popup, which is a window of its own)
                if (w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->window() == window()) w->show();
        // The sheets are children of the pane and not of the column, so clearing the column leaves
        // an open sheet and what is typed in it untouched. Here they are opened, closed or
        // refreshed to match the desk.
        syncSheets();
        syncConfirmations();
        // The rebuilt controls follow the desk's header (its tabs and Refresh) in the Tab chain.
        QWidget* anchor = this;
        // Walks back through the focus chain, past the pane's own widgets and those that Tab does
        // not stop at, to the control just before the pane. The chain is a ring: coming back to
        // the pane itself means there is no such control, and the order is left as it is.
        do anchor = anchor->previousInFocusChain();
        while (anchor != this && (isAncestorOf(anchor) || !(anchor->focusPolicy() & Qt::TabFocus)));
        if (anchor != this) plaza::ui::chainAfter(anchor, m_scroll->widget());
        if (QWidget* again = named(focusName)) again->setFocus();
        // Set after the focus so that the position read at the start has the last word. The scroll
        // bar limits the value to its range, so a page that has become shorter ends at its bottom.
        m_scroll->verticalScrollBar()->setValue(scroll);
        // The request waits while the desk is busy or a sheet is open. A write that fails and
        // leaves its sheet open therefore does not pull the keyboard out of it; the flag stays
        // set, and the rebuild that sees the sheet closed acts on it.
        if (m_restoreFocus && !m_actions.busy() && !m_personSheet && !m_adjustmentSheet) restoreFocus();
    }

    // Needs a loaded period. It only adds to the column, so the caller must have cleared that
    // first.
    void buildPeriod() {
        // This reference is good for the length of this call only, since a reload can replace the
        // period. Handlers that run later therefore capture copies of the person, the adjustment
        // or the title, never a reference into this overview.
        const PlazaPayrollOverview& o = *m_desk.payroll;
        const PlazaPayrollPeriod& period = o.period;
        const bool busy = m_actions.busy();
        if (!o.banner.isEmpty()) m_column->addWidget(new PlazaNoticeBanner(o.banner, QStringLiteral("info.circle"), PlazaPillTone::info));
        // Writes whose result is unclear: what to check before trying again.
        for (const QString& notice : m_actions.heldNotices())
            m_column->addWidget(new PlazaNoticeBanner(notice, QStringLiteral("exclamationmark.triangle"), PlazaPillTone::warn));
        // What a read found of a held write that went through.
        if (!m_actions.readingNotice().isEmpty())
            m_column->addWidget(
                new PlazaNoticeBanner(m_actions.readingNotice(), QStringLiteral("checkmark.circle.fill"), PlazaPillTone::good));

        auto* periodRow = new QHBoxLayout;
        auto* picker = new QComboBox;
        picker->setAccessibleName(QStringLiteral("Pay period"));
        picker->setMaximumWidth(380);
        picker->setStyleSheet(plaza::ui::fieldStyleSheet());
        // A period that was picked but is not loaded yet wins over the one on display. If
        // 2026-12-14 is picked while 2026-11-30 is still shown, a rebuild in between keeps the
        // picker on 2026-12-14 instead of jumping back.
        const QString current = m_desk.selectedPeriod.value_or(period.start);
        for (const PlazaPayrollPeriodSummary& p : o.periods) {
            picker->addItem(PlazaPayrollActions::periodLabel(p), p.start);
            if (p.start == current) picker->setCurrentIndex(picker->count() - 1);
        }
        // The activated signal comes from the user's choice and not from setCurrentIndex, so
        // filling the picker on a rebuild does not start a reload. The choice is stored before the
        // reload, which has to find it there.
        connect(picker, &QComboBox::activated, this, [this, picker](int index) {
            m_desk.selectedPeriod = picker->itemData(index).toString();
            m_desk.reload();
        });
        periodRow->addWidget(text(QStringLiteral("Pay period"), PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground));
        periodRow->addWidget(picker, 1);
        periodRow->addStretch(1);
        // Any status other than Draft and Approved, Exported among them, gets the neutral tone.
        const PlazaPillTone tone = period.status == QLatin1String("Draft")      ? PlazaPillTone::info
                                   : period.status == QLatin1String("Approved") ? PlazaPillTone::good
                                                                                : PlazaPillTone::neutral;
        periodRow->addWidget(new PlazaStatusPill(period.status, tone));
        m_column->addLayout(periodRow);

        // Four tiles in a row, two rows of two in a narrower window (never three and one), one
        // under another in the narrowest; all figures in one type size: a column is never
        // narrower than the widest figure needs, so none shrinks.
        const QStringList figures{plazaMoneyText(period.totals.regular_cents), plazaMoneyText(period.totals.bonus_cents),
                                  plazaMoneyText(period.totals.gross_cents), QString::number(period.totals.people)};
        const QStringList captions{QStringLiteral("Regular pay"), QStringLiteral("Bonuses"), QStringLiteral("Gross pay"),
                                   QStringLiteral("People")};
        // Used only for the sign that turns a tile red. The fourth entry is a fixed 0 because the
        // number of people is a count and not an amount, so its tile stays neutral.
        const qint64 values[] = {period.totals.regular_cents, period.totals.bonus_cents, period.totals.gross_cents, 0};
        // The least width of a tile, raised by any figure that needs more. A figure 160 pixels
        // wide asks for 160 + 40 = 200 plus the shadow margins on both sides; short figures leave
        // the width at 150.
        int columnWidth = 150;
        const QFontMetrics metric(PlazaTokens::Typeface::metric());
        for (const QString& f : figures)
            columnWidth = std::max(columnWidth, metric.horizontalAdvance(f) + 40 + kPlazaCardShadowMargins.left() +
                                                    kPlazaCardShadowMargins.right());
        // One outer column must hold two tiles and the gap between them: at the least width that
        // is 2 * 150 + 12 = 312. The 12 has to stay equal to the spacing of the inner grids, or
        // the pairs would break into rows at the wrong width.
        auto* tiles = new PlazaGridLayout(2 * columnWidth + 12, 2);
        tiles->setSpacing(12);
        for (int pair = 0; pair < 2; ++pair) {
            auto* two = new QWidget;
            auto* grid = new PlazaGridLayout(columnWidth, 2, two);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setSpacing(12);
            // Pair 0 takes figures 0 and 1, pair 1 takes 2 and 3. The three arrays are read with
            // the same index, so a figure that is added or moved must change place in all of them.
            for (int i = 2 * pair; i < 2 * pair + 2; ++i)
                grid->addWidget(new PlazaMetricTile(figures[i], captions[i], values[i] < 0 ? PlazaPillTone::bad : PlazaPillTone::neutral));
            tiles->addWidget(two);
        }
        m_column->addLayout(tiles);
        m_column->addWidget(text(PlazaPayrollActions::scheduleLine(o.settings), caption(), PlazaTokens::mutedForeground));

        // Team pay settings.
        auto* people = new QWidget;
        auto* pv = new QVBoxLayout(people);
        pv->setContentsMargins(0, 0, 0, 0);
        pv->setSpacing(0);
        if (o.people.isEmpty()) pv->addWidget(text(QStringLiteral("No team members on payroll yet"), PlazaTokens::Typeface::body(),
                                                   PlazaTokens::mutedForeground));
        for (const PlazaPayrollPerson& person : o.people) {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 4, 0, 4);
            row->setSpacing(12);
            auto* who = new QVBoxLayout;
            who->setSpacing(2);
            who->addWidget(text(person.name, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground));
            who->addWidget(text(PlazaPayrollActions::personLine(person), caption(), PlazaTokens::mutedForeground));
            row->addLayout(who, 1);
            auto* edit = button(QStringLiteral("Edit"));
            // Each row's button reads "Edit", so the accessible name carries the person. It is
            // also the key by which the keyboard finds its way back to this row after the sheet
            // closes.
            edit->setAccessibleName(QStringLiteral("Edit pay settings of ") + person.name);
            edit->setEnabled(!busy);
            // The person is copied into the handler, because the list it came from can be replaced
            // by a reload before the click. The return name is noted before the form opens, while
            // it is still known which button was pressed.
            connect(edit, &QPushButton::clicked, this, [this, person, name = edit->accessibleName()] {
                m_returnTo = name;
                m_actions.editPerson(person);
            });
            row->addWidget(edit);
            pv->addLayout(row);
        }
        m_column->addWidget(card(QStringLiteral("Team pay settings"), people));
        if (o.settings.last_hours_sync)
            m_column->addWidget(text(QStringLiteral("Hubstaff hours last synced ") + *o.settings.last_hours_sync, caption(),
                                     PlazaTokens::mutedForeground));

        // The pay lines.
        auto* lines = new QWidget;
        auto* lv = new QVBoxLayout(lines);
        lv->setContentsMargins(0, 0, 0, 0);
        lv->setSpacing(0);
        // Adjustments can be added or removed, and the period approved, only while it is a draft;
        // the buttons for that are left out in any other status and not merely greyed.
        const bool draft = period.status == QLatin1String("Draft");
        if (period.lines.isEmpty()) lv->addWidget(text(QStringLiteral("No pay lines for this period"), PlazaTokens::Typeface::body(),
                                                       PlazaTokens::mutedForeground));
        for (const PlazaPayrollLine& line : period.lines) {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 6, 0, 6);
            row->setSpacing(12);
            auto* who = new QVBoxLayout;
            who->setSpacing(2);
            who->addWidget(text(line.name, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground));
            who->addWidget(text(PlazaPayrollActions::lineDetail(line), caption(), PlazaTokens::mutedForeground));
            row->addLayout(who, 1);
            if (line.needs_rate) row->addWidget(new PlazaStatusPill(QStringLiteral("Rate needed"), PlazaPillTone::warn));
            auto* gross = text(plazaMoneyText(line.gross_cents), PlazaTokens::Typeface::system(14, QFont::DemiBold), PlazaTokens::foreground);
            gross->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // One fixed width for all rows makes the amounts line up in a column, whether or not a
            // row also carries the "Rate needed" pill.
            gross->setFixedWidth(130);
            row->addWidget(gross);
            lv->addLayout(row);
            for (const PlazaPayrollLine::Adjustment& a : line.adjustmentList()) {
                auto* adj = new QHBoxLayout;
                adj->setContentsMargins(20, 2, 0, 2);
                // The amount keeps its distance from "Remove".
                adj->setSpacing(12);
                adj->addWidget(text(a.kind + QStringLiteral(" \u00B7 ") + a.note, caption(), PlazaTokens::mutedForeground), 1);
                auto* amount = text(plazaMoneyText(a.amount_cents), PlazaTokens::Typeface::body(), PlazaTokens::foreground);
                amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                adj->addWidget(amount);
                if (draft) {
                    auto* remove = new PlazaButton(QStringLiteral("Remove"), {PlazaButtonStyle::Variant::destructive, PlazaButtonStyle::Size::small});
                    // The title "Remove" repeats on each adjustment, so the accessible name adds
                    // the kind and the person, as in "Remove Bonus of" followed by the name. The
                    // keyboard's return uses the same text.
                    remove->setAccessibleName(QStringLiteral("Remove ") + a.kind + QStringLiteral(" of ") + line.name);
                    remove->setEnabled(m_actions.canRemove(a.id));
                    // The adjustment is handed to the actions first; openRemoval then looks at the
                    // desk and shows nothing if the request was not taken up there.
                    connect(remove, &QPushButton::clicked, this, [this, a, name = remove->accessibleName()] {
                        m_returnTo = name;
                        m_actions.askRemoval(a);
                        openRemoval();
                    });
                    adj->addWidget(remove);
                }
                lv->addLayout(adj);
            }
            // Draws a rule between lines but not under the last one, so three lines get two rules.
            // The last line is recognised by its user_id, which relies on each person having one
            // line in a period.
            if (line.user_id != period.lines.last().user_id) {
                auto* rule = new QFrame;
                rule->setFrameShape(QFrame::HLine);
                rule->setEnabled(false);
                plaza::ui::setAccessibleHidden(rule);  // a drawn rule, nothing to read
                lv->addWidget(rule);
            }
        }
        m_column->addWidget(card(QStringLiteral("Pay period"), lines));

        auto* actions = new QHBoxLayout;
        actions->setSpacing(12);
        // The status decides which buttons exist: a draft can be added to and approved, an
        // approved period reopened or exported, an exported one downloaded again. Whether a button
        // that exists can be pressed is asked of the actions, which also take account of a running
        // write.
        if (draft) {
            auto* add = button(QStringLiteral("Add bonus or commission"));
            add->setEnabled(m_actions.canPrepareAdjustment());
            connect(add, &QPushButton::clicked, this, [this] {
                m_returnTo = QStringLiteral("Add bonus or commission");
                m_actions.prepareAdjustment();
            });
            actions->addWidget(add);
            auto* approve = button(QStringLiteral("Approve this pay period"), PlazaButtonStyle::Variant::primary);
            approve->setEnabled(m_actions.canApprove());
            connect(approve, &QPushButton::clicked, this, [this] { askAction(QStringLiteral("approve"), QStringLiteral("Approve this pay period")); });
            actions->addWidget(approve);
        } else if (period.status == QLatin1String("Approved")) {
            auto* reopen = button(QStringLiteral("Reopen this pay period"));
            reopen->setEnabled(m_actions.canReopen());
            connect(reopen, &QPushButton::clicked, this, [this] { askAction(QStringLiteral("reopen"), QStringLiteral("Reopen this pay period")); });
            actions->addWidget(reopen);
        }
        if (period.status == QLatin1String("Approved") || period.status == QLatin1String("Exported")) {
            // The title also serves as the return name. Once an export has made the period
            // Exported, the button with the old title is gone, and focusFallback goes on through
            // its list to "Download payroll CSV again".
            const QString title = period.status == QLatin1String("Approved") ? QStringLiteral("Export payroll CSV…")
                                                                             : QStringLiteral("Download payroll CSV again");
            auto* exportButton = button(title);
            exportButton->setEnabled(m_actions.canExport());
            connect(exportButton, &QPushButton::clicked, this, [this, title] {
                m_returnTo = title;
                chooseExport();
            });
            actions->addWidget(exportButton);
        }
        actions->addStretch(1);
        m_column->addLayout(actions);
        // A greyed approval says why.
        const QString blocked = m_actions.approvalBlockedReason();
        if (!blocked.isEmpty()) {
            auto* why = text(blocked, caption(), PlazaTokens::warning);
            why->setWordWrap(true);
            m_column->addWidget(why);
        }
        m_column->addWidget(text(QStringLiteral("Approval records the payroll summary in Plaza. Run payments in the payroll provider."),
                                 caption(), PlazaTokens::mutedForeground));

        auto* notes = new QWidget;
        auto* nv = new QVBoxLayout(notes);
        nv->setContentsMargins(0, 0, 0, 0);
        nv->setSpacing(8);
        // Replacing the text would send the cursor to the start and empty the undo history, so it
        // is done only when the desk's notes differ. Typed text has already gone to the desk
        // through setNotes and matches here. The signal is blocked so that filling the editor does
        // not count as typing.
        if (m_notes->toPlainText() != m_desk.payrollNotes) {
            const QSignalBlocker block(m_notes);
            m_notes->setPlainText(m_desk.payrollNotes);
        }
        m_notes->show();
        nv->addWidget(m_notes);
        m_saveNotes = button(QStringLiteral("Save notes"));
        m_saveNotes->setEnabled(m_actions.canSaveNotes());
        connect(m_saveNotes, &QPushButton::clicked, this, [this] {
            // Names the editor and not the button just pressed, so that after the save the
            // keyboard goes back to the text.
            m_returnTo = m_notes->accessibleName();
            m_actions.run(m_actions.savePayrollNotes());
        });
        auto* saveRow = new QHBoxLayout;
        saveRow->addWidget(m_saveNotes);
        saveRow->addStretch(1);
        nv->addLayout(saveRow);
        m_column->addWidget(card(QStringLiteral("Internal payroll notes"), notes));
    }

    // First step of an export: choose a file, then confirm, then write. The permission is asked
    // again here because the click can come from a button drawn before the desk's state changed.
    void chooseExport() {
        if (!m_actions.canExport()) return;
        // Static, because the dialog may give its answer after this function has returned, and the
        // object behind the reference must still exist then. It is made on the first export and
        // used whenever the pane was given no file dialogs.
        static PlazaQtFileDialogs fallback;
        PlazaFileDialogs* files = m_files ? m_files : &fallback;
        // The desktop's own save dialog where there is one, offering CSV files in the documents
        // folder; cancelling changes nothing.
        PlazaFileDialogs::chooseSaveLocationThen(*files, this, QStringLiteral("Export payroll CSV"), m_actions.exportFileName(),
                                                 QStringLiteral("CSV files (*.csv)"), PlazaSaveFolder::documents,
                                                 [this](const QString& path) {
                                                     // Choosing a file does not export yet. The path goes
                                                     // to the actions, and the confirmation opens only if
                                                     // the desk then holds a pending path; the write
                                                     // starts from that confirmation.
                                                     m_actions.chooseExport(path);
                                                     openExport();
                                                 });
    }

    // ---- confirmations: opened when asked, closed when the desk clears what they name ----

    void askAction(const QString& action, const QString& opener) {
        // Noted before the dialog opens, since the dialog takes the keyboard and its opener could
        // no longer be told from the focus.
        m_returnTo = opener;
        m_actions.askAction(action);
        // The desk's field is the answer to the request: when it is still empty the action was not
        // accepted, and no confirmation may open for it.
        if (!m_desk.pendingPayrollAction) return;
        m_actionDialog = PlazaDialog::confirm(
            // Approving, reopening and exporting change the period for everyone and are not taken
            // back by the write itself: pressed, never defaulted into (Cancel has the keyboard).
            this,
            PlazaConfirmation{m_actions.actionTitle(), m_actions.actionMessage(), m_actions.actionButton(),
                              PlazaConfirmation::Kind::irreversible},
            [this, action] { m_actions.run(m_actions.performPayrollAction(action)); }, [this] { m_actions.cancelAction(); });
        m_actionDialog->setObjectName(QStringLiteral("payrollActionConfirmation"));
    }

    void openRemoval() {
        // As with the other two confirmations, an empty field means there is nothing to confirm.
        // The write takes no argument here, so the adjustment to remove is the one the desk holds
        // and not one this dialog remembers.
        if (!m_desk.removingAdjustment) return;
        m_removalDialog = PlazaDialog::confirm(
            this,
            PlazaConfirmation{QStringLiteral("Remove this payroll adjustment?"), QStringLiteral("The draft payroll total will be recalculated."),
                              QStringLiteral("Remove adjustment"), PlazaConfirmation::Kind::destructive, QStringLiteral("Keep adjustment")},
            [this] { m_actions.run(m_actions.removeAdjustment()); }, [this] { m_actions.cancelRemoval(); });
        m_removalDialog->setObjectName(QStringLiteral("payrollRemovalConfirmation"));
    }

    void openExport() {
        if (!m_desk.pendingPayrollExportPath) return;
        m_exportDialog = PlazaDialog::confirm(this,
                                              PlazaConfirmation{QStringLiteral("Export this approved payroll?"), m_actions.exportMessage(),
                                                                QStringLiteral("Export payroll CSV"),
                                                                PlazaConfirmation::Kind::irreversible},
                                              [this] { m_actions.run(m_actions.exportPayroll()); }, [this] { m_actions.cancelExport(); });
        m_exportDialog->setObjectName(QStringLiteral("payrollExportConfirmation"));
    }

    // Only closes dialogs and never opens one: a confirmation opens straight from the click that
    // asked for it, so a rebuild cannot bring it up again.
    void syncConfirmations() {
        // A confirmation whose record a reload replaced was cleared by the desk: it closes.
        auto closeIf = [](QPointer<PlazaDialog>& dialog, bool stillAsked) {
            // The pointer is null before the first use and after the dialog is deleted, and a
            // dialog that has been answered is no longer visible. Neither is rejected again, which
            // would run the cancel step a second time.
            if (dialog && dialog->isVisible() && !stillAsked) dialog->reject();
        };
        closeIf(m_actionDialog, m_desk.pendingPayrollAction.has_value());
        closeIf(m_removalDialog, m_desk.removingAdjustment.has_value());
        closeIf(m_exportDialog, m_desk.pendingPayrollExportPath.has_value());
    }

    // ---- sheets: follow the desk's fields ----

    void syncSheets() {
        syncPersonSheet();
        syncAdjustmentSheet();
    }

    // Brings the sheet into line with the desk's editingPerson: empty closes an open sheet, set
    // without a sheet builds one, and set with a sheet only refreshes it. The fields are filled
    // once, at building, so a rebuild in the middle of typing does not overwrite them.
    void syncPersonSheet() {
        if (!m_desk.editingPerson) {
            if (m_personSheet) {
                m_personSheet->dismiss();
                m_personSheet->deleteLater();
                // Cleared by hand because deleteLater leaves the object alive for now, and the
                // guarded pointer with it. The current rebuild tests this pointer right afterwards
                // to decide whether the keyboard can go back.
                m_personSheet = nullptr;
                m_restoreFocus = true;
            }
            return;
        }
        if (!m_personSheet) {
            // A copy, so that the title and the id used for saving stay those of the person the
            // sheet was opened for, whatever the desk's field holds later.
            const PlazaPayrollPerson person = *m_desk.editingPerson;
            auto* sheet = new PayrollSheet(QStringLiteral("Pay settings \u00B7 ") + person.name, 500, [this] { m_actions.closePerson(); },
                                           this);
            auto* included = new QCheckBox(QStringLiteral("Include in payroll"));
            included->setChecked(m_desk.personIncluded);
            connect(included, &QCheckBox::toggled, sheet, [this](bool on) { m_desk.personIncluded = on; });
            sheet->column->addWidget(included);
            auto* form = new QFormLayout;
            auto* payType = new QComboBox;
            payType->setAccessibleName(QStringLiteral("Pay type"));
            payType->addItem(QStringLiteral("Hourly"), QStringLiteral("hourly"));
            payType->addItem(QStringLiteral("Annual salary"), QStringLiteral("salary"));
            // Any stored type other than "salary" is shown as Hourly, and relabel makes the same
            // choice for the label of the rate.
            payType->setCurrentIndex(m_desk.personPayType == QLatin1String("salary") ? 1 : 0);
            form->addRow(QStringLiteral("Pay type"), payType);
            auto* rate = new QLineEdit(m_desk.personRate);
            auto* rateLabel = new QLabel;
            // The same number means a yearly or an hourly amount depending on the type, so the
            // visible label and the field's accessible name have to change together. It reads the
            // desk's field, which must be updated before this is called.
            auto relabel = [this, rate, rateLabel] {
                const QString t = m_desk.personPayType == QLatin1String("salary") ? QStringLiteral("Annual salary in USD")
                                                                                   : QStringLiteral("Hourly rate in USD");
                rateLabel->setText(t);
                rate->setAccessibleName(t);
            };
            relabel();
            connect(payType, &QComboBox::activated, sheet, [this, payType, relabel](int i) {
                m_desk.personPayType = payType->itemData(i).toString();
                relabel();
            });
            auto* rateColumn = new QVBoxLayout;
            rateColumn->setSpacing(4);
            rateColumn->addWidget(rate);
            m_rateReason = reasonLine();
            rateColumn->addWidget(m_rateReason);
            form->addRow(rateLabel, rateColumn);
            auto* hubstaff = new QLineEdit(m_desk.personHubstaffName);
            hubstaff->setAccessibleName(QStringLiteral("Hubstaff name"));
            form->addRow(QStringLiteral("Hubstaff name"), hubstaff);
            auto* start = new QLineEdit(m_desk.personStartDate);
            start->setAccessibleName(QStringLiteral("Start date (YYYY-MM-DD, optional)"));
            auto* startColumn = new QVBoxLayout;
            startColumn->setSpacing(4);
            startColumn->addWidget(start);
            m_startReason = reasonLine();
            startColumn->addWidget(m_startReason);
            form->addRow(QStringLiteral("Start date (YYYY-MM-DD, optional)"), startColumn);
            sheet->column->addLayout(form);
            sheet->column->addWidget(text(QStringLiteral("Changing rates recalculates draft periods. Approved periods keep their snapshot "
                                                         "until reopened."),
                                          caption(), PlazaTokens::mutedForeground));
            sheet->column->addWidget(sheet->error);
            auto* buttons = new QHBoxLayout;
            auto* cancel = button(QStringLiteral("Cancel"));
            // Cancel goes the same way as Escape: the desk's field is cleared, and the next
            // rebuild takes the sheet down.
            connect(cancel, &QPushButton::clicked, this, [this] { m_actions.closePerson(); });
            buttons->addWidget(cancel);
            buttons->addStretch(1);
            auto* save = button(QStringLiteral("Save pay settings"), PlazaButtonStyle::Variant::primary);
            // Enter in one of the fields presses this button. While it is disabled Enter does
            // nothing, so values that are refused cannot be sent that way either.
            save->setDefault(true);
            const QString id = person.id;
            connect(save, &QPushButton::clicked, this, [this, id] { m_actions.run(m_actions.savePerson(id)); });
            buttons->addWidget(save);
            sheet->column->addLayout(buttons);
            // The desk gets the text first, because the check that follows reads the desk and not
            // the field. In the other order the button and the reason would lag one keystroke
            // behind.
            connect(rate, &QLineEdit::textEdited, sheet, [this](const QString& t) {
                m_desk.personRate = t;
                updatePersonSheet();
            });
            connect(hubstaff, &QLineEdit::textEdited, sheet, [this](const QString& t) { m_desk.personHubstaffName = t; });
            connect(start, &QLineEdit::textEdited, sheet, [this](const QString& t) {
                m_desk.personStartDate = t;
                updatePersonSheet();
            });
            // Both pointers are set before the sheet opens, since updatePersonSheet returns early
            // without a sheet and uses the button without testing it. Opening with open() does not
            // wait for an answer, so the rebuild carries on while the sheet is up.
            m_personSave = save;
            m_personSheet = sheet;
            sheet->open();
        }
        updatePersonSheet();
    }

    // Refreshes only what depends on the values (the button, the reasons, the problem line) and
    // leaves the fields alone. It runs on each rebuild as well, because a write or a hold can
    // change the answers without any typing.
    void updatePersonSheet() {
        if (!m_personSheet) return;
        m_personSave->setEnabled(m_actions.canSavePerson());
        // What is typed and refused says why; an empty field only keeps the button grey.
        showReason(m_rateReason, m_desk.personRate.trimmed().isEmpty() ? QString() : m_actions.rateRead().problem);
        showReason(m_startReason, m_actions.startDateProblem());
        // The person can already be gone from the desk while the sheet is still up, between Cancel
        // and the rebuild that closes it, hence the test before the id is read.
        const QString held = m_desk.editingPerson ? m_actions.heldNotice(PlazaPayrollActions::personKey(m_desk.editingPerson->id)) : QString();
        // The notice of a held write goes before the desk's error, since it explains why saving is
        // refused at the moment.
        m_personSheet->showProblem(held.isEmpty() ? m_desk.error : held);
    }

    void syncAdjustmentSheet() {
        // Also closes when no period is loaded, because the list of team members and the key of
        // the held write are both taken from the period.
        if (!m_desk.showingAdjustment || !m_desk.payroll) {
            if (m_adjustmentSheet) {
                m_adjustmentSheet->dismiss();
                m_adjustmentSheet->deleteLater();
                m_adjustmentSheet = nullptr;
                m_restoreFocus = true;
            }
            return;
        }
        if (!m_adjustmentSheet) {
            auto* sheet = new PayrollSheet(QStringLiteral("Add payroll adjustment"), 480, [this] { m_actions.closeAdjustment(); }, this);
            auto* form = new QFormLayout;
            auto* person = new QComboBox;
            person->setAccessibleName(QStringLiteral("Team member"));
            // The list is filled when the sheet is built and is not filled again by later
            // rebuilds, so a reload cannot change the selection under the user's hand. The entry
            // carries the id, as the name alone would not identify a person.
            for (const PlazaPayrollPerson& p : m_desk.payroll->people) {
                person->addItem(p.name, p.id);
                if (p.id == m_desk.adjustmentPersonID) person->setCurrentIndex(person->count() - 1);
            }
            connect(person, &QComboBox::activated, sheet, [this, person](int i) { m_desk.adjustmentPersonID = person->itemData(i).toString(); });
            form->addRow(QStringLiteral("Team member"), person);
            auto* kind = new QComboBox;
            kind->setAccessibleName(QStringLiteral("Type"));
            kind->addItem(QStringLiteral("Bonus"), QStringLiteral("Bonus"));
            kind->addItem(QStringLiteral("Commission"), QStringLiteral("Commission"));
            // Anything other than "Commission" selects Bonus. The entries are looked up by
            // position here, so their order above must not change without this line.
            kind->setCurrentIndex(m_desk.adjustmentKind == QLatin1String("Commission") ? 1 : 0);
            connect(kind, &QComboBox::activated, sheet, [this, kind](int i) { m_desk.adjustmentKind = kind->itemData(i).toString(); });
            form->addRow(QStringLiteral("Type"), kind);
            auto* amount = new QLineEdit(m_desk.adjustmentAmount);
            amount->setAccessibleName(QStringLiteral("Amount in USD"));
            auto* amountColumn = new QVBoxLayout;
            amountColumn->setSpacing(4);
            amountColumn->addWidget(amount);
            m_amountReason = reasonLine();
            amountColumn->addWidget(m_amountReason);
            form->addRow(QStringLiteral("Amount in USD"), amountColumn);
            auto* note = new QLineEdit(m_desk.adjustmentNote);
            note->setAccessibleName(QStringLiteral("Reason"));
            form->addRow(QStringLiteral("Reason"), note);
            sheet->column->addLayout(form);
            sheet->column->addWidget(text(QStringLiteral("This changes the draft payroll total. Payment still happens outside Plaza."),
                                          caption(), PlazaTokens::mutedForeground));
            sheet->column->addWidget(sheet->error);
            auto* buttons = new QHBoxLayout;
            auto* cancel = button(QStringLiteral("Cancel"));
            connect(cancel, &QPushButton::clicked, this, [this] { m_actions.closeAdjustment(); });
            buttons->addWidget(cancel);
            buttons->addStretch(1);
            auto* add = button(QStringLiteral("Add to draft"), PlazaButtonStyle::Variant::primary);
            add->setDefault(true);
            // Takes no values along: the person, type, amount and reason are in the desk's fields,
            // which the handlers of this sheet keep up to date.
            connect(add, &QPushButton::clicked, this, [this] { m_actions.run(m_actions.addAdjustment()); });
            buttons->addWidget(add);
            sheet->column->addLayout(buttons);
            connect(amount, &QLineEdit::textEdited, sheet, [this](const QString& t) {
                m_desk.adjustmentAmount = t;
                updateAdjustmentSheet();
            });
            connect(note, &QLineEdit::textEdited, sheet, [this](const QString& t) { m_desk.adjustmentNote = t; });
            // As with the pay settings sheet, the pointers must be in place before the update
            // below, which relies on the button existing whenever the sheet does.
            m_adjustmentAdd = add;
            m_adjustmentSheet = sheet;
            sheet->open();
        }
        updateAdjustmentSheet();
    }

    void updateAdjustmentSheet() {
        if (!m_adjustmentSheet) return;
        m_adjustmentAdd->setEnabled(m_actions.canAddAdjustment());
        // An empty amount is not yet a mistake, so it shows no reason; the reason appears once
        // something has been typed that the money rule refuses.
        showReason(m_amountReason, m_desk.adjustmentAmount.trimmed().isEmpty() ? QString() : m_actions.amountRead().problem);
        // The key is made from the period's start and not from a person, so an unclear adjustment
        // shows its notice here whichever team member is selected in the form.
        const QString held = m_actions.adjustmentHeld() && m_desk.payroll
                                 ? m_actions.heldNotice(PlazaPayrollActions::adjustmentKey(m_desk.payroll->period.start))
                                 : QString();
        m_adjustmentSheet->showProblem(held.isEmpty() ? m_desk.error : held);
    }

    // The desk and its actions are held by reference and must outlive the pane; the pane owns
    // neither of them.
    NativeOwnerModel& m_desk;
    PlazaPayrollActions& m_actions;
    // Not owned, and may be null.
    PlazaFileDialogs* m_files;
    plaza::ui::FocusKeeper m_keeper;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    QPlainTextEdit* m_notes;
    // Guarded pointers, since these widgets are deleted while the pane lives on: this button with
    // each rebuild, the ones below with their sheet or dialog. They turn null by themselves when
    // that happens.
    QPointer<PlazaButton> m_saveNotes;
    QPointer<PayrollSheet> m_personSheet;
    QPointer<PlazaButton> m_personSave;
    QPointer<PlazaLabel> m_rateReason, m_startReason;
    QPointer<PayrollSheet> m_adjustmentSheet;
    QPointer<PlazaButton> m_adjustmentAdd;
    QPointer<PlazaLabel> m_amountReason;
    QPointer<PlazaDialog> m_actionDialog, m_removalDialog, m_exportDialog;
    // The accessible name of the control that opened the sheet or confirmation being worked in.
    QString m_returnTo;
    // A request to give the keyboard back, set when a write ends or a sheet is taken down and kept
    // until a rebuild finds the desk idle and both sheets closed.
    bool m_restoreFocus = false;
    // True from the moment a rebuild is posted until it starts.
    bool m_pending = false;
};

}  // namespace

// Returns a maker and not a pane, so the desk can build the tab without knowing its class. The
// file dialogs are captured as a bare pointer and must live as long as the maker and the panes it
// makes; null selects Qt's own dialogs.
NativeOwnerPayrollPane nativePayrollPane(PlazaFileDialogs* files) {
    return [files](NativeOwnerModel& desk, QWidget* parent) -> QWidget* { return new PayrollPane(desk, files, parent); };
}
