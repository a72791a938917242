/*
 * Builds the dialogs of the Books desk in two stages: an entry sheet that edits fields of the
 * model, then a confirmation that starts the write. An optional or flag set in the model says
 * which dialog is due; open and confirm build the first one they find and hand back its key.
 * Controls write into the model and notify it, and its changed signal runs the sheet's refreshers,
 * which update texts, reasons and enabled states. The account and contact sheets start their write
 * directly, with no confirmation. The key then goes to the functions that ask whether a dialog is
 * still due, dismiss it, or compare its record with the current overview.
 */
#include "books/owner_desk_sheets.h"

#include "books/books_text.h"
#include "design/badges.h"
#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/pane_parts.h"
#include "design/tokens.h"
#include "design/widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace plaza::ui;

namespace {

using Model = NativeOwnerModel;
// A middle dot between two spaces, shared by account labels, the bank transaction line and the
// ledger entries offered for a match.
const QString kSheetSeparator = QStringLiteral(" \u00B7 ");

// The label of an account in the pickers: code "6100" with name "Rent" reads "6100 · Rent". The id
// travels separately as the item's data, so the wording can change without touching what is
// stored.
QString accountRow(const PlazaBooksAccount& a) { return a.code + kSheetSeparator + a.name; }

// A sheet: a column of fields bound to the model's state, refreshed on every change.
class OwnerSheet : public QDialog {
public:
    // Sets up the frame and the heading only. The builder function adds the fields, the reason
    // line and the buttons from top to bottom, and calls refresh() itself at the end, because
    // nothing here runs the refreshers until the model next changes.
    OwnerSheet(Model& model, QWidget* parent, int width, const QString& title) : QDialog(parent), m(model) {
        setWindowModality(Qt::WindowModal);
        setWindowTitle(title);
        setFixedWidth(width);
        // Never taller than the window it stands over: the body scrolls instead.
        plaza::ui::fitSheetToWindow(this);
        // The field style sheet is set again on a theme change, since the string applied here
        // keeps the colours it was made with.
        setStyleSheet(fieldStyleSheet());
        onThemeChange(this, [this] { setStyleSheet(fieldStyleSheet()); });
        col = new QVBoxLayout(this);
        col->setContentsMargins(24, 24, 24, 24);
        col->setSpacing(14);
        auto* heading = new PlazaLabel(title, PlazaTokens::Typeface::dialogTitle(), PlazaTokens::foreground, this);
        heading->setAccessibleName(title);
        col->addWidget(heading);
        // The sheet is the context object, so the connection ends with it and no refresher runs on
        // a destroyed control.
        QObject::connect(&m, &Model::changed, this, [this] { refresh(); });
    }

    // Runs the refreshers in the order they were added. They must not set off an endless round of
    // changes: line edits and pickers listen to signals that only the user's own input sends, and
    // the bank check box compares before it sets.
    void refresh() {
        for (const auto& f : refreshers) f();
    }

    // Where the next field, picker, caption or value goes: the scrolled body once `inner` is set,
    // otherwise the sheet's own column. The reason line and the buttons use `col` directly, so
    // they stay in view below a scrolled body.
    QVBoxLayout* target() const { return inner ? inner : col; }

    // A captioned line edit bound both ways to a text field of the model, named by a member
    // pointer. `into` puts it in another layout, as the two dates that share a row do; a `width`
    // of 0 lets the layout decide.
    QLineEdit* field(const QString& label, QString Model::*slot, int width = 0, QBoxLayout* into = nullptr) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        auto* caption = new PlazaLabel(label, PlazaTokens::Typeface::small(), PlazaTokens::foreground, this);
        caption->setColor(PlazaTokens::mutedForeground);
        auto* edit = new QLineEdit(m.*slot, this);
        edit->setAccessibleName(label);
        edit->setPlaceholderText(label);
        if (width) edit->setFixedWidth(width);
        caption->setBuddy(edit);
        box->addWidget(caption);
        box->addWidget(edit);
        (into ? into : target())->addLayout(box);
        // textEdited is sent for typing but not for setText, so the refresher below can write into
        // the edit without that text coming back here as input.
        QObject::connect(edit, &QLineEdit::textEdited, this, [this, slot](const QString& t) {
            m.*slot = t;
            m.notify();
        });
        // Written only when the text differs. Setting the same text again would move the cursor to
        // the end, and since each keystroke notifies the model, typing in the middle of a word
        // would become impossible.
        refreshers.push_back([this, edit, slot] {
            if (edit->text() != m.*slot) edit->setText(m.*slot);
        });
        return edit;
    }

    // A picker over (label, id) rows bound to an id field.
    QComboBox* picker(const QString& label, const QList<QPair<QString, QString>>& rows, QString Model::*slot,
                      std::function<void(const QString&)> chosen = {}, QBoxLayout* into = nullptr) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        auto* caption = new PlazaLabel(label, PlazaTokens::Typeface::small(), PlazaTokens::foreground, this);
        caption->setColor(PlazaTokens::mutedForeground);
        auto* combo = new QComboBox(this);
        combo->setAccessibleName(label);
        for (const auto& [text, id] : rows) combo->addItem(text, id);
        // An id that is not among the rows gives index -1, which leaves the picker blank instead
        // of showing a choice the model does not hold.
        combo->setCurrentIndex(combo->findData(m.*slot));
        caption->setBuddy(combo);
        box->addWidget(caption);
        box->addWidget(combo);
        (into ? into : target())->addLayout(box);
        // activated comes only from a choice by the user, so the setCurrentIndex in the refresher
        // does not write back into the model.
        QObject::connect(combo, &QComboBox::activated, this, [this, combo, slot, chosen](int i) {
            const QString id = combo->itemData(i).toString();
            // With `chosen` given, that callback takes over both the write and the notification;
            // `slot` is then only read, to show the current choice.
            if (chosen) {
                chosen(id);
            } else {
                m.*slot = id;
                m.notify();
            }
        });
        // Follows the model when the id changes by another way than this picker. The rows
        // themselves are fixed when the sheet is built.
        refreshers.push_back([this, combo, slot] {
            const int i = combo->findData(m.*slot);
            if (combo->currentIndex() != i) combo->setCurrentIndex(i);
        });
        return combo;
    }

    // Muted help text that wraps. Plain text format keeps characters such as "<" in a composed
    // text from being read as markup.
    PlazaLabel* caption(const QString& text) {
        auto* l = new PlazaLabel(text, PlazaTokens::Typeface::small(), PlazaTokens::foreground, this);
        l->setColor(PlazaTokens::mutedForeground);
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        target()->addWidget(l);
        return l;
    }

    // A fixed label and text, read once while the sheet is built. It has no refresher, so a later
    // change in the model does not show here.
    void value(const QString& label, const QString& text) { target()->addWidget(new PlazaDetailRow(label, text, this)); }

    // A line under the field just added that says why its amount does not read (hidden while
    // the field is empty or reads).
    void amountNote(QString Model::*slot, bool allowZero = false) {
        // Goes to target() like the field before it, so the call must directly follow that field's
        // call for the line to sit under it.
        auto* l = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::destructive, this);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setObjectName(QStringLiteral("amountProblem"));
        // The alert role marks the line as a message about a problem for assistive technology, not
        // as ordinary text.
        setAccessibleRole(l, QAccessible::AlertMessage);
        target()->addWidget(l);
        refreshers.push_back([this, l, slot, allowZero] {
            const QString typed = m.*slot;
            // Blanks alone count as empty, so a field not yet filled in shows no error. Anything
            // else is judged by the model's amountProblem, where an empty answer means the amount
            // reads.
            const QString problem = typed.trimmed().isEmpty() ? QString() : Model::amountProblem(typed, allowZero);
            l->setText(problem);
            l->setVisible(!problem.isEmpty());
        });
    }

    // A muted line above the buttons that says why the main button is greyed.
    void reasonLine(std::function<QString()> why) {
        // Added to `col`, not target(), and in call order: calling this before buttons() is what
        // puts the line above them.
        auto* l = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::foreground, this);
        l->setColor(PlazaTokens::mutedForeground);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setObjectName(QStringLiteral("greyedReason"));
        col->addWidget(l);
        // An empty answer from `why` hides the line, so it takes no room while there is nothing to
        // explain. `why` is called on each refresh and should only read the model.
        refreshers.push_back([l, why] {
            const QString text = why();
            l->setText(text);
            l->setVisible(!text.isEmpty());
        });
    }

    // Cancel, a flexible space, then the main button(s); each enabled by its rule.
    void buttons(std::function<void()> cancel,
                 QList<std::tuple<QString, std::function<bool()>, std::function<void()>, bool>> mains) {
        // Each entry of `mains` holds the text, the rule that enables the button, its action, and
        // whether it is the prominent one. The rules are asked again on each refresh.
        auto* row = new QHBoxLayout;
        auto* c = new PlazaButton(QStringLiteral("Cancel"), {PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::standard}, this);
        // Cancel does not close the dialog here. The callback clears the model's state for this
        // sheet, which is what stillPresented reads.
        QObject::connect(c, &QPushButton::clicked, this, [cancel] { cancel(); });
        row->addWidget(c);
        row->addStretch(1);
        for (auto& [text, enabled, action, prominent] : mains) {
            auto* b = new PlazaButton(text, {prominent ? PlazaButtonStyle::Variant::primary : PlazaButtonStyle::Variant::secondary,
                                             PlazaButtonStyle::Size::standard}, this);
            // Return presses the prominent button. The bank sheet can have two main buttons and
            // marks only the first one, so the default is never in doubt.
            if (prominent) b->setDefault(true);
            // The rule is asked again at the click, so the action depends on the model as it is
            // now and not on how the button looked after the last refresh.
            QObject::connect(b, &QPushButton::clicked, this, [action, enabled] {
                if (enabled()) action();
            });
            refreshers.push_back([b, enabled] { b->setEnabled(enabled()); });
            row->addWidget(b);
        }
        col->addLayout(row);
    }

    // Held by reference, also by the callbacks the builders add, so the model has to outlive the
    // sheet.
    Model& m;
    QVBoxLayout* col;
    // Null except in the book form, which points it at the layout inside its scroll area before
    // adding any field.
    QVBoxLayout* inner = nullptr;
    // One function for each part that follows the model; refresh() runs them in this order, so one
    // that depends on another's result is added after it.
    std::vector<std::function<void()>> refreshers;
};

