/*
 * Shared helpers for theming, painting, focus and screen readers, with the label, symbol and
 * spinner widgets built on them. Colours are kept as tokens and resolved with current() when used;
 * onThemeChange() is how a theme switch reaches a widget. Accessibility runs through dynamic
 * properties: the setAccessible functions write marks on a widget, factory() builds a
 * PlazaAccessible for marked widgets, and that object reads the marks again at each query.
 * FocusKeeper is used as a pair, hold() before a change that may disturb the focus and restore()
 * after it.
 */
#include "design/widgets.h"

#include "design/icons.h"
#include "design/theme.h"

#include <QApplication>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QtMath>

namespace plaza::ui {
namespace {

// Keys of the dynamic properties that link the setters below to PlazaAccessible.
// PlazaLabel::setHeading() writes the role key as literal text, so a renamed key has to change
// there too.
const char* const kRole = "plazaAccessibleRole";
const char* const kCombined = "plazaAccessibleCombined";
const char* const kHidden = "plazaAccessibleHidden";
const char* const kSelected = "plazaAccessibleSelected";

bool checksWhenChosen(QAccessible::Role role) {
    return role == QAccessible::RadioButton || role == QAccessible::CheckBox;
}

// Keeps no state of its own: role, name, selection and visibility are worked out from the widget
// at each query, so a changed mark shows up without building a new interface.
class PlazaAccessible : public QAccessibleWidget {
public:
    PlazaAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    // The role the widget is marked with now: a control given its own role after it was built
    // (a button made a tab) reads as that, not as what its first interface was made with.
    QAccessible::Role role() const override {
        const QVariant marked = widget()->property(kRole);
        return marked.isValid() ? static_cast<QAccessible::Role>(marked.toInt()) : QAccessibleWidget::role();
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            if (hidden()) return {};
            // An explicit accessible name wins. The sources after it, first the joined text of a
            // combined element and then the text of a label or button, are tried only while the
            // name is still empty.
            QString name = widget()->accessibleName();
            if (name.isEmpty() && combined()) name = combinedText(widget());
            if (name.isEmpty())
                if (auto* label = qobject_cast<const QLabel*>(widget())) name = label->text();
            if (name.isEmpty())
                if (auto* button = qobject_cast<const QAbstractButton*>(widget())) name = button->text();
            return name;
        }
        if (t == QAccessible::Description && !widget()->accessibleDescription().isEmpty())
            return widget()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // An invalid value means the widget was never marked, which differs from marked as not
        // selected: an unmarked widget does not claim to be selectable at all.
        const QVariant selected = widget()->property(kSelected);
        if (selected.isValid() && checksWhenChosen(role())) {
            // A choice among radio buttons is told as checked (what a screen reader reads).
            s.checkable = true;
            s.checked = selected.toBool();
        } else if (selected.isValid()) {
            s.selectable = true;
            s.selected = selected.toBool();
        }
        if (hidden()) s.invisible = true;
        if (auto* button = qobject_cast<const QAbstractButton*>(widget())) {
            s.focusable = button->focusPolicy() != Qt::NoFocus;
            s.pressed = button->isDown();
            // A checkable button's own state is written last and overrides the mark: marked
            // selected but not checked, it reads as unchecked.
            if (button->isCheckable()) {
                s.checkable = true;
                s.checked = button->isChecked();
            }
        }
        return s;
    }

