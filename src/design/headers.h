// Page heads and tab strips: the page header, the named section tabs, one segment, and
// the icon tab.
#pragma once

#include "design/widgets.h"

#include <QAbstractButton>
#include <QStringList>

class QHBoxLayout;

// Eyebrow (upper-cased, accent colour), title (shrinks to 70 % then is cut), description
// (wraps within 640) and trailing action widgets.
class PlazaPageHeader : public QWidget {
    Q_OBJECT
public:
    PlazaPageHeader(const QString& eyebrow, const QString& title, const QString& description = {},
                    QWidget* parent = nullptr);

    void setEyebrow(const QString& eyebrow);
    void setTitle(const QString& title);
    void setDescription(const QString& description);
    // Adds a trailing action (buttons, menus), in order.
    void addAction(QWidget* action);

    PlazaLabel* titleLabel() const { return m_title; }

private:
    PlazaLabel* m_eyebrow;
    PlazaLabel* m_title;
    PlazaLabel* m_description;
    QHBoxLayout* m_actions;
};

// One segment of a strip: optional symbol, title and optional count; the selected one sits
// on a card-coloured chip.
class PlazaSegment : public QAbstractButton {
    Q_OBJECT
public:
    PlazaSegment(const QString& title, const QString& symbol = {}, bool selected = false,
                 std::optional<int> count = std::nullopt, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setCount(std::optional<int> count);
    std::optional<int> count() const { return m_count; }
    QString symbol() const { return m_symbol; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_symbol;
    bool m_selected;
    std::optional<int> m_count;
};

// A strip of named sections bound to the selected name. A selection that matches none of
// the names highlights nothing. The tabs stand on one line when the page has room for them and
// on as many lines as they need when it has not (a narrow window), so that no tab is ever cut.
class PlazaSectionTabs : public QWidget {
    Q_OBJECT
public:
    PlazaSectionTabs(const QStringList& names, const QString& selection, QWidget* parent = nullptr);

    void setNames(const QStringList& names);
    QStringList names() const { return m_names; }
    void setSelection(const QString& name);
    QString selection() const { return m_selection; }
    PlazaSegment* segment(const QString& name) const;
    // How many lines the tabs take at the strip's width now.
    int lineCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user picked a segment (the selection is already updated).
    void selectionChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // Each segment's place at `width`, and in `strip` the rectangle the strip fills.
    QList<QRect> place(int width, QRect* strip = nullptr) const;

    QStringList m_names;
    QString m_selection;
    QList<PlazaSegment*> m_segments;
};

// A tab with a symbol and a hover wash.
class PlazaIconTab : public QAbstractButton {
    Q_OBJECT
public:
    PlazaIconTab(const QString& title, const QString& symbol, bool selected = false, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovering; }
    // The title as given ("Team & access"); text() holds it with "&" doubled for the button.
    const QString& title() const { return m_title; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_title;
    QString m_symbol;
    bool m_selected;
    bool m_hovering = false;
};
