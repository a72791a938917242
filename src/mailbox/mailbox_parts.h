// Small pieces of the Email screen: the flat icon button of the rail, headers and toolbars
// (with a selected ground and an unread badge), and the thread row of the list.
#pragma once

#include "design/tokens.h"
#include "records/mail.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QToolButton>
#include <optional>

class QMenu;
class QPainter;

// Gives a text field (or check box) the tokens' text, placeholder and ground colours and keeps
// them on every change of appearance.
void plazaMailTintField(QWidget* field);

// Opens `menu` under `button` when it is pressed (click, Space or Return) as a popup, without a
// nested event loop; the menu becomes the button's child and goes with it.
void plazaMailAttachMenu(QAbstractButton* button, QMenu* menu);

// A flat symbol button: hover ground, focus ring, optional selected ground and count badge.
// Its help text is both the tooltip and the accessible name.
class PlazaMailIconButton : public QToolButton {
    Q_OBJECT
public:
    PlazaMailIconButton(const QString& symbol, const QString& help, QSize size, int iconSize = 13,
                        QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    void setHelp(const QString& help);
    void setSelectedLook(bool selected);
    void setBadge(int count);
    void setTint(const PlazaColor& tint);
    // Opens `menu` on click as a popup (plazaMailAttachMenu), without the style's arrow.
    void setPopupMenu(QMenu* menu);
    QString symbol() const { return m_symbol; }
    int badge() const { return m_badge; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_iconSize;
    bool m_selected = false;
    int m_badge = 0;
    PlazaColor m_tint = PlazaTokens::mutedForeground;
};

// A person's initials on a circle of their colour (hidden from accessibility).
class PlazaMailAvatar : public QWidget {
public:
    PlazaMailAvatar(const PlazaMailPerson& person, int size, QWidget* parent = nullptr);
    static void paint(QPainter* painter, const QRectF& rect, const PlazaMailPerson& person);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlazaMailPerson m_person;
};

// One thread card of the list: unread dot, avatar (a pencil when the agent has a reply ready),
// sender with markers and date, subject, preview. One accessible element; Up and Down step
// through the list (the list handles them).
class PlazaMailThreadRow : public QAbstractButton {
    Q_OBJECT
public:
    // `now`: the screen's time, which the date is told against ("9:05 AM", "Yesterday").
    PlazaMailThreadRow(const PlazaMailCard& card, bool selected, std::optional<PlazaMailReplyDraft> draft,
                       const QDateTime& now, QWidget* parent = nullptr);
    const PlazaMailCard& card() const { return m_card; }
    // The date as drawn.
    const QString& dateText() const { return m_date; }
    // The markers drawn before the date, left to right: pinned, starred, attachments.
    static QStringList markerSymbols(const PlazaMailCard& card);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool hasReadyDraft() const { return m_readyDraft; }
    // "Unread, Draft, sender, subject".
    static QString accessibleLabel(const PlazaMailCard& card, bool readyDraft);
    static QString senderText(const PlazaMailCard& card, bool readyDraft);
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int subjectHeight(int width) const;
    PlazaMailCard m_card;
    QString m_date;
    bool m_selected;
    bool m_readyDraft;
    bool m_hover = false;
};
