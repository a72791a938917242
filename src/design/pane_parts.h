// Small parts of the panes that rebuild their lists from a model: emptying a layout, and a
// scroll area that lets the pane's own ground show through and follows the appearance.
#pragma once

#include "design/widgets.h"

#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLayout;
class QWidget;

namespace plaza::ui {
// The lines `text` takes when wrapped at `width` in `font`, at most `maxLines` of them; when the
// text needs more, the last line shown ends in an ellipsis. Line breaks in the text count.
QStringList clampedLines(const QString& text, const QFont& font, int width, int maxLines);
// Tab and Shift+Tab inside `page` in reading order: the focusable, shown and enabled
// descendants of `roots`, each root's in the order its widgets were made (its rebuilt lists
// included); past either end the focus leaves the page for the window's next control, or, with
// no page (a part of a page), false is returned so the enclosing page goes on. A page whose
// panes rebuild their rows calls this from its focusNextPrevChild. False when the focus is not
// on one of them.
bool moveFocusInReadingOrder(QWidget* page, const QList<QWidget*>& roots, bool next);
// Removes every item of the layout; its widgets are hidden and deleted later.
void clearLayout(QLayout* layout);
// A frameless vertical scroll area with the client's scroll bars and a clear background.
QScrollArea* clearScrollArea(QWidget* parent);
// Puts the Tab stops under `root`, in the order they were built, right after `anchor` in the Tab
// chain (widgets built after their window join the chain at its end otherwise). Returns the last
// widget chained (the anchor when there was none), to chain the next region after.
QWidget* chainAfter(QWidget* anchor, QWidget* root);
}  // namespace plaza::ui

// A list row whose one action runs on a click, Return or Space: the selection ground when
// selected, the muted ground under the pointer (when `hoverGround`), and the focus ring, in
// a rectangle of `radius` (0: square).
class PlazaActionRow : public QWidget {
    Q_OBJECT
public:
    PlazaActionRow(std::function<void()> action, qreal radius, bool hoverGround, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // What a click or Return does (a screen reader's press).
    Q_INVOKABLE void press() {
        if (m_action) m_action();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_action;
    qreal m_radius;
    bool m_hoverGround;
    bool m_selected = false;
};

// A wrapped label of at most `maxLines` lines whose last line ends in an ellipsis when the text
// is longer (a preview under a row's title); its accessible text stays whole.
class PlazaClampedLabel : public PlazaLabel {
    Q_OBJECT
public:
    PlazaClampedLabel(const QString& text, const QFont& font, const PlazaColor& color, int maxLines, QWidget* parent = nullptr);
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_maxLines;
};

// A row that scrolls sideways without scroll bars (tab strips): as high as its content, the
// wheel moves it sideways, and a control that takes focus inside it is scrolled into view.
class PlazaSidewaysScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit PlazaSidewaysScroll(QWidget* content, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The control kept in view (the current tab): scrolled to now, and again whenever the row
    // is narrowed or laid out anew.
    void keepInView(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scrollToKept();
    QPointer<QWidget> m_kept;
};
