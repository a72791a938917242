/*
 * Presents a mail body to assistive technology as a read-only document whose children are its
 * links. Once the factory is installed, Qt calls it for a mail view and gets a text interface that
 * answers from the view's live document and text cursor. That interface scans the document for
 * link runs when its children are first asked for, and again after the document changes. Each run
 * becomes a registered link object that keeps a copy of its offsets, target and text, and reaches
 * the view through a guarded pointer. Pressing a link emits the view's own click signal, so
 * activation takes the same route as any other anchor click.
 */
#include "mail/view/mail_accessible.h"

#include "mail/view/mail_document_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWindow>
#include <memory>
#include <vector>

namespace {

// One run of the document that links somewhere: neighbouring fragments with the same target
// are one link.
struct LinkSpan {
    // Document positions, with the end exclusive: four characters starting at 10 give 10 and 14.
    int start = 0;
    int end = 0;
    QString href;
    QString text;
};

// Qt splits a link into several fragments wherever its format changes, so adjoining pieces are
// joined again here. "Read " at 10 and a bold "more" at 15, both with the same target, become one
// span from 10 to 19. A paragraph break takes up a position of its own, so a link running over two
// paragraphs yields two spans.
std::vector<LinkSpan> linkSpans(const QTextDocument* doc) {
    std::vector<LinkSpan> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            const QTextCharFormat c = f.charFormat();
            const QString href = c.isAnchor() ? c.anchorHref() : QString();
            // Named anchors without a target are skipped here along with plain text; neither can
            // be followed.
            if (href.isEmpty()) continue;
            QString text = f.text();
            // An image that links shows as an object character: it reads as its tooltip.
            if (text == QString(QChar::ObjectReplacementCharacter)) text = c.toolTip();
            if (!out.empty() && out.back().end == f.position() && out.back().href == href) {
                out.back().end = f.position() + f.length();
                out.back().text += text;
            } else {
                out.push_back({f.position(), f.position() + f.length(), href, text});
            }
        }
    }
    // A line break inside a paragraph is stored as a line separator character; as a space it keeps
    // the words on both sides apart when the name is read.
    for (LinkSpan& s : out) s.text.replace(QChar::LineSeparator, u' ');
    return out;
}

// Joins the caret rectangles at both ends and maps the result from viewport to screen coordinates,
// which is what accessibility clients expect. An end before the start is raised to the start,
// leaving just the caret there.
QRect globalRect(const PlazaMailTextView* view, int start, int end) {
    QTextCursor a(view->document());
    a.setPosition(start);
    QTextCursor b(view->document());
    b.setPosition(std::max(start, end));
    QRect r = view->cursorRect(a).united(view->cursorRect(b));
    return QRect(view->viewport()->mapToGlobal(r.topLeft()), r.size());
}

class MailLinkAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MailLinkAccessible(PlazaMailTextView* view, LinkSpan span) : m_view(view), m_span(std::move(span)) {}

    bool isValid() const override { return !m_view.isNull(); }
    // A link has no QObject behind it, so Qt can't find its interface by object; that is why
    // links() registers each one by hand.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        switch (t) {
        // A link whose text is blank, such as an image without a tooltip, is named by its target
        // so that it never reads as nothing.
        case QAccessible::Name: return m_span.text.trimmed().isEmpty() ? m_span.href : m_span.text;
        case QAccessible::Value: return m_span.href;
        case QAccessible::Description: return QStringLiteral("Opens ") + m_span.href;
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.focusable = true;
        s.linked = true;
        s.readOnly = true;
        if (!m_view || !m_view->isVisible()) s.invisible = true;
        return s;
    }
    // Computed on every call, so the rectangle follows scrolling and relayout while the offsets
    // stay those of the scan.
    QRect rect() const override { return m_view ? globalRect(m_view, m_span.start, m_span.end) : QRect(); }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // Only emits the signal; what opening means is left to whoever is connected to the view.
        if (name == pressAction() && m_view) emit m_view->anchorClicked(QUrl(m_span.href));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const LinkSpan& span() const { return m_span; }

private:
    // Clients can hold a link after the widget is destroyed. The pointer then turns null,
    // isValid() reports false, and the methods that need the view check it first.
    QPointer<PlazaMailTextView> m_view;
    LinkSpan m_span;
};

class MailTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit MailTextAccessible(PlazaMailTextView* view) : QAccessibleWidget(view, QAccessible::Document) {}
    ~MailTextAccessible() override { dropLinks(); }

    // The cast holds because the constructor accepts no other widget type.
    PlazaMailTextView* view() const { return static_cast<PlazaMailTextView*>(widget()); }
    QTextDocument* doc() const { return view()->document(); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        s.focusable = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return doc()->toPlainText();
        return QAccessibleWidget::text(t);
    }

    // The links are the children; the scroll bars and the viewport carry nothing to read.
    int childCount() const override { return int(links().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto& l = links();
        // The pointer stays owned by Qt's accessibility cache and lives only until the next
        // rebuild in links().
        return index >= 0 && index < int(l.size()) ? l[size_t(index)] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto& l = links();
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i] == child) return int(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (MailLinkAccessible* link : links())
            if (link->rect().contains(x, y)) return link;
        return nullptr;
    }

    // ---- QAccessibleTextInterface ----
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        const QTextCursor c = view()->textCursor();
        // Without a selection, or for an index other than 0, both offsets stay 0.
        if (selectionIndex != 0 || !c.hasSelection()) return;
        *startOffset = c.selectionStart();
        *endOffset = c.selectionEnd();
    }
    int selectionCount() const override { return view()->textCursor().hasSelection() ? 1 : 0; }
    // A text cursor holds a single selection, so adding one replaces the current one.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex != 0) return;
        QTextCursor c = view()->textCursor();
        c.clearSelection();
        // textCursor() returns a copy; the change shows only once it is set back.
        view()->setTextCursor(c);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0) return;
        QTextCursor c(doc());
        c.setPosition(clamp(startOffset));
        // The first call places the anchor and this one moves just the caret, so the range may run
        // backwards: 5 then 2 selects 2 to 5 with the caret at 2.
        c.setPosition(clamp(endOffset), QTextCursor::KeepAnchor);
        view()->setTextCursor(c);
    }
    int cursorPosition() const override { return view()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor c(doc());
        c.setPosition(clamp(position));
        view()->setTextCursor(c);
    }
    QString text(int startOffset, int endOffset) const override {
        const QString all = doc()->toPlainText();
        const int a = std::clamp(startOffset, 0, int(all.size()));
        // The lower bound is the clamped start, so a reversed range gives an empty string: with
        // ten characters, 7 and 3 become 7 and 7.
        const int b = std::clamp(endOffset, a, int(all.size()));
        return all.mid(a, b - a);
    }
    // Qt counts the closing paragraph separator too: "abc" counts as 4 and is reported as 3.
    int characterCount() const override { return std::max(0, doc()->characterCount() - 1); }
    QRect characterRect(int offset) const override { return globalRect(view(), clamp(offset), clamp(offset + 1)); }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        // cursorForPosition() would return the nearest position even for a point outside, so such
        // points are turned away first.
        if (!view()->viewport()->rect().contains(local)) return -1;
        return view()->cursorForPosition(local).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        QTextCursor c(doc());
        c.setPosition(clamp(startIndex));
        c.setPosition(clamp(endIndex), QTextCursor::KeepAnchor);
        // Scrolling works through the view's cursor, so the requested range also becomes the
        // selection.
        view()->setTextCursor(c);
        view()->ensureCursorVisible();
    }
    // Reports no formatting, and treats each character as a run of its own: offset 5 gives 5 to 6.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = offset;
        *endOffset = offset + 1;
        return {};
    }

private:
    // Keeps client offsets within what QTextCursor accepts, since it ignores a position out of
    // range. With "abc", 9 becomes 3, the position after the last character.
    int clamp(int offset) const { return std::clamp(offset, 0, characterCount()); }

    // The link children of the document as it is now; rebuilt when its text changed.
    const std::vector<MailLinkAccessible*>& links() const {
        // Both are compared because another document may happen to have the same revision number.
        // The null initial document forces the first scan.
        if (m_revision != doc()->revision() || m_doc != doc()) {
            const_cast<MailTextAccessible*>(this)->dropLinks();
            m_doc = doc();
            m_revision = doc()->revision();
            for (LinkSpan& s : linkSpans(doc())) {
                auto* link = new MailLinkAccessible(view(), std::move(s));
                // Registration gives the link an id and hands its ownership to Qt's cache, so it
                // must be released through dropLinks() and not by a plain delete.
                QAccessible::registerAccessibleInterface(link);
                m_links.push_back(link);
            }
        }
        return m_links;
    }
    void dropLinks() {
        // Deleting by id removes the cache entry and the object together, so no id is left
        // pointing at a freed link.
        for (MailLinkAccessible* link : m_links) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(link));
        m_links.clear();
    }

    mutable std::vector<MailLinkAccessible*> m_links;
    mutable int m_revision = -1;
    mutable const QTextDocument* m_doc = nullptr;
};

QAccessibleInterface* factory(const QString& key, QObject* object) {
    // Qt tries the class name of the object and then those of its base classes, so subclasses of
    // the view arrive here as well. Null lets Qt go on looking.
    if (key != QLatin1String("PlazaMailTextView")) return nullptr;
    if (auto* view = qobject_cast<PlazaMailTextView*>(object)) return new MailTextAccessible(view);
    return nullptr;
}

}  // namespace

// The static initializer runs once, so repeated calls don't install the factory twice. Call it
// before a view's interface is first requested, as Qt caches the interface it finds for an object.
void plaza::mailview::installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}
