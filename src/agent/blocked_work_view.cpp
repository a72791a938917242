#include "agent/blocked_work_view.h"

#include "agent/blocked_work.h"
#include "design/components.h"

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
    f->setFont(PlazaTokens::Typeface::body());
    const int line = QFontMetrics(f->font()).lineSpacing();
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
    setVisible(m_model.visible());
    if (!m_model.visible()) return;
    m_toggle->setText(m_model.title());
    m_toggle->setAccessibleName(m_model.title());
    m_toggle->setIcon(PlazaIcons::icon(m_model.expanded() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                       PlazaTokens::foreground));
    {
        const QSignalBlocker block(m_toggle);
        m_toggle->setChecked(m_model.expanded());
    }
    m_body->setVisible(m_model.expanded());

    // The fields are rebuilt only when the list or the error changes, so typing keeps focus.
    QString shape = m_model.error() + QLatin1Char('\n') + m_model.resuming();
    for (const auto& r : m_model.blocked()) shape += QLatin1Char('\n') + r.id;
    if (shape == m_shape) {
        for (auto* button : m_body->findChildren<PlazaButton*>())
            button->setEnabled(m_model.resumable(button->property("requestId").toString()));
        return;
    }
    m_shape = shape;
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
        auto* decision = reviewField(QStringLiteral("Your decision"), m_model.decision(id), block);
        auto* check = reviewField(QStringLiteral("What prior actions did you check?"), m_model.check(id), block);
        auto bind = [this, id](QPlainTextEdit* field, bool isDecision) {
            connect(field, &QPlainTextEdit::textChanged, this, [this, field, id, isDecision] {
                const QString text = field->toPlainText();
                if (isDecision) m_model.setDecision(id, text);
                else m_model.setCheck(id, text);
                const QString kept = isDecision ? m_model.decision(id) : m_model.check(id);
                if (kept != text) {  // over the limit: show what is kept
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
        connect(resume, &QPushButton::clicked, this, [this, id] { m_model.resume(id); });
        col->addWidget(resume, 0, Qt::AlignLeft);
        m_bodyLayout->addWidget(block);
    }
}

void NativeOwnerBlockedWork::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PlazaTokens::warningSoft.opacity(0.5).current());
    p.fillRect(QRect(0, height() - 1, width(), 1), PlazaTokens::border.current());
}