// Turns accounts into (label, id) rows for picker(). No empty row is added, so an id that is unset
// or not in the list leaves the picker blank.
QList<QPair<QString, QString>> accountRows(const QList<PlazaBooksAccount>& accounts) {
    QList<QPair<QString, QString>> out;
    for (const PlazaBooksAccount& a : accounts) out.append({accountRow(a), a.id});
    return out;
}

// ---- Book form (legal name, bill, invoice) -------------------------------------------------

class LinesEditor : public QWidget {
public:
    // Shows one box for each line draft in the model. `form` is fixed here and decides whether
    // expense or income accounts are offered, so the editor serves one kind of form for its whole
    // life.
    LinesEditor(Model& m, Model::BookForm form, QWidget* parent) : QWidget(parent), m(m), form(form) {
        layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        rebuild();
    }

    // Rebuilds the boxes only when lines were added, removed or reordered, which the list of ids
    // shows. Otherwise only the amounts change, so the edits keep their cursor while the user
    // types. The edits are filled in by rebuild alone: a text changed elsewhere under the same id
    // does not appear in them.
    void refresh() {
        QStringList ids;
        for (const auto& l : m.bookLines) ids << l.id;
        if (ids != shownIDs) {
            rebuild();
            return;
        }
        // A bill's lines post to expense accounts, an invoice's to income accounts. rebuild makes
        // the same choice, and the two must agree, or a line could offer an account that refresh
        // does not accept.
        const QString kind = form == Model::BookForm::bill ? QStringLiteral("Expense") : QStringLiteral("Income");
        QSet<QString> allowed;
        for (const auto& a : m.accountsOfType(kind)) allowed.insert(a.id);
        for (const PlazaBooksLineDraft& l : m.bookLines) {
            auto it = amounts.find(l.id);
            if (it == amounts.end()) continue;
            // posting gives nothing while the line cannot be posted. Such a line shows a muted
            // dash, which sets it apart from an amount that came out as a number.
            const auto p = l.posting(allowed);
            (*it)->setText(p ? plazaBooksMoney(p->amountCents) : QStringLiteral("\u2014"));
            (*it)->setColor(p ? PlazaTokens::foreground : PlazaTokens::mutedForeground);
        }
    }

private:
    // Finds the model's own draft by id at the moment of the edit. The pointer is good only until
    // the list next changes, so callers use it at once and do not keep it. Null means the line is
    // gone, and the edit is then dropped.
    PlazaBooksLineDraft* line(const QString& id) {
        for (auto& l : m.bookLines)
            if (l.id == id) return &l;
        return nullptr;
    }

    void rebuild() {
        // The focus is read before the layout is cleared, because the focused edit or button goes
        // away with its box.
        QWidget* focused = QApplication::focusWidget();
        const bool hadFocus = focused && isAncestorOf(focused);
        clearLayout(layout);
        amounts.clear();
        shownIDs.clear();
        const QString kind = form == Model::BookForm::bill ? QStringLiteral("Expense") : QStringLiteral("Income");
        const auto allowed = m.accountsOfType(kind);
        int n = 0;
        for (const PlazaBooksLineDraft& l : m.bookLines) {
            ++n;
            shownIDs << l.id;
            // The handlers below capture this copy. The reference `l` points into the list and
            // would dangle once lines are added or removed.
            const QString id = l.id;
            auto* box = new QWidget(this);
            box->setObjectName(QStringLiteral("bookLine"));
            // Lets a plain widget paint the background its style sheet gives it.
            box->setAttribute(Qt::WA_StyledBackground);
            const auto paintBox = [box] {
                // The "#bookLine" selector limits the colour to the box, so the edits inside keep
                // their own look. HexArgb keeps the colour's alpha, which the plain name would
                // drop.
                box->setStyleSheet(QStringLiteral("#bookLine { background: %1; border-radius: 8px; }")
                                       .arg(PlazaTokens::muted.current().name(QColor::HexArgb)));
            };
            paintBox();
            onThemeChange(box, paintBox);
            auto* v = new QVBoxLayout(box);
            v->setContentsMargins(10, 10, 10, 10);
            v->setSpacing(8);
            auto* top = new QHBoxLayout;
            auto* desc = new QLineEdit(l.description, box);
            desc->setPlaceholderText(QStringLiteral("Service or item description"));
            desc->setAccessibleName(QStringLiteral("Line %1 service or item description").arg(n));
            connect(desc, &QLineEdit::textEdited, this, [this, id](const QString& t) {
                if (auto* x = line(id)) x->description = t;
                m.notify();
            });
            top->addWidget(desc, 1);
            // A single line has no "Remove line", so this editor cannot empty the form. With two
            // lines both boxes have the button; after one is removed the rebuild leaves the last
            // box without it.
            if (m.bookLines.size() >= 2) {
                auto* remove = new PlazaButton(QStringLiteral("Remove line"),
                                               {PlazaButtonStyle::Variant::destructive, PlazaButtonStyle::Size::small}, box);
                remove->setAccessibleName(QStringLiteral("Remove line %1").arg(n));
                connect(remove, &QPushButton::clicked, this, [this, id] { m.removeBookLine(id); });
                top->addWidget(remove);
            }
            v->addLayout(top);
            auto* bottom = new QHBoxLayout;
            auto* qty = new QLineEdit(l.quantity, box);
            qty->setFixedWidth(110);
            qty->setPlaceholderText(QStringLiteral("Quantity"));
            qty->setAccessibleName(QStringLiteral("Line %1 quantity").arg(n));
            connect(qty, &QLineEdit::textEdited, this, [this, id](const QString& t) {
                if (auto* x = line(id)) x->quantity = t;
                m.notify();
            });
            auto* price = new QLineEdit(l.unitPriceUSD, box);
            price->setFixedWidth(160);
            price->setPlaceholderText(QStringLiteral("Unit price (USD)"));
            price->setAccessibleName(QStringLiteral("Line %1 unit price (USD)").arg(n));
            connect(price, &QLineEdit::textEdited, this, [this, id](const QString& t) {
                if (auto* x = line(id)) x->unitPriceUSD = t;
                m.notify();
            });
            auto* account = new QComboBox(box);
            account->setAccessibleName(QStringLiteral("Line %1 account").arg(n));
            for (const auto& a : allowed) account->addItem(accountRow(a), a.id);
            // A draft without an account, or with one of the wrong type, matches no item and
            // leaves the box blank, so the user sees that a choice is needed.
            account->setCurrentIndex(account->findData(l.accountID));
            connect(account, &QComboBox::activated, this, [this, id, account](int i) {
                if (auto* x = line(id)) x->accountID = account->itemData(i).toString();
                m.notify();
            });
            auto* amount = new PlazaLabel(QString(), PlazaTokens::Typeface::body(), PlazaTokens::foreground, box);
            amount->setFixedWidth(100);
            amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Kept by line id so that refresh can update this label without touching the rest of
            // the box.
            amounts.insert(id, amount);
            bottom->addWidget(qty);
            bottom->addWidget(price);
            bottom->addWidget(account, 1);
            bottom->addWidget(amount);
            v->addLayout(bottom);
            layout->addWidget(box);
            // If the keyboard was inside the editor, it goes to the description of the last line.
            // With three lines left, the third box gets it. If it was elsewhere, the rebuild does
            // not take it away from there.
            if (hadFocus && n == m.bookLines.size()) desc->setFocus();
        }
        // Fills in the amounts, which start out empty. The ids shown now equal the model's, so
        // this call takes the short way through refresh and does not rebuild again.
        refresh();
    }

