/*
 * Draws the model's blocked requests as a collapsible list and sends typing and clicks back to it.
 * Each changed signal runs rebuild, which recreates the fields only when the error or the request
 * ids differ and otherwise just refreshes the buttons. The typed text lives in the model, so
 * recreated fields get it back. A click on Resume also records where the keyboard was, and
 * placeFocusAfterResume uses that once the resume has ended.
 */
#include "agent/blocked_work_view.h"

#include "agent/blocked_work.h"
#include "design/components.h"

#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A rounded text field of 2 to 4 lines bound to one map entry of the model.
QPlainTextEdit* reviewField(const QString& placeholder, const QString& text, QWidget* parent) {
    auto* f = new QPlainTextEdit(parent);
    f->setPlaceholderText(placeholder);
    f->setAccessibleName(placeholder);
    f->setPlainText(text);
    f->setTabChangesFocus(true);
    f->viewport()->setFocusProxy(nullptr);  // the field alone reads as focused (as the composer's)
    f->setFont(PlazaTokens::Typeface::body());
    const int line = QFontMetrics(f->font()).lineSpacing();
    // With a line spacing of 16 pixels the field may be 46 to 78 pixels high.
    f->setMinimumHeight(2 * line + 14);
    f->setMaximumHeight(4 * line + 14);
    f->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return f;
}
}  // namespace

NativeOwnerBlockedWork::NativeOwnerBlockedWork(PlazaBlockedWorkModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("NativeOwnerBlockedWork"));
    auto* outer = new QVBoxLayout(this);
    // The bottom margin has one pixel more than the others, where paintEvent draws its one-pixel
    // line.
    outer->setContentsMargins(12, 12, 12, 13);
    outer->setSpacing(8);
    m_toggle = new QToolButton(this);
    m_toggle->setAutoRaise(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setFont(PlazaTokens::Typeface::bodyStrong());
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setCheckable(true);
    connect(m_toggle, &QToolButton::toggled, this, [this](bool on) { m_model.setExpanded(on); });
    outer->addWidget(m_toggle, 0, Qt::AlignLeft);
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(12);
    outer->addWidget(m_body);
    connect(&model, &PlazaBlockedWorkModel::changed, this, &NativeOwnerBlockedWork::rebuild);
    plaza::ui::onThemeChange(this, [this] {
        QPalette pal = m_toggle->palette();
        pal.setColor(QPalette::ButtonText, PlazaTokens::foreground.current());
        m_toggle->setPalette(pal);
        // A visible model has an error or at least one request, so its shape is never empty; the
        // cleared one therefore forces the fields to be built anew.
        m_shape.clear();
        rebuild();
        update();
    });
}

void NativeOwnerBlockedWork::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    rebuild();
}

