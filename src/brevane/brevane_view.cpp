/*
 * Lays out a note band above a stack that holds the loading indicator and at most one current web
 * view, and keeps both in step with the model. The model's noteChanged and urlChanged signals run
 * showNote() and showPage(), which read the present value back from the model. The first show
 * event calls open() on the model and the button calls tryAgain().
 */
#include "brevane/brevane_view.h"

#include "brevane/brevane_model.h"
#include "brevane/brevane_page.h"

#include "design/banners.h"
#include "design/buttons.h"
#include "design/theme.h"
#include "design/tokens.h"
#include "design/widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

// The note band: the desktop's yellow at 15 % opacity, in light and dark.
constexpr PlazaColor kNoteFill = PlazaColor::dynamic(0xFFCC00, 0xFFD60A, std::nullopt, 0.15, 0.15);

class BrevaneNoteRow : public QWidget {
public:
    explicit BrevaneNoteRow(QWidget* parent) : QWidget(parent) {
        // The fill colour is looked up at paint time, so a theme change needs only a repaint.
        connect(&PlazaTheme::instance(), &PlazaTheme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kNoteFill.current()); }
};

}  // namespace

NativeBrevaneWebView::NativeBrevaneWebView(BrevaneWorkspaceModel* model, PlazaUrlOpener& urls,
                                           QList<QSslCertificate> trustedCAs, QWidget* parent)
    : QWidget(parent), m_model(model), m_urls(urls), m_trustedCAs(std::move(trustedCAs)) {
    // Ownership passes here: the model is destroyed with the screen's other children.
    m_model->setParent(this);
    setWindowTitle(QStringLiteral("Brevane"));
    setAccessibleName(QStringLiteral("Brevane"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The note row: info symbol, the note, "Try again", on a pale yellow band.
    m_noteRow = new BrevaneNoteRow(this);
    auto* row = new QHBoxLayout(m_noteRow);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    auto* icon = new PlazaSymbolView(QStringLiteral("info.circle"), 16, PlazaTokens::foreground, m_noteRow);
    m_noteLabel = new PlazaLabel({}, PlazaTokens::Typeface::system(13), PlazaTokens::foreground, m_noteRow);
    m_noteLabel->setWordWrap(true);
    m_noteLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_noteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* again = new PlazaButton(QStringLiteral("Try again"),
                                  PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small},
                                  m_noteRow);
    again->setAccessibleName(QStringLiteral("Try again"));
    row->addWidget(icon);
    row->addWidget(m_noteLabel, 1);
    row->addWidget(again);
    column->addWidget(m_noteRow);
    connect(again, &QPushButton::clicked, m_model, &BrevaneWorkspaceModel::tryAgain);

    // "Opening Brevane…" while a code is fetched.
    m_stack = new QStackedWidget(this);
    m_opening = new PlazaLoadingState(QStringLiteral("Opening Brevane…"), m_stack);
    m_opening->setAccessibleName(QStringLiteral("Opening Brevane…"));
    m_stack->addWidget(m_opening);
    column->addWidget(m_stack, 1);

    connect(m_model, &BrevaneWorkspaceModel::noteChanged, this, &NativeBrevaneWebView::showNote);
    connect(m_model, &BrevaneWorkspaceModel::urlChanged, this, &NativeBrevaneWebView::showPage);
    // The connections catch only later signals, so the model's present state is applied once by
    // hand, after the widgets both functions use exist.
    showNote();
    showPage();
}

// Each page is a child of its web view and goes with it.
NativeBrevaneWebView::~NativeBrevaneWebView() = default;

void NativeBrevaneWebView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_started) {
        // Set before open(), so hiding and showing the screen again does not start a second
        // opening.
        m_started = true;
        m_model->open();
    }
}

void NativeBrevaneWebView::showNote() {
    const QString& note = m_model->note();
    m_noteLabel->setText(note);
    m_noteLabel->setAccessibleName(note);
    // An empty note hides the whole band, "Try again" included.
    m_noteRow->setVisible(!note.isEmpty());
}

void NativeBrevaneWebView::showPage() {
    // Each new address gets a new web view; the old one goes with its page.
    if (m_web) {
        QWebEngineView* old = m_web;
        // Cleared at once because the deletion below is deferred: until then the QPointer would
        // still give the old view, and webView() must be null while the indicator shows.
        m_web = nullptr;
        m_stack->removeWidget(old);
        // removeWidget() does not delete the view. Deletion waits for the event loop, so any code
        // of the old view still on the call stack can finish.
        old->deleteLater();
    }
    const QUrl url = m_model->url();
    if (url.isEmpty()) {
        m_stack->setCurrentWidget(m_opening);
        return;
    }
    auto* view = new QWebEngineView(m_stack);
    view->setAccessibleName(QStringLiteral("Brevane"));
    auto* page = new BrevaneWebPage(BrevaneWebPage::sharedProfile(), m_model->addresses().host, m_urls, m_trustedCAs,
                                    view);
    view->setPage(page);
    m_stack->addWidget(view);
    m_stack->setCurrentWidget(view);
    m_web = view;
    page->load(url);
    // Emitted last, so a receiver finds webView() already returning this view, with its page set
    // and the load requested.
    emit webViewCreated(view);
}
