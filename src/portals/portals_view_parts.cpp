/*
 * Builds the labels, rows, cards, buttons, fields and sheet frame that the portal pane's cards and
 * sheets are put together from. Most builders return a new widget or layout without a parent, and
 * the caller gives it an owner by adding it to a layout. Colours come from the theme: plain
 * widgets get theirs in a callback registered with onThemeChange, while the painted box asks for
 * the current colour each time it paints. The row that wraps is a layout of its own, whose height
 * and placement both follow from one test of the width.
 */
#include "portals/portals_view_parts.h"

#include "design/components.h"
#include "design/plain_text.h"
#include "portals/portal_rules.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A box on the muted fill with rounded corners (the key, the sign-in link, dashboard tiles).
class PortalSubtleBox : public QWidget {
public:
    // No colour is kept here. Painting asks m_fill for its current one, so a theme change needs
    // nothing more than a repaint.
    explicit PortalSubtleBox(qreal radius, const PlazaColor& fill) : m_radius(radius), m_fill(fill) {
        plaza::ui::onThemeChange(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        plaza::ui::paintRoundedBox(&p, QRectF(rect()), m_radius, m_fill.current(), PlazaColor::clear().current(), 0);
    }

private:
    qreal m_radius;
    PlazaColor m_fill;
};

// A leading part and a trailing part side by side while the width allows both, the trailing
// part under the leading one when it does not (a narrow detail column): the header's check
// button, a person's pill and buttons, the dashboard's range.
class PortalWrapRow : public QLayout {
public:
    // `whole`: side by side only while the leading part gets all the width it asks for (a text
    // that cannot wrap); otherwise while it gets its minimum.
    PortalWrapRow(QWidget* leading, QWidget* trailing, int spacing, bool whole) : m_whole(whole) {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(spacing);
        // addWidget wraps each widget in an item and passes it to addItem, so the leading part
        // lands at index 0 and the trailing part at index 1. The methods below rely on that order.
        addWidget(leading);
        addWidget(trailing);
    }
    // QLayout leaves the items of a subclass to the subclass, so they are deleted here, while
    // m_items still exists. Deleting an item does not delete its widget, which belongs to its
    // parent widget.
    ~PortalWrapRow() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // Qt walks a layout by raising the index until it gets null, so an index out of range must
    // give null here and in takeAt.
    QLayoutItem* itemAt(int i) const override { return i >= 0 && i < m_items.size() ? m_items.at(i) : nullptr; }
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    // Uses the same test and the same leading width as setGeometry. If the two differed, the
    // parent would reserve a height that does not fit the placement, and the trailing part would
    // overlap what follows or leave a gap.
    int heightForWidth(int width) const override {
        if (m_items.size() < 2) return 0;
        const QSize trailing = m_items[1]->sizeHint();
        if (sideBySide(width)) return std::max(leadingHeight(width - trailing.width() - spacing()), trailing.height());
        return leadingHeight(width) + spacing() + trailing.height();
    }
    QSize minimumSize() const override {
        if (m_items.size() < 2) return {};
        // The width is that of the stacked form, the wider of the two parts, so a column may
        // shrink below the side-by-side width and make the row wrap.
        return {std::max(m_items[0]->minimumSize().width(), m_items[1]->minimumSize().width()), m_items[0]->minimumSize().height()};
    }
    QSize sizeHint() const override {
        if (m_items.size() < 2) return {};
        const QSize a = m_items[0]->sizeHint();
        const QSize b = m_items[1]->sizeHint();
        return {a.width() + spacing() + b.width(), std::max(a.height(), b.height())};
    }
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        if (m_items.size() < 2) return;
        const QSize trailing = m_items[1]->sizeHint();
        if (sideBySide(r.width())) {
            const int leadingWidth = r.width() - trailing.width() - spacing();
            m_items[0]->setGeometry(QRect(r.x(), r.y(), leadingWidth, leadingHeight(leadingWidth)));
            // QRect::right() is the last pixel inside the rectangle, so one is added to get the
            // edge. With x 0, width 200 and a trailing width of 60, the trailing part starts at
            // 140.
            m_items[1]->setGeometry(QRect(r.right() + 1 - trailing.width(), r.y(), trailing.width(), trailing.height()));
        } else {
            const int h = leadingHeight(r.width());
            m_items[0]->setGeometry(QRect(r.x(), r.y(), r.width(), h));
            // Stacked, the trailing part keeps its natural width at the left edge and is narrowed
            // only when the whole row is narrower than that.
            m_items[1]->setGeometry(QRect(r.x(), r.y() + h + spacing(), std::min(trailing.width(), r.width()), trailing.height()));
        }
    }

private:
    // With a leading minimum of 100, spacing 8 and a trailing width of 60, a width of 168 gives
    // one row and 167 stacks the parts. Reads both items without a check, so callers first make
    // sure that there are two.
    bool sideBySide(int width) const {
        const int leading = m_whole ? m_items[0]->sizeHint().width() : m_items[0]->minimumSize().width();
        return width >= leading + spacing() + m_items[1]->sizeHint().width();
    }
    // A wrapping text needs more height as it gets narrower, so its height is asked for the width
    // it will really get. Other items report a fixed natural height.
    int leadingHeight(int width) const {
        QLayoutItem* item = m_items[0];
        return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }
    QList<QLayoutItem*> m_items;
    bool m_whole = false;
};

}  // namespace