    // A combined element reads as one text, but its buttons (a banner's "Try again", an empty
    // state's action) stay in the tree as its children, so a screen reader can reach them.
    int childCount() const override {
        if (hidden()) return 0;
        if (combined()) return int(innerButtons().size());
        return QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override {
        if (hidden()) return nullptr;
        if (combined()) {
            // The list is gathered anew at each call, so an index matches childCount() only while
            // no inner button is added, removed, hidden or disabled in between. An index out of
            // range gives null.
            const QList<QAbstractButton*> buttons = innerButtons();
            return index >= 0 && index < buttons.size() ? QAccessible::queryAccessibleInterface(buttons[index]) : nullptr;
        }
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (combined()) {
            auto* button = child ? qobject_cast<QAbstractButton*>(child->object()) : nullptr;
            // Gives -1 for null, for a child that is not a button, and for a button innerButtons()
            // leaves out.
            return button ? int(innerButtons().indexOf(button)) : -1;
        }
        return QAccessibleWidget::indexOfChild(child);
    }

    QStringList actionNames() const override {
        if (qobject_cast<const QAbstractButton*>(widget()) && widget()->isEnabled())
            return {QAccessibleActionInterface::pressAction()};
        // A widget that acts on a click or Return of its own (a card, a row) acts on the screen
        // reader's press too.
        if (pressable() && widget()->isEnabled()) return QStringList{QAccessibleActionInterface::pressAction()} + QAccessibleWidget::actionNames();
        if (combined()) {
            // A combined element offers its buttons (a banner's retry) as its actions.
            QStringList names;
            for (QAbstractButton* b : innerButtons()) names << b->text();
            return names;
        }
        return QAccessibleWidget::actionNames();
    }
    // Decides in the same order as actionNames(): a button clicks itself, a widget with press()
    // runs that, and a combined element looks for an inner button whose text is the action name.
    // What none of them handles goes to the base class.
    void doAction(const QString& name) override {
        if (name == QAccessibleActionInterface::pressAction()) {
            if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
                if (button->isEnabled()) button->click();
                return;
            }
            if (pressable()) {
                // press() is called by name through the meta-object, so it must stay known to moc,
                // with no arguments, for pressable() and this call to find it.
                if (widget()->isEnabled()) QMetaObject::invokeMethod(widget(), "press");
                return;
            }
        }
        if (combined()) {
            for (QAbstractButton* b : innerButtons())
                if (b->text() == name) {
                    b->click();
                    // Leaves at once, so the list is not touched after a click whose handler may
                    // have rebuilt the buttons. Of two buttons with the same text, the first is
                    // clicked.
                    return;
                }
        }
        QAccessibleWidget::doAction(name);
    }

private:
    // Searches at every depth. isHidden() asks whether the button itself was hidden, so the
    // buttons of a window not yet shown still count, which isVisible() would leave out.
    QList<QAbstractButton*> innerButtons() const {
        QList<QAbstractButton*> buttons;
        for (QAbstractButton* b : widget()->findChildren<QAbstractButton*>())
            if (!b->isHidden() && b->isEnabled()) buttons << b;
        return buttons;
    }
    bool combined() const { return widget()->property(kCombined).toBool(); }
    // The widget offers press() (Q_INVOKABLE): what its click and Return do.
    bool pressable() const { return widget()->metaObject()->indexOfMethod("press()") >= 0; }
    bool hidden() const { return widget()->property(kHidden).toBool(); }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    const QVariant role = w->property(kRole);
    // Null declines the object and leaves it to Qt's other factories, so widgets without a role
    // mark keep their stock interface.
    if (!role.isValid()) return nullptr;
    return new PlazaAccessible(w, static_cast<QAccessible::Role>(role.toInt()));
}

void ensureFactory() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(factory);
}

}  // namespace