    Model& m;
    Model::BookForm form;
    QVBoxLayout* layout;
    // The ids of the boxes in display order, as of the last rebuild; refresh compares them with
    // the model's lines.
    QStringList shownIDs;
    QHash<QString, PlazaLabel*> amounts;
};

// The body of a bill or invoice sheet: as tall as `preferred` where the window has room, down
// to its minimum where it has not (the sheet fits its window; the body scrolls).
class SheetBody : public QScrollArea {
public:
    // A preferred height of 0 means none, and the scroll area's own hint is used, as for the legal
    // name form. Bills and invoices pass 500.
    SheetBody(int preferred, QWidget* parent) : QScrollArea(parent), m_preferred(preferred) {}
    // Replaces only the height of the hint; the width stays the scroll area's own.
    QSize sizeHint() const override {
        const QSize own = QScrollArea::sizeHint();
        return m_preferred > 0 ? QSize(own.width(), m_preferred) : own;
    }

private:
    int m_preferred;
};

// Serves three forms: the legal business name, a vendor bill and a customer invoice. `bookForm`
// must be set, which open checks first. The kind is copied out, so the callbacks keep it after
// Cancel has reset the model's value.
QDialog* bookFormSheet(Model& m, QWidget* parent) {
    const Model::BookForm form = *m.bookForm;
    const bool company = form == Model::BookForm::company;
    const bool bill = form == Model::BookForm::bill;
    auto* s = new OwnerSheet(m, parent, company ? 520 : 720,
                             company ? QStringLiteral("Set legal business name")
                                     : bill ? QStringLiteral("Record a vendor bill") : QStringLiteral("Create a customer invoice"));
    auto* scroll = new SheetBody(company ? 0 : 500, s);
    // Keeps the scroll area itself out of the Tab order, so Tab goes from field to field.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(company ? 90 : 160);
    styleScrollBars(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    // From here on field, picker and caption add to the scrolled body. Set any later, the first
    // fields would land in the sheet's column, outside the scroll area.
    s->inner = new QVBoxLayout(body);
    // The 8 pixels on the right keep the fields clear of the scroll bar.
    s->inner->setContentsMargins(0, 0, 8, 0);
    s->inner->setSpacing(14);
    scroll->setWidget(body);
    s->col->addWidget(scroll);
    if (company) {
        s->field(QStringLiteral("Legal business name"), &Model::bookParty);
        s->caption(QStringLiteral("Once financial activity exists, Plaza will not allow this legal entity to change."));
    } else {
        // The first row has an empty id and stands for a typed name. While `bookPartyID` is empty
        // the picker therefore shows "Type a name" and not a blank.
        QList<QPair<QString, QString>> parties{{QStringLiteral("Type a name"), QString()}};
        for (const PlazaBooksParty& p : m.savedParties(form)) parties.append({p.name, p.id});
        s->picker(bill ? QStringLiteral("Saved vendor") : QStringLiteral("Saved customer"), parties, &Model::bookPartyID,
                  [&m](const QString& id) { m.chooseSavedParty(id); });
        QLineEdit* party = s->field(bill ? QStringLiteral("Vendor") : QStringLiteral("Customer"), &Model::bookParty);
        // field() has just connected a handler that writes the name straight into the model. It is
        // taken off and replaced by typeBookParty, so typing a name goes through the model's own
        // rule. The disconnect drops each textEdited connection from this edit to the sheet, so it
        // has to come before the new one is made. The refresher stays and still shows `bookParty`.
        QObject::disconnect(party, &QLineEdit::textEdited, s, nullptr);
        QObject::connect(party, &QLineEdit::textEdited, s, [&m](const QString& t) { m.typeBookParty(t); });
        s->field(bill ? QStringLiteral("Bill number") : QStringLiteral("Invoice number"), &Model::bookNumber);
        s->field(QStringLiteral("Description / memo"), &Model::bookMemo);
        // Both dates are added to this row through `into`, and the row then joins the body below
        // them in one piece.
        auto* dates = new QHBoxLayout;
        s->field(bill ? QStringLiteral("Bill date (YYYY-MM-DD)") : QStringLiteral("Issue date (YYYY-MM-DD)"), &Model::bookDate, 0,
                 dates);
        s->field(QStringLiteral("Due date (YYYY-MM-DD)"), &Model::bookDue, 0, dates);
        s->inner->addLayout(dates);
        auto* heading = new PlazaLabel(QStringLiteral("Itemized lines"), PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, body);
        s->inner->addWidget(heading);
        auto* lines = new LinesEditor(m, form, body);
        s->inner->addWidget(lines);
        // Added before the refresher of the total, so the line amounts are up to date when the
        // total is worked out.
        s->refreshers.push_back([lines] { lines->refresh(); });
        auto* add = new PlazaButton(QStringLiteral("Add line"), {PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small}, body);
        QObject::connect(add, &QPushButton::clicked, s, [&m] { m.addBookLine(); });
        // A form holds at most 50 lines: with 49 the button still works and makes the fiftieth,
        // with 50 it is greyed.
        s->refreshers.push_back([add, &m] { add->setEnabled(m.bookLines.size() <= 49); });
        auto* addRow = new QHBoxLayout;
        addRow->addWidget(add);
        addRow->addStretch(1);
        s->inner->addLayout(addRow);
        auto* totalRow = new QHBoxLayout;
        auto* totalTitle = new PlazaLabel(QStringLiteral("Total"), PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, body);
        plaza::ui::setAccessibleHidden(totalTitle);  // read with the amount, as "Total $…"
        totalRow->addWidget(totalTitle);
        totalRow->addStretch(1);
        auto* total = new PlazaLabel(QString(), PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, body);
        total->setObjectName(QStringLiteral("bookFormTotal"));
        totalRow->addWidget(total);
        s->inner->addLayout(totalRow);
        // The total comes from validating the draft as a whole, not from adding up the amounts
        // shown in the editor. While validatedBookLines gives no result the total reads as zero,
        // even if a single line already shows its amount.
        s->refreshers.push_back([total, &m, form] {
            const auto draft = m.validatedBookLines(form);
            total->setText(plazaBooksMoney(draft ? draft->totalCents : 0));
            total->setAccessibleName(QStringLiteral("Total ") + total->text());
        });
        s->caption(QStringLiteral("Each line needs a description, a quantity up to 10,000 with at most three decimals, a "
                                  "positive unit price, and a ") +
                   (bill ? QStringLiteral("expense") : QStringLiteral("revenue")) +
                   QStringLiteral(" account. Plaza rejects duplicate numbers for the same party."));
    }
    s->reasonLine([&m, form] { return m.bookFormReason(form); });
    // Cancel clears `bookForm` only; the typed fields are not touched here. Review leaves the next
    // step to the model's reviewBook.
    s->buttons([&m] { m.bookForm.reset(); m.notify(); },
               {{QStringLiteral("Review"), [&m, form] { return m.canReviewBook(form); }, [&m] { m.reviewBook(); }, true}});
    // The form takes the height of what it holds (its wrapped help included), up to the room its
    // window leaves beside the sheet's title and buttons; only a longer form scrolls.
    const int least = company ? 90 : 500;
    // The fit runs from timers and refreshers, so it holds the scroll area by a guarded pointer
    // and gives up once that is gone.
    QPointer<QScrollArea> guard = scroll;
    const auto fit = [guard, s, body, least] {
        if (!guard) return;
        // The room is measured against the window the sheet stands over. Without a parent a height
        // of 800 is assumed.
        QWidget* host = s->parentWidget() ? s->parentWidget()->window() : nullptr;
        // What the sheet needs besides the form: heading, reason, buttons and margins. Before the
        // first layout the scroll area can be taller than the hint, so the next line takes a
        // negative result as 0.
        const int around = s->sizeHint().height() - guard->height();
        const int room = (host ? host->height() : 800) - std::max(0, around) - 40;
        const int width = guard->viewport()->width();
        // The captions wrap, so the height of the body depends on its width. Before the viewport
        // has a width the plain size hint stands in, and the later fit corrects it.
        const int content = body->hasHeightForWidth() && width > 0 ? body->heightForWidth(width) : body->sizeHint().height();
        // The form gets the height of its content, but not less than `least` and never more than
        // the room. For a bill with 200 around the form in a window 900 high, the room is 900 -
        // 200 - 40 = 660: content of 580 gets 580, 300 gets 500, and 1200 gets 660 and scrolls. In
        // a window 600 high the room is 360, and each of the three gets 360.
        const int height = std::max(std::min(least, room), std::min(content, room));
        // Minimum and maximum are set to the same value, which pins the height. When it is already
        // right, leaving here avoids resizing the sheet on each keystroke.
        if (guard->minimumHeight() == height && guard->maximumHeight() == height) return;
        guard->setMinimumHeight(height);
        guard->setMaximumHeight(height);
        s->adjustSize();  // the sheet keeps no room the form no longer takes
    };
    // Put off to the next turn of the event loop, so lines just added or removed have been laid
    // out before they are measured. With the sheet as context, the call is dropped if the sheet is
    // destroyed first.
    s->refreshers.push_back([s, fit] { QTimer::singleShot(0, s, fit); });
    // Before the first fit, because the refreshers set texts and hide empty lines, which changes
    // the heights that the fit measures.
    s->refresh();
    fit();
    QTimer::singleShot(0, s, fit);  // again once shown, at the width the form then has
    return s;
}

// ---- The other sheets ------------------------------------------------------------------------

QDialog* settlementSheet(Model& m, QWidget* parent, bool receipt) {
    // One sheet serves both directions: `receipt` means money in on an invoice, otherwise money
    // out on a bill. The matching one of `settlingInvoice` and `settlingBill` must be set, as it
    // is read without a check below.
    const QString title = receipt ? QStringLiteral("Record a customer receipt") : QStringLiteral("Record a vendor payment");
    auto* s = new OwnerSheet(m, parent, 520, title);
    const QString party = receipt ? m.settlingInvoice->customer : m.settlingBill->vendor;
    // Copied while the sheet is built, like the accounts below. The Review rule thus judges the
    // typed amount against the unpaid balance that the sheet shows.
    const qint64 remaining = receipt ? m.settlingInvoice->remaining : m.settlingBill->remaining;
    // A receipt offers the model's receiptAccounts, a payment its bankAccounts. The same list
    // feeds the picker, the reason and the Review rule, so the three agree on what can be chosen.
    const QList<PlazaBooksAccount> offered = receipt ? m.receiptAccounts() : m.bankAccounts();
    s->value(QStringLiteral("Party"), party);
    s->value(QStringLiteral("Unpaid balance"), plazaBooksMoney(remaining));
    s->field(QStringLiteral("Amount in USD"), &Model::settlementAmount);
    s->amountNote(&Model::settlementAmount);
    s->field((receipt ? QStringLiteral("Date received") : QStringLiteral("Date paid")) + QStringLiteral(" (YYYY-MM-DD)"),
             &Model::settlementDate);
    s->field(QStringLiteral("Bank reference or confirmation number"), &Model::settlementReference);
    s->picker(receipt ? QStringLiteral("Deposited into") : QStringLiteral("Paid from"), accountRows(offered),
              &Model::settlementAccountID);
    s->caption(QStringLiteral("This records a payment that already happened. It does not transfer money."));
    s->reasonLine([&m, remaining, offered] { return m.settlementReason(remaining, offered); });
    // Cancel resets only the state that opened the sheet, the invoice for a receipt or the bill
    // for a payment.
    s->buttons(
        [&m, receipt] {
            if (receipt) m.settlingInvoice.reset();
            else m.settlingBill.reset();
            m.notify();
        },
        {{QStringLiteral("Review"), [&m, remaining, offered] { return m.canReviewSettlement(remaining, offered); },
          [&m] { m.reviewSettlement(); }, true}});
    s->refresh();
    return s;
}

// Records one debit and one credit of the same amount. One amount field serves both sides, so the
// entry balances by its form and needs no separate check.
QDialog* manualEntrySheet(Model& m, QWidget* parent) {
    auto* s = new OwnerSheet(m, parent, 520, QStringLiteral("Record journal entry"));
    s->field(QStringLiteral("Entry date (YYYY-MM-DD)"), &Model::manualDate);
    s->field(QStringLiteral("What happened?"), &Model::manualMemo);
    s->field(QStringLiteral("Amount in USD"), &Model::manualAmount);
    s->amountNote(&Model::manualAmount);
    // Both pickers list the same accounts, as they were when the sheet was built. Whether a pair
    // is acceptable is left to the model's canReviewManualEntry.
    s->picker(QStringLiteral("Debit account"), accountRows(m.accounts()), &Model::manualDebitID);
    s->picker(QStringLiteral("Credit account"), accountRows(m.accounts()), &Model::manualCreditID);
    s->caption(QStringLiteral("The debit and credit must be equal. To fix a posted entry, use its reversal in the register."));
    s->reasonLine([&m] { return m.manualEntryReason(); });
    // Review drops the sheet's flag and raises the pending one before a single notify, so
    // listeners never see both or neither. The typed values stay in the model, where the later
    // posting step, which is given no arguments, has to find them.
    s->buttons([&m] { m.showingManualEntry = false; m.notify(); },
               {{QStringLiteral("Review entry"), [&m] { return m.canReviewManualEntry(); },
                 [&m] {
                     m.showingManualEntry = false;
                     m.pendingManualEntry = true;
                     m.notify();
                 },
                 true}});
    s->refresh();
    return s;
}

// `correctingBook` must be set. Record and amount are only shown; the date of the correction is
// the one thing to enter.
QDialog* correctionSheet(Model& m, QWidget* parent) {
    auto* s = new OwnerSheet(m, parent, 520, QStringLiteral("Correct Books record"));
    s->value(QStringLiteral("Record"), m.correctingBook->label);
    s->value(QStringLiteral("Amount"), plazaBooksMoney(m.correctingBook->amount));
    s->field(QStringLiteral("Correction date (YYYY-MM-DD)"), &Model::correctionDate);
    s->caption(QStringLiteral("Plaza posts a separate reversing entry. The original stays in the audit trail. Closed bank "
                              "statements cannot be changed."));
    s->buttons([&m] { m.correctingBook.reset(); m.notify(); },
               {{QStringLiteral("Review correction"), [&m] { return m.canReviewCorrection(); },
                 [&m] {
                     // The record is copied to the pending state before the original is reset. In
                     // the other order the pending state would be empty and no confirmation would
                     // follow.
                     m.pendingBookCorrection = m.correctingBook;
                     m.correctingBook.reset();
                     m.notify();
                 },
                 true}});
    s->refresh();
    return s;
}

QDialog* sourceSheet(Model& m, QWidget* parent) {
    // A copy, because the Review rule and the texts use the candidate, while Review and Cancel
    // reset the model's own.
    const Model::BookSourceCandidate c = *m.reviewingSource;
    auto* s = new OwnerSheet(m, parent, 520, QStringLiteral("Review Plaza ") + c.kind);
    s->value(QStringLiteral("Record"), c.label);
    s->value(QStringLiteral("Amount"), plazaBooksMoney(c.amount));
    // Only a payment without a document needs an income account chosen here. One linked to an
    // invoice gets a note instead, since its receipt is applied to that invoice's receivable. A
    // candidate of another kind shows neither.
    if (c.kind == QLatin1String("payment")) {
        if (c.documentID)
            s->caption(QStringLiteral("This payment is linked to a Plaza invoice. Post that invoice first; Plaza will apply "
                                      "the receipt against Accounts Receivable."));
        else
            s->picker(QStringLiteral("Income account"), accountRows(m.accountsOfType(QStringLiteral("Income"))),
                      &Model::sourceIncomeAccountID);
    }
    // Names the company from the loaded overview, so the user can check the record against the
    // right legal entity; without an overview a general wording takes its place.
    s->caption(QStringLiteral("Check this record belongs to ") +
               (m.books ? m.books->company : QStringLiteral("the legal company")) +
               QStringLiteral(". Posting copies it to Books; it does not charge a card or send an invoice."));
    s->buttons([&m] { m.reviewingSource.reset(); m.notify(); },
               {{QStringLiteral("Review posting"), [&m, c] { return m.canReviewSource(c); },
                 [&m] {
                     m.pendingSourcePost = m.reviewingSource;
                     m.reviewingSource.reset();
                     m.notify();
                 },
                 true}});
    s->refresh();
    return s;
}

QDialog* bankRowSheet(Model& m, QWidget* parent) {
    // The sheet works on this copy throughout, so its text, warning and rules keep describing the
    // transaction it was opened for.
    const PlazaBooksBankRow row = *m.bankRow;
    auto* s = new OwnerSheet(m, parent, 520, QStringLiteral("Categorize bank transaction"));
    auto* line = new PlazaLabel(row.row_date + kSheetSeparator + row.description, PlazaTokens::Typeface::body(), PlazaTokens::foreground, s);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    s->col->addWidget(line);
    s->col->addWidget(new PlazaLabel(plazaBooksMoney(row.amount), PlazaTokens::Typeface::sectionTitle(), PlazaTokens::foreground, s));
    // Only explains the state. What stops the posting is that both Review rules below ask canPost
    // again.
    if (!row.canPost()) {
        auto* warn = new PlazaLabel(QStringLiteral("\u26A0 Mercury changed this transaction. Review its status before matching "
                                                   "or posting."),
                                    PlazaTokens::Typeface::body(), PlazaTokens::foreground, s);
        warn->setColor(PlazaTokens::warning);
        warn->setWordWrap(true);
        s->col->addWidget(warn);
    }
    // Bank accounts are left out, because the category is the other side of the bank movement. The
    // type is added to the label, as in "6100 · Rent (Expense)".
    QList<QPair<QString, QString>> categories;
    for (const PlazaBooksAccount& a : m.accounts())
        if (!a.isBank()) categories.append({accountRow(a) + QStringLiteral(" (") + a.type + u')', a.id});
    s->picker(QStringLiteral("Ledger category"), categories, &Model::bankCategoryID);
    // Looked up once. The picker for an existing entry and the "Review match" button both depend
    // on this list, so they appear together or not at all.
    const auto matches = m.matchesFor(row);
    if (!matches.isEmpty()) {
        // The empty first row means no entry is chosen, and "Review match" stays greyed while
        // `bankMatchID` is empty.
        QList<QPair<QString, QString>> entries{{QStringLiteral("Choose an entry"), QString()}};
        for (const PlazaBooksBankMatch& e : matches) entries.append({e.entry_date + kSheetSeparator + e.memo, e.id});
        s->picker(QStringLiteral("Existing ledger entry"), entries, &Model::bankMatchID);
    }
    s->caption(QStringLiteral("Plaza creates a journal entry and matches this imported transaction. Choose the account that "
                              "reflects the real purpose of the money."));
    // The model's reason about the transaction itself comes first; the missing category is named
    // only when nothing else is in the way. The line speaks for "Review posting": a match needs an
    // entry, not a category.
    s->reasonLine([&m, row] {
        if (const QString why = m.bankRowReason(row); !why.isEmpty()) return why;
        return m.bankCategoryID.isEmpty() ? QStringLiteral("Choose the ledger category.") : QString();
    });
    QList<std::tuple<QString, std::function<bool()>, std::function<void()>, bool>> mains{
        {QStringLiteral("Review posting"), [&m, row] { return !m.busy() && !m.bankCategoryID.isEmpty() && row.canPost(); },
         [&m] {
             // Copied before the reset, so the transaction passes from the sheet to the
             // confirmation. The match button does the same with its own pending state, and that
             // state decides which write follows.
             m.pendingBankRow = m.bankRow;
             m.bankRow.reset();
             m.notify();
         },
         true}};
    if (!matches.isEmpty())
        mains.append({QStringLiteral("Review match"), [&m, row] { return !m.busy() && !m.bankMatchID.isEmpty() && row.canPost(); },
                      [&m] {
                          m.pendingBankMatchRow = m.bankRow;
                          m.bankRow.reset();
                          m.notify();
                      },
                      false});
    s->buttons([&m] { m.bankRow.reset(); m.notify(); }, mains);
    s->refresh();
    return s;
}

QDialog* accountSheet(Model& m, QWidget* parent) {
    auto* s = new OwnerSheet(m, parent, 520, QStringLiteral("Create Books account"));
    s->field(QStringLiteral("Account code"), &Model::accountCode);
    s->field(QStringLiteral("Account name"), &Model::accountName);
    QList<QPair<QString, QString>> types;
    // The type's name is both label and id, so the picker stores the same English word that the
    // check box rule below compares with.
    for (const char* t : {"Asset", "Liability", "Equity", "Income", "Expense"}) types.append({QLatin1String(t), QLatin1String(t)});
    // Goes through setAccountType rather than a plain write, so the model can adjust what depends
    // on the type.
    s->picker(QStringLiteral("Account type"), types, &Model::accountType, [&m](const QString& t) { m.setAccountType(t); });
    auto* bank = new QCheckBox(QStringLiteral("This is a bank account"), s);
    bank->setChecked(m.accountIsBank);
    // toggled is also sent when code sets the box, unlike the signals used for edits and pickers.
    // The comparison in the refresher below is what stops the box and the model from notifying
    // each other without end.
    QObject::connect(bank, &QCheckBox::toggled, s, [&m](bool on) {
        m.accountIsBank = on;
        m.notify();
    });
    // Only an asset can be marked as a bank account: choosing "Asset" opens the box, any other
    // type greys it. Its tick follows the model in both cases.
    s->refreshers.push_back([bank, &m] {
        bank->setEnabled(m.accountType == QLatin1String("Asset"));
        if (bank->isChecked() != m.accountIsBank) bank->setChecked(m.accountIsBank);
    });
    s->col->addWidget(bank);
    s->caption(QStringLiteral("Account codes must be unique. Bank accounts can receive imported statement rows."));
    // An account is created with no confirmation. The sheet's flag is cleared and announced first,
    // then the write starts; it is given no arguments, so code, name and type must stay in the
    // model when the sheet is dismissed.
    s->buttons([&m] { m.showingNewAccount = false; m.notify(); },
               {{QStringLiteral("Create account"), [&m] { return m.canCreateAccount(); },
                 [&m] {
                     m.showingNewAccount = false;
                     m.notify();
                     m.run(m.createBooksAccount());
                 },
                 true}});
    s->refresh();
    return s;
}

QDialog* partySheet(Model& m, QWidget* parent) {
    // A copy that lives on in the callbacks. It tells editing from creating and still has the id
    // after `close` has reset `editingParty`.
    const std::optional<PlazaBooksParty> editing = m.editingParty;
    auto* s = new OwnerSheet(m, parent, 520, editing ? QStringLiteral("Edit Books contact") : QStringLiteral("New Books contact"));
    // The type of an existing contact is shown but cannot be changed; only a new one offers the
    // choice.
    if (editing) {
        s->value(QStringLiteral("Type"), m.partyKind);
    } else {
        s->picker(QStringLiteral("Contact type"), {{QStringLiteral("Customer"), QStringLiteral("Customer")},
                                                   {QStringLiteral("Vendor"), QStringLiteral("Vendor")}},
                  &Model::partyKind);
    }
    s->field(QStringLiteral("Name"), &Model::partyName);
    s->field(QStringLiteral("Email"), &Model::partyEmail);
    s->field(QStringLiteral("Phone"), &Model::partyPhone);
    auto* caption = new PlazaLabel(QStringLiteral("Billing address"), PlazaTokens::Typeface::small(), PlazaTokens::foreground, s);
    caption->setColor(PlazaTokens::mutedForeground);
    auto* address = new QPlainTextEdit(m.partyAddress, s);
    address->setAccessibleName(QStringLiteral("Billing address"));
    // Tab moves on to the next control instead of putting a tab character into the address.
    address->setTabChangesFocus(true);
    // Three lines of text plus 16 pixels for frame and margins: a line spacing of 17 gives 67
    // pixels.
    address->setFixedHeight(QFontMetrics(address->font()).lineSpacing() * 3 + 16);
    caption->setBuddy(address);
    // This editor has no signal for typing alone, so textChanged is used and equal text is
    // ignored. The address has no refresher: it is read from the model when the sheet is built,
    // and from then on only flows the other way.
    QObject::connect(address, &QPlainTextEdit::textChanged, s, [&m, address] {
        if (m.partyAddress == address->toPlainText()) return;
        m.partyAddress = address->toPlainText();
        m.notify();
    });
    s->col->addWidget(caption);
    s->col->addWidget(address);
    // Only an existing contact can be set inactive, so the box is missing for a new one.
    if (editing) {
        auto* active = new QCheckBox(QStringLiteral("Active"), s);
        active->setChecked(m.partyActive);
        QObject::connect(active, &QCheckBox::toggled, s, [&m](bool on) {
            m.partyActive = on;
            m.notify();
        });
        s->col->addWidget(active);
    }
    // Undoes whichever state opened the sheet. Cancel uses it alone, and saving uses it first.
    const auto close = [&m, editing] {
        if (editing) m.editingParty.reset();
        else m.showingNewParty = false;
        m.notify();
    };
    s->buttons(close, {{editing ? QStringLiteral("Save contact") : QStringLiteral("Create contact"),
                        [&m] { return m.canSaveParty(); },
                        [&m, close, editing] {
                            // The sheet is dismissed before the write starts. The id comes from
                            // the copy taken at the top, as the model's own value is empty by now;
                            // for a new contact no id is passed.
                            close();
                            m.run(m.saveParty(editing ? std::optional<QString>(editing->id) : std::nullopt));
                        },
                        true}});
    s->refresh();
    return s;
}

}  // namespace