namespace PlazaPortalsUI {

QFont callout() { return T::body(); }
QFont calloutMedium() { return T::bodyStrong(); }
QFont caption() { return T::small(); }
QFont caption2() { return T::system(11); }
QFont title2() { return T::system(20, QFont::Bold); }
QFont title3() { return T::system(18, QFont::DemiBold); }
QFont subheadline() { return T::system(13, QFont::DemiBold); }
QFont monoCaption() {
    QFont f = T::mono();
    f.setPixelSize(12);
    return f;
}
// Changes a copy, and only its style hint; size and weight stay those of `base`.
QFont figures(const QFont& base) {
    QFont f = base;
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// Reaches only the labels and inner banners that exist at the time of the call, so it has to run
// after the banner is built. Returns the same banner, which lets a call be wrapped around `new`.
PlazaErrorBanner* wrapping(PlazaErrorBanner* banner) {
    for (auto* label : banner->findChildren<PlazaLabel*>()) label->setWordWrap(true);
    // The inner box takes the height its wrapped text needs, not only that of its widest form.
    for (auto* inner : banner->findChildren<PlazaBanner*>()) {
        QSizePolicy policy = inner->sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        // sizePolicy() returns a copy, so the changes count only once they are set back.
        inner->setSizePolicy(policy);
    }
    return banner;
}

PlazaErrorBanner* unclearBanner(const QString& objectName, const QString& notice, std::function<void()> reload) {
    auto* banner = wrapping(new PlazaErrorBanner(notice, std::move(reload)));
    banner->setObjectName(objectName);
    banner->banner()->retryButton()->setAccessibleDescription(QStringLiteral("Reloads this client to see whether it was saved"));
    banner->setContentsMargins(-24, 0, -24, 0);
    return banner;
}

PlazaLabel* text(const QString& value, const QFont& font, const PlazaColor& color, bool selectable) {
    auto* label = new PlazaLabel(value, font, color);
    label->setWordWrap(true);
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

PlazaLabel* line(const QString& value, const QFont& font, const PlazaColor& color, bool selectable) {
    PlazaLabel* label = text(value, font, color, selectable);
    label->setWordWrap(false);
    return label;
}

QHBoxLayout* hbox(int spacing) {
    auto* l = new QHBoxLayout;
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// A non-null `owner` gets this as its top-level layout. Qt refuses a second one, so call it once
// for each widget.
QVBoxLayout* vbox(QWidget* owner, int spacing, int margin) {
    auto* l = new QVBoxLayout(owner);
    l->setContentsMargins(margin, margin, margin, margin);
    l->setSpacing(spacing);
    return l;
}

// `layout` is only written, so the caller may pass a pointer that is not set yet.
PlazaCardSurface* card(QVBoxLayout*& layout, int spacing, int padding) {
    auto* c = new PlazaCardSurface(14);
    c->setPadding(padding);
    layout = new QVBoxLayout(c);
    layout->setSpacing(spacing);
    // The order matters: the layout takes over the margins the surface has after setPadding, and
    // then the surface's own are cleared. Left on both, they would add up.
    layout->setContentsMargins(c->contentsMargins());
    c->setContentsMargins(0, 0, 0, 0);
    return c;
}

PlazaSectionHeader* sectionHeader(const QString& title, const QString& detail) {
    auto* header = new PlazaSectionHeader(title, detail);
    for (auto* label : header->findChildren<PlazaLabel*>()) label->setWordWrap(true);
    return header;
}

PlazaStatusPill* pill(const PlazaPortalPill& p) { return new PlazaStatusPill(p.text, p.tone); }

QWidget* divider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    // A plain QWidget paints no background of its own; with this it fills itself with the
    // palette's Window colour set below.
    line->setAutoFillBackground(true);
    plaza::ui::onThemeChange(line, [line] {
        QPalette p = line->palette();
        p.setColor(QPalette::Window, PlazaVisualStyle::line.current());
        line->setPalette(p);
    });
    return line;
}

QWidget* subtleBox(qreal radius, const PlazaColor& fill) { return new PortalSubtleBox(radius, fill); }

QLayout* wrapRow(QWidget* leading, QWidget* trailing, int spacing, bool whole) {
    return new PortalWrapRow(leading, trailing, spacing, whole);
}

PlazaButton* button(const QString& title, Style::Variant variant, Style::Size size, const QString& symbol) {
    // An empty `symbol` picks the constructor without an icon.
    auto* b = symbol.isEmpty() ? new PlazaButton(title, Style{variant, size}) : new PlazaButton(title, symbol, Style{variant, size});
    b->setAccessibleName(title);
    return b;
}

PlazaButton* iconButton(const QString& accessibleName, const QString& symbol, const QString& tooltip) {
    auto* b = new PlazaButton(accessibleName, symbol, Style{Style::Variant::ghost, Style::Size::iconSmall});
    b->setAccessibleName(accessibleName);
    b->setToolTip(plaza::ui::plainToolTip(tooltip));
    return b;
}

QString menuText(const QString& s) { return plaza::ui::literalText(s); }

void styleField(QWidget* field) {
    // The style sheet is a finished string, so it has to be fetched and set again when the theme
    // changes.
    plaza::ui::onThemeChange(field, [field] { field->setStyleSheet(plaza::ui::fieldStyleSheet()); });
}

QLineEdit* lineEdit(const QString& value, const QString& placeholder, const QString& accessibleName) {
    auto* e = new QLineEdit(value);
    // A value longer than its field shows its beginning.
    e->setCursorPosition(0);
    e->setPlaceholderText(placeholder);
    e->setAccessibleName(accessibleName);
    styleField(e);
    return e;
}

QString whenText(const std::optional<QString>& t, const QString& empty) { return PlazaPortalText::when(t, empty); }

QDialog* sheetDialog(QWidget* parent, const QString& title, int width, QDialog* dialog) {
    // When `dialog` is given, `parent` is not used, so that dialog must already have been created
    // with the right parent.
    auto* d = dialog ? dialog : new QDialog(parent);
    d->setWindowTitle(title);
    d->setWindowModality(Qt::WindowModal);
    // The dialog deletes itself after it closes. Whoever keeps a pointer to it has to drop it when
    // it finishes, as openWorkSheet does with m_sheet.
    d->setAttribute(Qt::WA_DeleteOnClose);
    if (width > 0) d->setFixedWidth(width);
    d->setAutoFillBackground(true);
    plaza::ui::onThemeChange(d, [d] {
        QPalette p = d->palette();
        p.setColor(QPalette::Window, PlazaVisualStyle::surface.current());
        d->setPalette(p);
    });
    return d;
}

}  // namespace PlazaPortalsUI
