// Internal to the payment desk's view (its tabs, sheets and confirmations): the small builders
// every part of it draws with, the part of a sheet that is built again only when what it shows
// changes, and the desk's sheet.
#pragma once

#include "design/buttons.h"
#include "design/tones.h"
#include "design/widgets.h"
#include "payments/payments_desk.h"
#include "payments/payments_parts.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <utility>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDialog;
class QLayout;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace PlazaPaymentsUI {

using Desk = PlazaPaymentsDesk;

inline const QString kDot = QStringLiteral(" \u00B7 ");

PlazaButton* button(const QString& title, PlazaButtonStyle::Variant variant = PlazaButtonStyle::Variant::outline,
                    const QString& symbol = {});

// A wrapped label that keeps all its lines in a sheet sized by its minimum.
class WrappedLabel : public PlazaLabel {
public:
    using PlazaLabel::PlazaLabel;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

PlazaLabel* text(const QString& t, const QFont& font = PlazaTokens::Typeface::body(),
                 const PlazaColor& color = PlazaTokens::foreground, bool wrap = false);
QFont caption();
QFont callout();

// Keeps a line edit and a text field of the desk in step: typing sets the field, a change
// of the field from elsewhere shows in the edit (without moving the caret otherwise).
void bind(QLineEdit* edit, Desk& desk, QString Desk::*field, QList<std::function<void()>>& updaters);
void bind(QPlainTextEdit* edit, Desk& desk, QString Desk::*field, QList<std::function<void()>>& updaters);

QPlainTextEdit* growingField(const QString& placeholder);
QCheckBox* toggle(const QString& title, Desk& desk, bool Desk::*field, QList<std::function<void()>>& updaters);
QComboBox* picker(const QString& name);
QString menuText(const QString& t);

// The line under a money field: why the typed amount does not read (empty when it does).
PlazaLabel* problemLine(std::function<QString()> problem, QList<std::function<void()>>& updaters);
// A muted line above a form's buttons that says why its main button is greyed (hidden while
// nothing is missing).
PlazaLabel* reasonLine(std::function<QString()> why, QList<std::function<void()>>& updaters);

// Where a menu of `size` asked for at `at` (global) opens inside `window`: to the left of (or
// above) that point when it would cross the window's right (or bottom) edge.
QPoint placeInside(const QWidget* window, QSize size, QPoint at);

// Tells the tree under the desk that `from` is in that it gained or lost a menu.
void reorderDeskOf(QWidget* from);

// A menu that opens under its button, inside the window, without a nested event loop (never
// QPushButton::setMenu, whose menu runs exec()). While open it is in the tree under the desk.
void attachMenu(PlazaButton* button, QMenu* menu);

// Screen readers learn of controls a rebuilt part added (they keep their own copy of the tree).
void announceChildren(QWidget* root);

// A control hidden on purpose (or retired by a rebuild); one a rebuild just added is hidden
// only until its layout shows it a moment later.
bool hiddenOnPurpose(const QWidget* w);

// The focus chain of a sheet or page follows its layout from top to bottom, so that controls
// a later rebuild added (a client picker, a card picker) come where they are seen.
void orderFocusChain(QWidget* root);

// A review's summary: a card the keyboard lands on first, so that a screen reader reads what
// will happen before anything can be confirmed, and Return there confirms nothing. Its name says
// it all at once; its rows stay in the tree under it, each read as its label and value.
class ReviewCard : public QWidget {
public:
    explicit ReviewCard(int padding = 16);
    QVBoxLayout* column() const;
    void addRow(const QString& label, const QString& value);

protected:
    void paintEvent(QPaintEvent*) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

// A part of a sheet or page that is built again only when what it shows changes; in between
// its updaters keep enabled states and texts current.
class Section : public QWidget {
public:
    using Builder = std::function<void(QVBoxLayout*, QList<std::function<void()>>&)>;
    Section(std::function<QString()> signature, Builder build);
    // Whether the last sync built the part again (the sheet then orders its focus chain anew).
    bool takeRebuilt() { return std::exchange(m_rebuilt, false); }
    void sync();

private:
    static void showBuilt(QLayout* layout);

    std::function<QString()> m_signature;
    Builder m_build;
    QVBoxLayout* m_layout;
    QString m_sig;
    bool m_built = false;
    bool m_rebuilt = false;
    QList<std::function<void()>> m_updaters;
};

// A sheet of the desk: shown while `open` holds; closing it by Escape or its own buttons runs
// `close`, which clears the desk's flag.
class DeskSheet : public plaza::payments::PlazaPaymentSheet {
public:
    DeskSheet(const QString& title, int width, QWidget* parent, Desk& desk, std::function<bool()> open,
              std::function<void()> close);
    // A sheet open while the desk's `flag` is set; closing it clears the flag.
    DeskSheet(const QString& title, int width, QWidget* parent, Desk& desk, bool Desk::*flag);
    void addSection(Section* s);
    // While `keep` holds (the sheet's own write runs), Escape and the window's close do nothing:
    // the sheet stays until the answer is shown.
    void keepWhile(std::function<bool()> keep) { m_keep = std::move(keep); }
    // Closed, and only waiting to be deleted: the desk may open its sheet again meanwhile.
    bool closing() const { return m_closing; }
    void sync();
    void done(int r) override;

protected:
    // Return presses the focused button, else the step's primary button. (The sheet's sections
    // are built again as the desk changes, so the button is found when the key comes.)
    void keyPressEvent(QKeyEvent* event) override;

private:
    PlazaButton* returnButton() const;

    Desk& m_desk;
    std::function<bool()> m_open;
    std::function<void()> m_close;
    std::function<bool()> m_keep;
    QList<Section*> m_sections;
    bool m_closing = false;
};

QWidget* row(std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right = {});
// A search field and its button on one line; Return in the field presses the button.
QWidget* searchRow(QLineEdit* query, QPushButton* search);

// A sheet's last row: Cancel rejects `sheet`; the primary `label` button, enabled while
// `canReview` holds, turns the sheet's `showing` flag into the `confirming` one. Returns the
// review button.
PlazaButton* addReviewRow(QVBoxLayout* v, QDialog* sheet, QObject* context, Desk& d, const QString& label,
                          bool (Desk::*canReview)() const, bool Desk::*showing, bool Desk::*confirming,
                          QList<std::function<void()>>& up);

QWidget* card(QWidget* content, int padding = 16);

PlazaPillTone planTone(const QString& status);

// A row that takes the first layout that fits: one line, else the actions under the info.
class FittingRow : public QWidget {
public:
    FittingRow(QWidget* info, QWidget* actions, int infoWidth = 160);

protected:
    void resizeEvent(QResizeEvent* event) override;
    QSize minimumSizeHint() const override;

private:
    QWidget* m_info;
    QWidget* m_actions;
    int m_infoWidth;
    QBoxLayout* m_layout;
};

// A sheet's amount, large.
QWidget* amountTitle(qint64 cents);

}  // namespace PlazaPaymentsUI