// The colours are written in as fixed values of the current theme, so the sheet has to be built
// and set again after a theme change. Focus widens the border from 1 to 2 pixels and takes one off
// each padding (1 + 4 = 2 + 3 at the top, 1 + 24 = 2 + 23 at the arrow), so the text does not jump
// when a field gains the focus.
QString fieldStyleSheet() {
    const auto css = [](const PlazaColor& token) { return token.current().name(QColor::HexArgb); };
    // One arg() call fills %1 to %9 together, which leaves %10 and %11 for the family and size in
    // the calls after it. The size falls back to 14 because pixelSize() is -1 for a font set in
    // points.
    return QStringLiteral(
               "QLineEdit, QPlainTextEdit, QComboBox, QDateTimeEdit { background: %1; color: %2; border: 1px solid %3;"
               " border-radius: 6px; padding: 4px 6px; selection-background-color: %4; }"
               "QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QDateTimeEdit:focus { border: 2px solid %4;"
               " padding: 3px 5px; }"
               "QLineEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled, QDateTimeEdit:disabled { color: %5; }"
               "QComboBox, QDateTimeEdit { padding-right: 24px; } QComboBox:focus, QDateTimeEdit:focus { padding-right: 23px; }"
               "QComboBox::drop-down, QDateTimeEdit::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
               " width: 22px; border: none; }"
               "QComboBox::down-arrow, QDateTimeEdit::down-arrow { image: url(:/plaza/icons/field-chevron.svg); width: 14px;"
               " height: 14px; }"
               // The choices are drawn as the menus are: the popover surface in a rounded, bordered
               // box with room around the items, the body typeface, and the soft secondary fill
               // (not the accent's bar) under the highlighted one.
               "QComboBox QAbstractItemView { background: %6; color: %2; border: 1px solid %7; border-radius: 8px;"
               " padding: 4px; outline: 0; font-family: \"%10\"; font-size: %11px;"
               " selection-background-color: %8; selection-color: %9; }"
               "QComboBox QAbstractItemView::item { padding: 5px 8px; border-radius: 6px; min-height: 20px; }"
               "QComboBox QAbstractItemView::item:selected, QComboBox QAbstractItemView::item:hover { background: %8;"
               " color: %9; }"
               "QComboBox QAbstractItemView::item:disabled { color: %5; }"
               // The choices drop below the field as a list as tall as its items.
               "QComboBox { combobox-popup: 0; }")
        .arg(css(PlazaTokens::card), css(PlazaTokens::foreground), css(PlazaTokens::input), css(PlazaTokens::primary),
             css(PlazaTokens::mutedForeground), css(PlazaTokens::popover), css(PlazaTokens::border), css(PlazaTokens::secondary),
             css(PlazaTokens::secondaryForeground))
        .arg(PlazaTokens::Typeface::body().family())
        .arg(PlazaTokens::Typeface::body().pixelSize() > 0 ? PlazaTokens::Typeface::body().pixelSize() : 14);
}

// Runs f once before returning, then at each theme change. A constructor should therefore call
// this after setting up whatever f uses. The owner is the connection's context: destroying it ends
// the connection, so f may capture the owner.
void onThemeChange(QObject* owner, std::function<void()> f) {
    f();
    QObject::connect(&PlazaTheme::instance(), &PlazaTheme::changed, owner, [f = std::move(f)] { f(); });
}

void styleScrollBars(QAbstractScrollArea* area) {
    const auto css = [](const QColor& c) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    };
    QPointer<QAbstractScrollArea> guard(area);
    onThemeChange(area, [guard, css] {
        if (!guard) return;
        const QString sheet =
            QStringLiteral(
                "QScrollBar:vertical { background: transparent; width: %1px; margin: 0; border: none; }"
                "QScrollBar:horizontal { background: transparent; height: %1px; margin: 0; border: none; }"
                "QScrollBar::handle:vertical { background: %2; border-radius: 3px; min-height: 24px; margin: 1px; }"
                "QScrollBar::handle:horizontal { background: %2; border-radius: 3px; min-width: 24px; margin: 1px; }"
                "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %3; }"
                "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
                "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
                .arg(kScrollBarWidth)
                .arg(css(PlazaTokens::mutedForeground.opacity(0.35).current()), css(PlazaTokens::mutedForeground.opacity(0.6).current()));
        // Set on the two bars and not on the area, so a style sheet of the area itself is left
        // alone.
        guard->verticalScrollBar()->setStyleSheet(sheet);
        guard->horizontalScrollBar()->setStyleSheet(sheet);
    });
}

// Rounds up and adds a spare pixel, so a box of this width does not elide its text through
// rounding: an advance of 40.2 gives 42.
int textWidth(const QFont& font, const QString& text) {
    return qCeil(QFontMetricsF(font).horizontalAdvance(text)) + 1;
}

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    // A radius above half the shorter side is cut to that half: a 20 by 10 box with radius 8 gets
    // 5 and becomes a pill. Zero or less gives plain corners.
    const qreal r = qMin(radius, qMin(rect.width(), rect.height()) / 2);
    if (r <= 0)
        path.addRect(rect);
    else
        path.addRoundedRect(rect, r, r);
    return path;
}

