// The money screens' shared views: the money card look and the stat card, the page title, the
// action card and the window-modal sheet that hosts a desk.
#pragma once

#include "design/tokens.h"

#include <QAbstractButton>
#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>

class PlazaLabel;
class PlazaSymbolView;
class PlazaButton;
class QVBoxLayout;

// The money card look: the content inset on all edges, the card colour in a rounded rectangle
// (radius 12) with a 1-point border inside its edge in the input colour and a soft shadow. The
// shadow has room of its own outside the card (kPlazaCardShadowMargins). Put content in its
// layout.
class PlazaMoneyCard : public QWidget {
    Q_OBJECT
public:
    explicit PlazaMoneyCard(int padding = 16, QWidget* parent = nullptr);
    void setPadding(int padding);
    int padding() const { return m_padding; }
    // The card's rectangle inside a widget or item rectangle, and the look itself for painted
    // delegates.
    static QRectF cardRect(const QRectF& outer);
    static void paint(QPainter* painter, const QRectF& card);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_padding;
};

// One titled figure with a note under it, in the money card look: the symbol and title (muted),
// the value in a large semibold face of equal-width figures in the tint (shrinking to 0.6 of its
// size on one line before it is cut; none shows "—"), and a one-line faint note.
class PlazaStatCard : public PlazaMoneyCard {
    Q_OBJECT
public:
    PlazaStatCard(const QString& title, const std::optional<QString>& value, const PlazaColor& tint,
                  const QString& symbol, const QString& note, QWidget* parent = nullptr);
    void setValue(const std::optional<QString>& value);
    void setTint(const PlazaColor& tint);
    void setNote(const QString& note);
    // The note wraps onto more lines instead of being cut (a long note in a narrow column).
    void setNoteWraps();
    QString valueText() const;
    PlazaLabel* valueLabel() const { return m_value; }

private:
    PlazaLabel* m_title;
    PlazaLabel* m_value;
    PlazaLabel* m_note;
};

// A money page's title: the title (26 points, bold) over a muted subtitle.
class MoneyHomeTitle : public QWidget {
    Q_OBJECT
public:
    MoneyHomeTitle(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    QString subtitle() const;

private:
    PlazaLabel* m_title;
    PlazaLabel* m_subtitle;
};

// A card that is one button: a symbol tile, the title, and the detail (or, while disabled, the
// disabled note when there is one). Its accessible name is the title, its description the note
// shown. Emits clicked() (mouse, Space or Enter).
class MoneyHomeActionCard : public QAbstractButton {
    Q_OBJECT
public:
    MoneyHomeActionCard(const QString& symbol, const QString& title, const QString& detail, bool disabled = false,
                        const QString& disabledNote = {}, QWidget* parent = nullptr);
    void setDisabledState(bool disabled);
    bool isDisabledState() const { return m_disabled; }
    // The note shown under the title.
    QString noteText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void apply();
    QString m_symbol;
    QString m_detail;
    QString m_disabledNote;
    bool m_disabled;
    QWidget* m_tile;
    PlazaSymbolView* m_icon;
    PlazaLabel* m_title;
    PlazaLabel* m_note;
};

// The sheet that hosts a desk over a money page: a header with the hint (an info symbol before
// it) and "Done" (also Escape), a divider, then the content. Window-modal; at least 960 × 660,
// opening at 1100 × 760. closed() comes once whichever way it goes away.
class MoneyHomeSheet : public QDialog {
    Q_OBJECT
public:
    MoneyHomeSheet(const QString& hint, QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return m_content; }
    PlazaButton* doneButton() const { return m_done; }
    QString hint() const { return m_hint; }
    // While `keep` holds (the content's write runs), Done, Escape and the window's close do
    // nothing: the content is not taken away mid-write.
    void keepWhile(std::function<bool()> keep) { m_keep = std::move(keep); }
    void done(int result) override;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<bool()> m_keep;
    QString m_hint;
    QWidget* m_content;
    PlazaButton* m_done;
};