// ---- Presenters ------------------------------------------------------------------------------

namespace NativeOwnerSheets {

// Builds the sheet for the first state found set, in this order, and returns null with `key`
// untouched when there is none. If `bookForm` and `bankRow` were both set, the book form would win
// and the bank row would wait. The checks also guard the builders, which read their record without
// testing it. Showing the dialog is left to the caller.
QDialog* open(NativeOwnerModel& m, QWidget* parent, QString* key) {
    QDialog* d = nullptr;
    if (m.bookForm) *key = QStringLiteral("bookForm"), d = bookFormSheet(m, parent);
    else if (m.bankRow) *key = QStringLiteral("bankRow"), d = bankRowSheet(m, parent);
    else if (m.settlingBill) *key = QStringLiteral("settlingBill"), d = settlementSheet(m, parent, false);
    else if (m.settlingInvoice) *key = QStringLiteral("settlingInvoice"), d = settlementSheet(m, parent, true);
    else if (m.correctingBook) *key = QStringLiteral("correctingBook"), d = correctionSheet(m, parent);
    else if (m.reviewingSource) *key = QStringLiteral("reviewingSource"), d = sourceSheet(m, parent);
    else if (m.showingNewAccount) *key = QStringLiteral("showingNewAccount"), d = accountSheet(m, parent);
    else if (m.showingNewParty || m.editingParty) *key = QStringLiteral("party"), d = partySheet(m, parent);
    else if (m.showingManualEntry) *key = QStringLiteral("showingManualEntry"), d = manualEntrySheet(m, parent);
    return d;
}

// Answers for the key that open gave. "party" stands for two states, a new contact or one being
// edited. An unknown key counts as no longer presented, so a key added to open must be added here
// and in dismiss too.
bool stillPresented(const NativeOwnerModel& m, const QString& key) {
    if (key == QLatin1String("bookForm")) return m.bookForm.has_value();
    if (key == QLatin1String("bankRow")) return m.bankRow.has_value();
    if (key == QLatin1String("settlingBill")) return m.settlingBill.has_value();
    if (key == QLatin1String("settlingInvoice")) return m.settlingInvoice.has_value();
    if (key == QLatin1String("correctingBook")) return m.correctingBook.has_value();
    if (key == QLatin1String("reviewingSource")) return m.reviewingSource.has_value();
    if (key == QLatin1String("showingNewAccount")) return m.showingNewAccount;
    if (key == QLatin1String("party")) return m.showingNewParty || m.editingParty;
    if (key == QLatin1String("showingManualEntry")) return m.showingManualEntry;
    return false;
}

// Clears the state behind a key, for a sheet that closes by another way than its own buttons. Only
// that state is reset, so the typed fields stay in the model. The notification is sent even if the
// state was already clear.
void dismiss(NativeOwnerModel& m, const QString& key) {
    if (key == QLatin1String("bookForm")) m.bookForm.reset();
    else if (key == QLatin1String("bankRow")) m.bankRow.reset();
    else if (key == QLatin1String("settlingBill")) m.settlingBill.reset();
    else if (key == QLatin1String("settlingInvoice")) m.settlingInvoice.reset();
    else if (key == QLatin1String("correctingBook")) m.correctingBook.reset();
    else if (key == QLatin1String("reviewingSource")) m.reviewingSource.reset();
    else if (key == QLatin1String("showingNewAccount")) m.showingNewAccount = false;
    else if (key == QLatin1String("party")) m.showingNewParty = false, m.editingParty.reset();
    else if (key == QLatin1String("showingManualEntry")) m.showingManualEntry = false;
    m.notify();
}

namespace {

// What a confirmation needs, worked out before any dialog exists. The fields are filled by
// position in pending, so their order matters.
struct Confirmation {
    // The same string that confirmationPending, dismissConfirmation and staleConfirmation compare
    // with; it is spelled like the model's field.
    QString key;
    QString title;
    QString message;
    QString confirm;
    // Holds its own copy of the record where there is one, so it still works after the model's
    // pending value has been reset.
    std::function<void()> action;  // starts the write (the pending value is cleared after)
    QString cancel = QStringLiteral("Cancel");
    // Removes something: styled so, and Return presses Cancel.
    bool destructive = false;
};

// Describes the first pending write found, in this order, or nothing. Each block copies its record
// into the action, so the write concerns what was pending when the dialog was built and not what
// the model holds at the click. The message is also composed now and does not change while the
// dialog is open.
std::optional<Confirmation> pending(NativeOwnerModel& m) {
    using C = Confirmation;
    if (m.pendingBankRow) {
        const auto row = *m.pendingBankRow;
        return C{"pendingBankRow", "Post this bank transaction to Books?", m.bankRowMessage(), "Post ledger entry",
                 [&m, row] { m.run(m.categorizeBankRow(row)); }};
    }
    if (m.pendingBankMatchRow) {
        const auto row = *m.pendingBankMatchRow;
        return C{"pendingBankMatchRow", "Match this bank transaction?", m.bankMatchMessage(), "Match existing entry",
                 [&m, row] { m.run(m.matchBankRow(row)); }};
    }
    if (m.pendingBankUnmatch) {
        const auto row = *m.pendingBankUnmatch;
        // The last value marks it destructive, so the cancel text before it has to be spelled out
        // as well; the correction further down does the same.
        return C{"pendingBankUnmatch", "Remove this bank match?", m.bankUnmatchMessage(), "Remove match",
                 [&m, row] { m.run(m.unmatchBankRow(row)); }, QStringLiteral("Cancel"), true};
    }
    if (m.confirmingReconciliation)
        return C{"confirmingReconciliation", "Close this bank statement?", m.reconciliationMessage(), "Close statement",
                 [&m] { m.run(m.closeReconciliation()); }};
    if (m.confirmingBankImport)
        return C{"confirmingBankImport", "Import bank activity?", m.bankImportMessage(),
                 QStringLiteral("Import %1 rows").arg(m.bankCSVRows.size()), [&m] {
                     // Only the rows the dialog named.
                     if (!m.reviewedImportChanged()) m.run(m.importBankCSV());
                 }};
    // The button names what is posted: "Post bill", "Post invoice" or "Post company name".
    if (m.pendingBookPost) {
        const auto form = *m.pendingBookPost;
        const QString what = form == NativeOwnerModel::BookForm::bill      ? QStringLiteral("bill")
                             : form == NativeOwnerModel::BookForm::invoice ? QStringLiteral("invoice")
                                                                            : QStringLiteral("company name");
        return C{"pendingBookPost", "Post this Books record?", m.bookPostMessage(), QStringLiteral("Post ") + what,
                 [&m, form] { m.run(m.submitBook(form)); }};
    }
    if (m.pendingManualEntry)
        return C{"pendingManualEntry", "Post this journal entry?", m.manualEntryMessage(), "Post balanced entry",
                 [&m] { m.run(m.postManualEntry()); }};
    // An optional bool: being set means a question is pending, and the value inside says connect
    // (true) or disconnect (false). The test must be on presence, or a pending disconnect would
    // never be asked.
    if (m.pendingSourceLink) {
        const bool on = *m.pendingSourceLink;
        return C{"pendingSourceLink", "Connect Quill Plaza activity to these books?", m.sourceLinkMessage(),
                 on ? QStringLiteral("Connect Plaza activity") : QStringLiteral("Disconnect Plaza activity"),
                 [&m, on] { m.run(m.setSourceLinked(on)); }};
    }
    if (m.pendingSourcePost) {
        const auto c = *m.pendingSourcePost;
        return C{"pendingSourcePost", "Post this Plaza record to Books?", m.sourcePostMessage(), "Post to Books",
                 [&m, c] { m.run(m.postSource(c)); }};
    }
    if (m.pendingBookCorrection) {
        const auto c = *m.pendingBookCorrection;
        return C{"pendingBookCorrection", "Post this Books correction?", m.correctionMessage(), "Post correction",
                 [&m, c] { m.run(m.postBookCorrection(c)); }, QStringLiteral("Cancel"), true};
    }
    if (m.pendingBillPayment) {
        const auto b = *m.pendingBillPayment;
        return C{"pendingBillPayment", "Record this bill payment?", m.settlementMessage(false), "Record bill payment",
                 [&m, b] { m.run(m.recordBillPayment(b)); }};
    }
    if (m.pendingInvoiceReceipt) {
        const auto i = *m.pendingInvoiceReceipt;
        return C{"pendingInvoiceReceipt", "Record this customer receipt?", m.settlementMessage(true), "Record receipt",
                 [&m, i] { m.run(m.recordInvoiceReceipt(i)); }};
    }
    return std::nullopt;
}

}  // namespace

// Builds the dialog for the pending write, or returns null and leaves `key` alone when there is
// none. The caller uses the key to follow the dialog, as with open.
QDialog* confirm(NativeOwnerModel& m, QWidget* owner, QString* key) {
    const auto c = pending(m);
    if (!c) return nullptr;
    *key = c->key;
    // Posts to the ledger, recorded payments and imported bank rows are corrected, never undone:
    // they are pressed, never defaulted into. Removing a match and a correction are drawn
    // destructive.
    static const QStringList posts{QStringLiteral("pendingBankRow"),      QStringLiteral("pendingBankMatchRow"),
                                   QStringLiteral("confirmingBankImport"),
                                   QStringLiteral("confirmingReconciliation"), QStringLiteral("pendingBookPost"),
                                   QStringLiteral("pendingManualEntry"),  QStringLiteral("pendingSourcePost"),
                                   QStringLiteral("pendingBillPayment"),  QStringLiteral("pendingInvoiceReceipt")};
    using Kind = PlazaConfirmation::Kind;
    // Destructive is decided first, then the list above. Removing a match is destructive, a bill
    // payment is irreversible, and connecting or disconnecting Plaza activity is the one that
    // stays ordinary. A new kind of posting has to be added to the list, or it is treated as
    // ordinary too.
    const Kind kind = c->destructive ? Kind::destructive : posts.contains(c->key) ? Kind::irreversible : Kind::ordinary;
    const QString k = c->key;
    // The dialog can outlast the model, so both callbacks test this guarded pointer before they
    // touch it.
    QPointer<NativeOwnerModel> model(&m);
    PlazaDialog* d = PlazaDialog::confirm(
        owner, PlazaConfirmation{c->title, c->message, c->confirm, kind, c->cancel},
        [model, k, action = c->action] {
            // Acts on the record the dialog named, only while it is still the pending one.
            if (!model || !confirmationPending(*model, k)) return;
            // The pending state is cleared before the write starts, so a second call finds nothing
            // pending and the write is not started twice. The action has its own copy of the
            // record and does not need that state.
            dismissConfirmation(*model, k);
            action();
        },
        [model, k] {
            // Clears only what is still pending. If the question was already settled in another
            // way, there is no further reset and no needless notification.
            if (model && confirmationPending(*model, k)) dismissConfirmation(*model, k);
        });
    d->setAccessibleName(c->title);
    return d;
}

namespace {

// True when at least one element passes the test; an empty list gives false, which the callers
// below read as the record being gone.
template <class List, class Same> bool listed(const List& list, Same same) {
    return std::any_of(list.begin(), list.end(), same);
}

}  // namespace

// Compares the pending record with the current overview and returns the message to show if it no
// longer matches, or an empty string if it does. It changes nothing itself. Without an overview
// there is nothing to compare, so the answer is empty. The statement close, the book form, the
// journal entry and the Plaza connection are not compared here and also give an empty string.
QString staleConfirmation(const NativeOwnerModel& m, const QString& key) {
    if (!m.books) return {};
    const PlazaBooksOverview& b = *m.books;
    // Puts the name of the record in front: "The bill from Acme changed while you were reviewing
    // it. …".
    const auto changed = [](const QString& what) {
        return what + QStringLiteral(" changed while you were reviewing it. Nothing was posted; review it again.");
    };
    // The id alone is not enough: a row that kept its id but got another amount, text, account or
    // posting status is not what the user was shown, so it counts as changed.
    const auto sameRow = [&b](const PlazaBooksBankRow& r) {
        return listed(b.bank_rows, [&r](const PlazaBooksBankRow& x) {
            return x.id == r.id && x.amount == r.amount && x.description == r.description && x.canPost() == r.canPost() &&
                   x.bank_account_id == r.bank_account_id;
        });
    };
    // The test of the pending value comes before it is read, so a key whose question has already
    // been settled falls through to the empty answer.
    if (key == QLatin1String("pendingBankRow") && m.pendingBankRow && !sameRow(*m.pendingBankRow))
        return changed(m.pendingBankRow->description);
    if (key == QLatin1String("pendingBankMatchRow") && m.pendingBankMatchRow && !sameRow(*m.pendingBankMatchRow))
        return changed(m.pendingBankMatchRow->description);
    if (key == QLatin1String("confirmingBankImport") && m.confirmingBankImport && m.reviewedImportChanged())
        return QStringLiteral("The statement rows changed while you were reviewing them. Nothing was imported; review them again.");
    if (key == QLatin1String("pendingBankUnmatch") && m.pendingBankUnmatch) {
        const auto& r = *m.pendingBankUnmatch;
        // The match must still be listed and not posted. A missing list is taken as an empty one,
        // so the match then counts as changed.
        if (!listed(b.bank_matched.value_or(QList<PlazaBooksMatchedRow>{}),
                    [&r](const PlazaBooksMatchedRow& x) { return x.id == r.id && !x.isPosted(); }))
            return changed(r.description);
    }
    if (key == QLatin1String("pendingBillPayment") && m.pendingBillPayment) {
        const auto& bill = *m.pendingBillPayment;
        // The unpaid balance is compared too. If 200 was paid on a bill of 500 in the meantime,
        // 300 remains, and the payment has to be reviewed again although the bill is still open.
        if (!listed(m.openBills(), [&bill](const PlazaBooksBill& x) { return x.id == bill.id && x.remaining == bill.remaining; }))
            return changed(QStringLiteral("The bill from ") + bill.vendor);
    }
    if (key == QLatin1String("pendingInvoiceReceipt") && m.pendingInvoiceReceipt) {
        const auto& inv = *m.pendingInvoiceReceipt;
        if (!listed(m.openInvoices(), [&inv](const PlazaBooksInvoice& x) { return x.id == inv.id && x.remaining == inv.remaining; }))
            return changed(QStringLiteral("The invoice to ") + inv.customer);
    }
    if (key == QLatin1String("pendingSourcePost") && m.pendingSourcePost) {
        const auto& c = *m.pendingSourcePost;
        // Looks in both lists, as a candidate can be an invoice or a payment, and by id only. If
        // the overview has no source review at all, the record counts as gone.
        const bool there = b.source_review && (listed(b.source_review->invoices, [&c](const auto& x) { return x.id == c.id; }) ||
                                               listed(b.source_review->payments, [&c](const auto& x) { return x.id == c.id; }));
        if (!there) return changed(c.label);
    }
    if (key == QLatin1String("pendingBookCorrection") && m.pendingBookCorrection) {
        using Kind = NativeOwnerModel::BookCorrection::Kind;
        const auto& c = *m.pendingBookCorrection;
        bool still = true;
        // Each kind has its own sign that it can still be corrected: an entry must not be reversed
        // yet, a bill or invoice must still be voidable, and a payment or receipt must not be
        // voided. One that has dropped out of its list fails as well, except an entry, which is
        // checked only against the reversed ones.
        switch (c.kind) {
        case Kind::entry: still = !m.reversedEntries().contains(c.id); break;
        case Kind::bill: still = listed(b.bills, [&c](const PlazaBooksBill& x) { return x.id == c.id && x.canVoid(); }); break;
        case Kind::invoice:
            still = listed(b.customer_invoices, [&c](const PlazaBooksInvoice& x) { return x.id == c.id && x.canVoid(); });
            break;
        case Kind::billPayment:
            still = listed(b.bill_payments.value_or(QList<PlazaBooksBillPayment>{}),
                           [&c](const PlazaBooksBillPayment& x) { return x.id == c.id && !x.isVoided(); });
            break;
        case Kind::receipt:
            still = listed(b.customer_receipts.value_or(QList<PlazaBooksCustomerReceipt>{}),
                           [&c](const PlazaBooksCustomerReceipt& x) { return x.id == c.id && !x.isVoided(); });
            break;
        }
        if (!still) return changed(c.label);
    }
    return {};
}

// Whether the question behind this key is still open. The optionals are tested for presence, so a
// pending disconnect, which holds false, still counts. An unknown key gives false, and confirm
// then does not act.
bool confirmationPending(const NativeOwnerModel& m, const QString& key) {
    if (key == QLatin1String("pendingBankRow")) return m.pendingBankRow.has_value();
    if (key == QLatin1String("pendingBankMatchRow")) return m.pendingBankMatchRow.has_value();
    if (key == QLatin1String("pendingBankUnmatch")) return m.pendingBankUnmatch.has_value();
    if (key == QLatin1String("confirmingReconciliation")) return m.confirmingReconciliation;
    if (key == QLatin1String("confirmingBankImport")) return m.confirmingBankImport;
    if (key == QLatin1String("pendingBookPost")) return m.pendingBookPost.has_value();
    if (key == QLatin1String("pendingManualEntry")) return m.pendingManualEntry;
    if (key == QLatin1String("pendingSourceLink")) return m.pendingSourceLink.has_value();
    if (key == QLatin1String("pendingSourcePost")) return m.pendingSourcePost.has_value();
    if (key == QLatin1String("pendingBookCorrection")) return m.pendingBookCorrection.has_value();
    if (key == QLatin1String("pendingBillPayment")) return m.pendingBillPayment.has_value();
    if (key == QLatin1String("pendingInvoiceReceipt")) return m.pendingInvoiceReceipt.has_value();
    return false;
}

// Closes the question behind a key without starting anything; both answers in the dialog come
// through here. The keys are those of pending and confirmationPending, and a new one belongs in
// all three. Missing here, it would stay pending after the dialog was answered.
void dismissConfirmation(NativeOwnerModel& m, const QString& key) {
    if (key == QLatin1String("pendingBankRow")) m.pendingBankRow.reset();
    else if (key == QLatin1String("pendingBankMatchRow")) m.pendingBankMatchRow.reset();
    else if (key == QLatin1String("pendingBankUnmatch")) m.pendingBankUnmatch.reset();
    else if (key == QLatin1String("confirmingReconciliation")) m.confirmingReconciliation = false;
    else if (key == QLatin1String("confirmingBankImport")) m.confirmingBankImport = false;
    else if (key == QLatin1String("pendingBookPost")) m.pendingBookPost.reset();
    else if (key == QLatin1String("pendingManualEntry")) m.pendingManualEntry = false;
    else if (key == QLatin1String("pendingSourceLink")) m.pendingSourceLink.reset();
    else if (key == QLatin1String("pendingSourcePost")) m.pendingSourcePost.reset();
    else if (key == QLatin1String("pendingBookCorrection")) m.pendingBookCorrection.reset();
    else if (key == QLatin1String("pendingBillPayment")) m.pendingBillPayment.reset();
    else if (key == QLatin1String("pendingInvoiceReceipt")) m.pendingInvoiceReceipt.reset();
    // Sent once, after the reset, so listeners find the state already cleared.
    m.notify();
}

}  // namespace NativeOwnerSheets