// Leaves the antialiasing hint as the caller set it, unlike paintRoundedBox(). An invalid or fully
// transparent colour, or a blur of zero or less, draws nothing.
void paintShadow(QPainter* p, const QRectF& rect, qreal radius, const QColor& color, qreal blur, qreal dy) {
    if (!color.isValid() || color.alpha() == 0 || blur <= 0) return;
    p->save();
    p->setPen(Qt::NoPen);
    // Layers that grow outwards and fade approximate a gaussian blur.
    const int layers = qMax(2, qCeil(blur));
    const QRectF base = rect.translated(0, dy);
    for (int i = layers; i >= 1; --i) {
        // The layers run from half the blur outside the box to nearly half inside. With a blur of
        // 8 there are 8 layers: the first drawn grows by 4, the last by -3, which shrinks it.
        const qreal grow = blur * i / layers - blur / 2;
        QColor c = color;
        // Every layer has the same low alpha; the shadow deepens inwards because more layers
        // overlap there. With at least two layers, the factor is never above 2/3.
        c.setAlphaF(color.alphaF() * 2.0f / float(layers + 1));
        p->setBrush(c);
        p->drawPath(roundedRect(base.adjusted(-grow, -grow, grow, grow), radius + qMax<qreal>(0, grow)));
    }
    p->restore();
}

// Draws the same shadow as paintShadow() but clips away most of what the box will cover, which
// saves blending many large layers. The caller must paint an opaque box over it afterwards, or the
// cut-out shows as a hole.
void paintShadowUnderOpaqueBox(QPainter* p, const QRectF& box, qreal radius, const QColor& color, qreal blur, qreal dy) {
    // Under a rotation or shear the covered part is not a set of rectangles: the whole shadow.
    if (p->transform().type() > QTransform::TxScale) {
        paintShadow(p, box, radius, color, blur, dy);
        return;
    }
    // The box covers its inside fully except its rounded corners and the antialiased pixel at
    // its edge: two rectangles, whole pixels inside by the radius one way and a pixel the other.
    auto inside = [](const QRectF& r) {
        const QPoint topLeft(qCeil(r.left()), qCeil(r.top()));
        // A QRect made from two points includes both, hence the -1: edges at 0.5 and 10.5 give
        // pixels 1 to 9, all wholly covered.
        const QPoint bottomRight(qFloor(r.right()) - 1, qFloor(r.bottom()) - 1);
        return QRect(topLeft, bottomRight);
    };
    // With radius 8 this is 9, so a 100 by 40 box yields one rectangle inset 9 at the sides and 1
    // at top and bottom, and one the other way round. Together they form a cross that misses the
    // corners.
    const qreal in = qMax<qreal>(radius, 1) + 1;
    const QRect across = inside(box.adjusted(in, 1, -in, -1));
    const QRect down = inside(box.adjusted(1, in, -1, -in));
    // More than the shadow needs, which is half the blur plus the offset: for blur 8 and offset 2
    // it reaches 6 pixels, and the band allows 12.
    const qreal reach = blur + qAbs(dy) + 2;
    QRegion band(box.adjusted(-reach, -reach, reach, reach).toAlignedRect());
    // In a box too small for the insets the rectangle turns invalid and is skipped, so more of the
    // shadow is drawn, never less.
    if (across.isValid()) band -= across;
    if (down.isValid()) band -= down;
    p->save();
    // Intersecting keeps a clip the caller has already set; replacing it could paint outside that
    // area.
    p->setClipRegion(band, Qt::IntersectClip);
    paintShadow(p, box, radius, color, blur, dy);
    p->restore();
}