void NativeOwnerBlockedWork::rebuild() {
    // Showing the widget can run showEvent, and so a nested rebuild, inside this call. The outer
    // run then finds the shape unchanged and takes the short path.
    setVisible(m_model.visible());
    if (!m_model.visible()) return;
    m_toggle->setText(m_model.title());
    m_toggle->setAccessibleName(m_model.title());
    m_toggle->setIcon(PlazaIcons::icon(m_model.expanded() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                       PlazaTokens::foreground));
    {
        // Keeps a state that came from the model from being sent back to it through toggled.
        const QSignalBlocker block(m_toggle);
        m_toggle->setChecked(m_model.expanded());
    }
    m_body->setVisible(m_model.expanded());

    // The fields are rebuilt only when the list or the error changes, so typing keeps focus (a
    // resume running only greys the buttons).
    QString shape = m_model.error();
    // Error "E" with requests a and b gives "E\na\nb", so an added, removed or reordered request
    // also counts as a change.
    for (const auto& r : m_model.blocked()) shape += QLatin1Char('\n') + r.id;
    if (shape == m_shape) {
        // Each keystroke ends up here: the text goes to the model, changed comes back, and only
        // the enabled state of the buttons is worked out again.
        for (auto* button : m_body->findChildren<PlazaButton*>())
            button->setEnabled(m_model.resumable(button->property("requestId").toString()));
        placeFocusAfterResume();
        return;
    }
    m_shape = shape;
    // takeAt hands over the layout item but not its widget. The widget goes by deleteLater because
    // this can run inside the click of a button in it, for example when the model refuses a resume
    // at once.
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    if (!m_model.error().isEmpty())
        m_bodyLayout->addWidget(new PlazaBanner(PlazaTone::destructive, QString(), m_model.error(), QString(), {},
                                                QStringLiteral("Try again"), m_body));
    for (const auto& r : m_model.blocked()) {
        auto* block = new QWidget(m_body);
        auto* col = new QVBoxLayout(block);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        auto* heading = new PlazaLabel(PlazaBlockedWorkModel::heading(r), PlazaTokens::Typeface::bodyStrong(),
                                       PlazaTokens::foreground, block);
        heading->setHeading(true);
        col->addWidget(heading);
        auto* content = new PlazaLabel(r.content, PlazaTokens::Typeface::body(), PlazaTokens::foreground, block);
        content->setWordWrap(true);
        content->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        col->addWidget(content);
        const QString id = r.id;
        // The text is set before bind connects the field, so filling it does not write back to the
        // model.
        auto* decision = reviewField(QStringLiteral("Your decision"), m_model.decision(id), block);
        auto* check = reviewField(QStringLiteral("What prior actions did you check?"), m_model.check(id), block);
        auto bind = [this, id](QPlainTextEdit* field, bool isDecision) {
            connect(field, &QPlainTextEdit::textChanged, this, [this, field, id, isDecision] {
                const QString text = field->toPlainText();
                if (isDecision) m_model.setDecision(id, text);
                else m_model.setCheck(id, text);
                const QString kept = isDecision ? m_model.decision(id) : m_model.check(id);
                if (kept != text) {  // over the limit: show what is kept
                    // Without the blocker, setPlainText would fire textChanged and run this
                    // handler again from inside itself.
                    const QSignalBlocker block(field);
                    field->setPlainText(kept);
                    field->moveCursor(QTextCursor::End);
                }
            });
        };
        bind(decision, true);
        bind(check, false);
        col->addWidget(decision);
        col->addWidget(check);
        auto* resume = new PlazaButton(QStringLiteral("Resume this request"),
                                       PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::small},
                                       block);
        resume->setProperty("requestId", id);
        resume->setEnabled(m_model.resumable(id));
        // The block is not in the layout yet, so count() is the number of items before it. With an
        // error banner the first request finds a count of 1 and gets index 0, the same as without
        // one.
        const int index = int(m_bodyLayout->count()) - (m_model.error().isEmpty() ? 0 : 1);
        connect(resume, &QPushButton::clicked, this, [this, id, index] {
            // Recorded before resume is called, because the model emits changed inside that call
            // and rebuild reads this record.
            m_afterResume = AfterResume{id, index, false};
            // A move away from a control that is greyed, hidden or gone is Qt's; any other is the user's.
            QObject::disconnect(m_focusWatch);
            m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
                if (m_afterResume && now && old && old->isEnabled() && old->isVisible()) m_afterResume->userMoved = true;
            });
            m_model.resume(id);
        });
        col->addWidget(resume, 0, Qt::AlignLeft);
        block->setProperty("requestId", id);
        m_bodyLayout->addWidget(block);
    }
    // Shown now (a widget added to a shown parent appears only on the event loop's next turn),
    // so the keyboard can go to them at once.
    if (m_body->isVisible())
        for (QWidget* w : m_body->findChildren<QWidget*>())
            if (w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
    placeFocusAfterResume();
}

void NativeOwnerBlockedWork::placeFocusAfterResume() {
    // The signal that starts a resume also leads here; the record is kept until a later one finds
    // no resume running.
    if (!m_afterResume || !m_model.resuming().isEmpty()) return;
    const AfterResume after = *m_afterResume;
    // Used once: cleared before the focus moves, so later rebuilds leave the keyboard where the
    // user puts it.
    m_afterResume.reset();
    QObject::disconnect(m_focusWatch);
    if (after.userMoved) return;
    QWidget* focused = window()->focusWidget();
    auto usable = [](QWidget* w) { return w && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus; };
    QList<QWidget*> blocks;
    // Goes through the layout, not the children of m_body, since replaced blocks remain children
    // until their deferred deletion. The property test skips the error banner.
    for (int i = 0; i < m_bodyLayout->count(); ++i)
        if (QWidget* w = m_bodyLayout->itemAt(i)->widget(); w && !w->property("requestId").toString().isEmpty()) blocks << w;
    QWidget* target = nullptr;
    for (QWidget* block : blocks)
        if (block->property("requestId").toString() == after.id)
            for (auto* b : block->findChildren<PlazaButton*>())
                if (usable(b)) target = b;  // still listed (it failed): its own Resume button
    // With a, b and c listed, resuming b (index 1) leads to c, and resuming c (index 2) is capped
    // at 1 and leads to b. A request still listed whose button is greyed, as when its answer was
    // lost, also comes here and normally gets the focus in its own first field.
    if (!target && !blocks.isEmpty()) {
        // Resumed: the request that took its place, else the last one.
        QWidget* next = blocks.value(std::min<int>(after.index, int(blocks.size()) - 1));
        for (auto* field : next->findChildren<QPlainTextEdit*>())
            if (usable(field)) {
                target = field;
                break;
            }
    }
    // Reached when the list is empty or the body is collapsed, since hidden fields and buttons are
    // not usable.
    if (!target && usable(m_toggle)) target = m_toggle;
    if (target && target != focused) target->setFocus(Qt::OtherFocusReason);
}

void NativeOwnerBlockedWork::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PlazaTokens::warningSoft.opacity(0.5).current());
    p.fillRect(QRect(0, height() - 1, width(), 1), PlazaTokens::border.current());
}