void paintRoundedBox(QPainter* p, const QRectF& rect, qreal radius, const QColor& fill, const QColor& stroke, qreal width) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    if (fill.isValid() && fill.alpha() > 0) {
        p->setBrush(fill);
        p->drawPath(roundedRect(rect, radius));
    }
    if (width > 0 && stroke.isValid() && stroke.alpha() > 0) {
        // A pen is centred on its path, so the path moves in by half the width to keep the stroke
        // inside rect. The radius shrinks equally so that the outer edge follows the fill's
        // corner: width 1 and radius 8 give a path radius of 7.5.
        const qreal h = width / 2;
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(stroke, width));
        p->drawPath(roundedRect(rect.adjusted(h, h, -h, -h), qMax<qreal>(0, radius - h)));
    }
    p->restore();
}

void paintFocusRing(QPainter* p, const QRectF& rect, qreal radius) {
    QColor ring = PlazaTokens::primary.current();
    ring.setAlphaF(0.6f);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(ring, 2));
    // Inset by half of the 2 pixel pen, so the ring stays within rect and is not cut off at the
    // widget's edge.
    p->drawPath(roundedRect(rect.adjusted(1, 1, -1, -1), radius));
    p->restore();
}

// A key that can survive the rebuilding of a control: FocusKeeper::restore() looks for a new
// widget with the same one. An empty key identifies nothing, and restore() then skips the search.
QString focusKey(const QWidget* w) {
    if (!w) return {};
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty())
        return button->text();
    return w->objectName();
}

// Call before the change. Calling it again starts afresh: the earlier watch is dropped and the
// focus is read anew. If the focus lies outside the area, nothing is held and restore() will do
// nothing.
void FocusKeeper::hold() {
    QObject::disconnect(m_watch);
    QWidget* focused = QApplication::focusWidget();
    m_holding = m_area && focused && (focused == m_area || m_area->isAncestorOf(focused));
    m_held = m_holding ? focused : nullptr;
    m_name = m_holding ? focusKey(focused) : QString();
    m_userMoved = false;
    if (!m_holding) return;
    // A focus change away from a control that is disabled, hidden or gone is Qt's doing (the
    // write disabled it, or rebuilt its pane); any other change while the write runs is the user's.
    m_watch = QObject::connect(qApp, &QApplication::focusChanged, m_area, [this](QWidget* old, QWidget* now) {
        // Focus going to no widget, as when the window is deactivated, is not counted as a move by
        // the user.
        if (!now) return;
        const bool automatic = !old || !old->isEnabled() || !old->isVisible();
        if (!automatic) m_userMoved = true;
    });
}

// Call after the change. The candidates, in order, are the held control, the first usable widget
// in the area with the same key, and the fallback, which must also lie in the area. One hold()
// serves one restore(); a second call returns early.
void FocusKeeper::restore(QWidget* fallback) {
    // Dropped before setFocus() below, so that the focus change made here is not watched.
    QObject::disconnect(m_watch);
    if (!m_holding || !m_area) return;
    m_holding = false;
    if (m_userMoved) return;
    auto usable = [this](QWidget* w) {
        return w && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus &&
               (w == m_area || m_area->isAncestorOf(w));
    };
    // The focus never left, so nothing is set. If both are null because the control is gone,
    // usable() refuses null and the search goes on.
    if (QApplication::focusWidget() == m_held && usable(m_held)) return;
    QWidget* target = usable(m_held) ? m_held.data() : nullptr;
    if (!target && !m_name.isEmpty()) {
        for (QWidget* w : m_area->findChildren<QWidget*>())
            if (focusKey(w) == m_name && usable(w)) {
                target = w;
                break;
            }
    }
    if (!target && usable(fallback)) target = fallback;
    if (target) target->setFocus(Qt::OtherFocusReason);
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
    ensureFactory();
    // The mark must be in place before the query below, because factory() declines a widget
    // without it and Qt would build a stock interface.
    widget->setProperty(kRole, static_cast<int>(role));
    // Qt may already have made and cached a stock interface while the widget was being
    // built (its text setters announce changes); replace it with ours.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    // Only the stock interface is thrown away; the next query goes through factory() and gets a
    // PlazaAccessible. One of ours stays, since it reads the new role from the property.
    if (iface && !dynamic_cast<PlazaAccessible*>(iface)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

// Makes the widget read as one element: its name comes from combinedText() unless it has an
// explicit one, and only its usable buttons remain as children.
void setAccessibleCombined(QWidget* widget, QAccessible::Role role) {
    setAccessibleRole(widget, role);
    widget->setProperty(kCombined, true);
}

// The hidden mark is separate from the role, so a later setAccessibleRole() alone does not bring
// the widget back.
void setAccessibleHidden(QWidget* widget) {
    setAccessibleRole(widget, QAccessible::NoRole);
    widget->setProperty(kHidden, true);
}

void setAccessibleSelected(QWidget* widget, bool selected) {
    if (!widget->property(kRole).isValid()) setAccessibleRole(widget, QAccessible::Button);
    // Read before the write, to tell a real change from a first marking or a repeated value;
    // neither of those is announced.
    const QVariant old = widget->property(kSelected);
    widget->setProperty(kSelected, selected);
    if (old.isValid() && old.toBool() != selected && QAccessible::isActive()) {
        // These flags say which state changed, not its new value, which a screen reader gets from
        // state(). The choice between checked and selected must therefore follow the same rule as
        // there.
        QAccessible::State changed;
        if (checksWhenChosen(static_cast<QAccessible::Role>(widget->property(kRole).toInt()))) changed.checked = true;
        else changed.selected = true;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// Joins the texts in the order findChildren() gives them: labels "Upload " and "3 files" become
// "Upload, 3 files". Other widgets count only when they have both a role mark and an accessible
// name, so a spinner adds "In progress". Blank texts leave no stray comma.
QString combinedText(const QWidget* widget) {
    QStringList parts;
    const auto children = widget->findChildren<QWidget*>();
    for (const QWidget* child : children) {
        // Skips symbols and other widgets marked hidden from screen readers, as well as those
        // hidden on screen, such as an unused detail line.
        if (child->isHidden() || child->property(kHidden).toBool()) continue;
        QString text;
        if (auto* label = qobject_cast<const QLabel*>(child))
            text = label->text();
        else if (!child->accessibleName().isEmpty() && child->property(kRole).isValid())
            text = child->accessibleName();
        text = text.trimmed();
        if (!text.isEmpty()) parts << text;
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace plaza::ui

// ---- PlazaLabel ---------------------------------------------------------------------

PlazaLabel::PlazaLabel(const QString& text, const QFont& font, const PlazaColor& color, QWidget* parent)
    : QLabel(parent), m_color(color) {
    // Keeps markup characters in the text literal; QLabel would otherwise guess whether it is rich
    // text.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setText(text);
    setFont(font);
    setWordWrap(true);
    plaza::ui::onThemeChange(this, [this] { applyColor(); });
}

void PlazaLabel::setColor(const PlazaColor& color) {
    m_color = color;
    applyColor();
}

void PlazaLabel::applyColor() {
    QPalette p = palette();
    const QColor c = m_color.current();
    // All three groups get the same colour, so a disabled label or one in an inactive window keeps
    // its token colour and is not greyed by the style.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::WindowText, c);
        p.setColor(group, QPalette::Text, c);
    }
    setPalette(p);
    update();
}

// Switches to the label's own painting: text too wide for the label shrinks to minimumScale of its
// font size and is then elided. A scale of 1 means eliding without shrinking.
void PlazaLabel::setSingleLine(qreal minimumScale) {
    m_singleLine = true;
    m_minimumScale = minimumScale;
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateGeometry();
}

void PlazaLabel::setHeading(bool heading) {
    if (heading)
        plaza::ui::setAccessibleRole(this, QAccessible::Heading);
    else
        setProperty("plazaAccessibleRole", QVariant());
}

void PlazaLabel::setTracking(qreal pixels) {
    QFont f = font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, pixels);
    setFont(f);
}

// For a single line, asks for the width at full size, so shrinking begins only when the layout
// gives less.
QSize PlazaLabel::sizeHint() const {
    if (!m_singleLine) return QLabel::sizeHint();
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    return {plaza::ui::textWidth(font(), text()) + m.left() + m.right(), fm.height() + m.top() + m.bottom()};
}

QSize PlazaLabel::minimumSizeHint() const {
    if (!m_singleLine) return QLabel::minimumSizeHint();
    const QFontMetrics fm(font());
    // Lets a layout squeeze the label down to two ellipses; the full text width as a minimum would
    // leave paintEvent() nothing to shrink.
    return {fm.horizontalAdvance(QStringLiteral("…")) * 2, sizeHint().height()};
}

void PlazaLabel::paintEvent(QPaintEvent* event) {
    if (!m_singleLine) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QRect area = contentsRect();
    QFont f = font();
    // pixelSize() is -1 for a font set in points, so the size is then taken, and set below, in
    // points.
    const qreal full = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
    // Shrink in half-pixel steps down to the minimum scale, then elide.
    for (qreal size = full; size >= full * m_minimumScale - 0.01; size -= 0.5) {
        if (f.pixelSize() > 0 || font().pixelSize() > 0)
            f.setPixelSize(qMax(1, qRound(size)));
        else
            f.setPointSizeF(size);
        if (QFontMetricsF(f).horizontalAdvance(text()) <= area.width()) break;
    }
    p.setFont(f);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // Comes back unchanged when the text fits, so one path serves both cases.
    const QString shown = QFontMetrics(f).elidedText(text(), Qt::ElideRight, area.width());
    p.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine, shown);
}

// ---- PlazaSymbolView -----------------------------------------------------------------

PlazaSymbolView::PlazaSymbolView(const QString& symbol, int size, const PlazaColor& color, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_color(color) {
    setFixedSize(size, size);
    // A symbol is left out of the names of combined elements, so text beside it has to carry the
    // meaning.
    plaza::ui::setAccessibleHidden(this);
    // The colour is resolved in paintEvent(), so a repaint is all a theme change needs.
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaSymbolView::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    update();
}

void PlazaSymbolView::setColor(const PlazaColor& color) {
    m_color = color;
    update();
}

QSize PlazaSymbolView::sizeHint() const { return {m_size, m_size}; }

void PlazaSymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PlazaIcons::paint(&p, QRectF(0, 0, m_size, m_size), m_symbol, m_color.current());
}

// ---- PlazaSpinner --------------------------------------------------------------------

PlazaSpinner::PlazaSpinner(int size, QWidget* parent) : QWidget(parent), m_size(size) {
    setFixedSize(size, size);
    plaza::ui::setAccessibleRole(this, QAccessible::Animation);
    // Together with the role mark, this name lets combinedText() include the spinner in its
    // container's text.
    setAccessibleName(QStringLiteral("In progress"));
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer runs only between show and hide, so hidden spinners cost nothing; zero means none
    // is running, which prevents a second one. A non-empty environment variable keeps the spinner
    // still. Twelve steps of 80 ms make a turn of just under a second.
    if (!m_timer && qEnvironmentVariableIsEmpty("PLAZA_STILL_SPINNERS")) m_timer = startTimer(80);
}

void PlazaSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_timer) killTimer(m_timer);
    m_timer = 0;
}

void PlazaSpinner::timerEvent(QTimerEvent*) {
    m_step = (m_step + 1) % 12;
    update();
}

void PlazaSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const qreal r = m_size / 2.0;
    QColor c = PlazaTokens::mutedForeground.current();
    for (int i = 0; i < 12; ++i) {
        // Steps since the spoke was brightest; the added 12 keeps the remainder from going
        // negative. At step 2, spoke 2 has age 0 and spoke 11 has (2 - 11 + 12) % 12 = 3.
        const int age = (m_step - i + 12) % 12;
        QColor spoke = c;
        // Dividing by 13 and not 12 leaves the oldest spoke, at age 11, about 15% of the colour's
        // alpha.
        spoke.setAlphaF(c.alphaF() * float(1.0 - age / 13.0));
        // The stroke grows with the spinner, 2 pixels at size 20, but stays at 1.5 for sizes below
        // 15.
        p.setPen(QPen(spoke, qMax(1.5, m_size / 10.0), Qt::SolidLine, Qt::RoundCap));
        p.save();
        p.rotate(i * 30.0);
        p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
        p.restore();
    }
}
