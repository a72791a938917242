/*
 * Lays out the proposal sheet once in a QDialog and keeps it in step with a
 * PlazaProposalBuilderModel that the dialog owns. The constructor builds the fixed widgets,
 * connects the inputs so that they write the model, and defines one update closure that runs on
 * the model's changed signal. That closure clears and refills the banner, result, website and
 * service areas, and sets the state of the widgets that stay. Showing the dialog for the first
 * time starts the model's appear(), so the catalog area stands in its loading or error state until
 * a catalog is there. Creating goes through confirmCreate(), which asks first, and closing goes
 * through reject(), which does nothing while a create runs.
 */
#include "clients/proposals/proposal_builder_view.h"

#include "clients/client_record_model.h"
#include "clients/client_rules.h"
#include "clients/client_widgets.h"
#include "design/components.h"
#include "design/dialogs.h"
#include "design/plain_text.h"
#include "design/shell_paint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using plaza::clients::caption;
using plaza::clients::text;

namespace {

// Amounts here use the client record's own formatting, so the estimate and the confirmation
// question write the same monthly figure the same way.
QString usd(double v) { return PlazaClientRecord::dollars(v); }

// The placeholder doubles as the accessible name, because placeholder text disappears once
// something is typed and these inputs have no separate label widget. The parent owns the returned
// field.
QLineEdit* field(const QString& placeholder, const QString& value, QWidget* parent) {
    auto* f = new QLineEdit(value, parent);
    f->setPlaceholderText(placeholder);
    f->setAccessibleName(placeholder);
    plaza::clients::styleField(f);
    return f;
}

}  // namespace

// The order matters. The model is made first, because the fields take their starting text from it.
// The inputs are connected after they hold that text, so filling them does not write back to the
// model. The update closure comes last, since it uses nearly all the widgets built above it.
// onCancel is copied into m_onCancel here, before the same parameter is moved into the model's
// callbacks below.
NativeProposalBuilderView::NativeProposalBuilderView(PlazaAPI& api, std::optional<PlazaProposalPrefill> prefill,
                                                     std::function<void(const QString&)> onCreated,
                                                     std::function<void()> onCancel, std::function<void()> signedOut,
                                                     QWidget* parent)
    : QDialog(parent), m_onCancel(onCancel) {
    setObjectName(QStringLiteral("NativeProposalBuilderView"));
    setWindowTitle(QStringLiteral("Build a proposal"));
    setAccessibleName(QStringLiteral("Build a proposal"));
    resize(700, 760);
    // The dialog is the model's QObject parent, so the model goes when the dialog does. Work that
    // can finish later than that has to guard its pointer, as confirmCreate() does.
    m_model = new PlazaProposalBuilderModel(api, std::move(prefill),
                                            {std::move(onCreated), std::move(onCancel), std::move(signedOut)}, this);
    PlazaShellPaint::fillBackground(this, PlazaTokens::background);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    PlazaProposalBuilderModel* m = m_model;

    // Header bar.
    auto* header = new QWidget(this);
    PlazaShellPaint::fillBackground(header, PlazaTokens::card);
    auto* hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(24, 17, 24, 17);
    hrow->setSpacing(14);
    auto* tile = new PlazaSymbolView(QStringLiteral("doc.badge.plus"), 20, PlazaTokens::primary, header);
    plaza::ui::setAccessibleHidden(tile);
    hrow->addWidget(tile);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto* title = text(QStringLiteral("Build a proposal"), PlazaTokens::Typeface::dialogTitle(), PlazaTokens::foreground, header);
    title->setHeading(true);
    titles->addWidget(title);
    titles->addWidget(text(QStringLiteral("Draft only. Review the agreement before creating a signing link."), caption(),
                           PlazaTokens::mutedForeground, header));
    hrow->addLayout(titles, 1);
    auto* close = new PlazaButton(QStringLiteral("Close"),
                                  PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small}, header);
    close->setObjectName(QStringLiteral("proposalClose"));
    // Push buttons in a QDialog are autoDefault unless told otherwise, and Return in a line edit
    // would then click one of them. Return in the search field is meant to run the search and must
    // not also close the sheet, so each button made here turns this off.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &NativeProposalBuilderView::reject);
    hrow->addWidget(close);
    col->addWidget(header);

    // The banners have a host above the scroll area, so an error stays in view however far down
    // the cards are scrolled. The footer sits outside the scroll area for the same reason.
    auto* bannerHost = new QWidget(this);
    m_banners = new QVBoxLayout(bannerHost);
    m_banners->setContentsMargins(0, 0, 0, 0);
    col->addWidget(bannerHost);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    plaza::ui::styleScrollBars(scroll);
    auto* content = new QWidget(scroll);
    PlazaShellPaint::fillBackground(content, PlazaTokens::background);
    auto* cards = new QVBoxLayout(content);
    cards->setContentsMargins(24, 24, 24, 24);
    cards->setSpacing(24);
    scroll->setWidget(content);
    col->addWidget(scroll, 1);

    // 1 · Prospect and signer.
    QVBoxLayout* c1 = nullptr;
    // card() hands back the card's inner layout through its last argument; rows are added to that
    // layout, while the card itself goes into the scrolled column.
    auto* card1 = plaza::clients::card(content, 10, &c1);
    c1->addWidget(new PlazaSectionHeader(QStringLiteral("1 · Prospect and signer"), QString(), card1));
    auto* searchRow = new QHBoxLayout;
    auto* query = field(QStringLiteral("Find a CRM record"), QString(), card1);
    query->setObjectName(QStringLiteral("proposalQuery"));
    // The sheet opens with the keyboard on its first field, not on "Close".
    query->setFocus(Qt::OtherFocusReason);
    auto* search = new PlazaButton(QStringLiteral("Search"),
                                   PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small}, card1);
    search->setObjectName(QStringLiteral("proposalSearch"));
    search->setAutoDefault(false);
    searchRow->addWidget(query, 1);
    searchRow->addWidget(search);
    c1->addLayout(searchRow);
    // The hits live in a widget of their own because update clears this whole column on each
    // change. The query field must stay outside it, or typing would destroy the field being typed
    // in.
    auto* results = new QWidget(card1);
    auto* resultsCol = new QVBoxLayout(results);
    resultsCol->setContentsMargins(0, 0, 0, 0);
    c1->addWidget(results);
    auto* signer = field(QStringLiteral("Signer name"), m->recipientName, card1);
    auto* company = field(QStringLiteral("Company"), m->recipientCompany, card1);
    company->setObjectName(QStringLiteral("proposalCompany"));
    auto* email = field(QStringLiteral("Signer email"), m->recipientEmail, card1);
    auto* phone = field(QStringLiteral("Phone (optional, +15551234567)"), m->recipientPhone, card1);
    for (QLineEdit* f : {signer, company, email, phone}) c1->addWidget(f);
    cards->addWidget(card1);

    // 2 · Evidence.
    QVBoxLayout* c2 = nullptr;
    auto* card2 = plaza::clients::card(content, 10, &c2);
    c2->addWidget(new PlazaSectionHeader(QStringLiteral("2 · Evidence"), QString(), card2));
    auto* siteRow = new QHBoxLayout;
    auto* website = field(QStringLiteral("Prospect website"), m->website(), card2);
    auto* check = new PlazaButton(QStringLiteral("Check website"),
                                  PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small}, card2);
    check->setAutoDefault(false);
    siteRow->addWidget(website, 1);
    siteRow->addWidget(check);
    c2->addLayout(siteRow);
    auto* checkHost = new QWidget(card2);
    auto* checkCol = new QVBoxLayout(checkHost);
    checkCol->setContentsMargins(0, 0, 0, 0);
    c2->addWidget(checkHost);
    c2->addWidget(text(QStringLiteral("Market Scan findings or pitch"), PlazaTokens::Typeface::system(12, QFont::Medium),
                       PlazaTokens::foreground, card2));
    auto* scan = new QPlainTextEdit(card2);
    scan->setAccessibleName(QStringLiteral("Market Scan findings or pitch"));
    // Tab moves on to the next control instead of putting a tab character into the pitch, so the
    // form can be walked through by keyboard.
    scan->setTabChangesFocus(true);
    scan->setFixedHeight(110);
    plaza::clients::styleField(scan);
    c2->addWidget(scan);
    c2->addWidget(text(QStringLiteral("Paste the verified pitch from Market Scan. The server extracts its findings for this draft."),
                       caption(), PlazaTokens::mutedForeground, card2));
    cards->addWidget(card2);

    // 3 · Services and billing.
    QVBoxLayout* c3 = nullptr;
    auto* card3 = plaza::clients::card(content, 10, &c3);
    c3->addWidget(new PlazaSectionHeader(QStringLiteral("3 · Services and billing"), QString(), card3));
    auto* servicesHost = new QWidget(card3);
    auto* servicesCol = new QVBoxLayout(servicesHost);
    servicesCol->setContentsMargins(0, 0, 0, 0);
    servicesCol->setSpacing(8);
    c3->addWidget(servicesHost);
    auto* budget = field(QStringLiteral("Monthly Google Ads budget in USD (paid to Google)"), QString(), card3);
    budget->setObjectName(QStringLiteral("proposalBudget"));
    // Starts empty here; the first update() at the end of the constructor copies in the model's
    // start date if there is one.
    auto* start = field(QStringLiteral("Billing start (YYYY-MM-DD)"), QString(), card3);
    start->setObjectName(QStringLiteral("proposalStart"));
    auto* estimate = text(QString(), plaza::clients::headline(), PlazaTokens::foreground, card3);
    estimate->setObjectName(QStringLiteral("proposalEstimate"));
    auto* terms = text(QStringLiteral("The server sets final pricing and terms; verify the draft before sharing."), caption(),
                       PlazaTokens::mutedForeground, card3);
    for (QWidget* w : std::initializer_list<QWidget*>{budget, start, estimate, terms}) c3->addWidget(w);
    cards->addWidget(card3);
    cards->addStretch(1);

    // Footer.
    m_footer = new QWidget(this);
    PlazaShellPaint::fillBackground(m_footer, PlazaTokens::card);
    auto* frow = new QHBoxLayout(m_footer);
    frow->setContentsMargins(24, 14, 24, 14);
    frow->addWidget(text(QStringLiteral("Creating a draft may move this CRM record to Proposal Sent."), caption(),
                         PlazaTokens::mutedForeground, m_footer), 1);
    auto* review = new PlazaButton(QStringLiteral("Review draft creation"),
                                   PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::standard},
                                   m_footer);
    review->setObjectName(QStringLiteral("proposalReview"));
    review->setAutoDefault(false);
    connect(review, &QPushButton::clicked, this, &NativeProposalBuilderView::confirmCreate);
    frow->addWidget(review);
    col->addWidget(m_footer);

    // Inputs write the model; the model's change redraws the dynamic parts.
    connect(query, &QLineEdit::textChanged, this, [m](const QString& t) {
        m->clientQuery = t;
        emit m->changed();
    });
    // Return and the button share one closure. Return still reaches it while the button is
    // disabled, so the button's enabled state alone does not guard searchClients().
    auto runSearch = [m] { PlazaClientRecordModel::start(m->searchClients()); };
    connect(query, &QLineEdit::returnPressed, this, runSearch);
    connect(search, &QPushButton::clicked, this, runSearch);
    connect(signer, &QLineEdit::textChanged, this, [m](const QString& t) { m->recipientName = t; emit m->changed(); });
    connect(company, &QLineEdit::textChanged, this, [m](const QString& t) { m->recipientCompany = t; emit m->changed(); });
    connect(email, &QLineEdit::textChanged, this, [m](const QString& t) { m->recipientEmail = t; emit m->changed(); });
    connect(phone, &QLineEdit::textChanged, this, [m](const QString& t) { m->recipientPhone = t; emit m->changed(); });
    // The website goes through a setter, unlike the text fields around it: a new address also
    // drops the last check, whose facts belonged to the old one.
    connect(website, &QLineEdit::textChanged, m, &PlazaProposalBuilderModel::setWebsite);
    connect(check, &QPushButton::clicked, this, [m] { PlazaClientRecordModel::start(m->checkWebsite()); });
    connect(scan, &QPlainTextEdit::textChanged, this, [m, scan] { m->scanText = scan->toPlainText(); emit m->changed(); });
    connect(budget, &QLineEdit::textChanged, this, [m](const QString& t) { m->adBudget = t; emit m->changed(); });
    connect(start, &QLineEdit::textChanged, this, [m](const QString& t) { m->startDate = t; emit m->changed(); });

    // The check boxes must be remembered from one update to the next, but the closure is copied
    // when it is connected. A list on the heap gives both copies, the connected one and the one
    // called directly below, the same boxes. It is freed when the dialog is destroyed.
    auto* boxes = new QList<QPair<QCheckBox*, PlazaProposalService>>;
    connect(this, &QObject::destroyed, [boxes] { delete boxes; });
    // The widget pointers are captured by value, since the constructor's locals are gone when
    // later changes arrive. The closure may run on every keystroke, so it must not rebuild an
    // input the user is typing in; it only refills the cleared areas and adjusts the lasting
    // widgets.
    auto update = [=, this]() mutable {
        // Banners.
        plaza::clients::clear(m_banners);
        // An error and a held create are separate conditions, so both banners can stand at once.
        // The held one depends on the chosen client and can come and go as the choice changes.
        if (!m->error().isEmpty()) m_banners->addWidget(new PlazaErrorBanner(m->error(), {}, this));
        if (m->uncertain())
            m_banners->addWidget(new PlazaErrorBanner(PlazaProposalBuilderModel::heldNotice(), {}, this));
        // Search results and the chosen record.
        search->setText(m->searching() ? QStringLiteral("Searching…") : QStringLiteral("Search"));
        // A query of spaces alone counts as empty, and a running search disables the button until
        // it ends.
        search->setEnabled(!m->searching() && !PlazaCRMEdit::trimSpaces(m->clientQuery).isEmpty());
        plaza::clients::clear(resultsCol);
        // All three conditions are needed: without searched() the line would show before any
        // search, and without the searching() test it would show while an answer is still awaited.
        if (m->searched() && m->clients().isEmpty() && !m->searching())
            resultsCol->addWidget(text(QStringLiteral("No CRM records match “%1”.").arg(m->clientQuery), caption(),
                                       PlazaTokens::mutedForeground, results));
        if (!m->clients().isEmpty()) {
            auto* box = new QComboBox(results);
            box->setAccessibleName(QStringLiteral("CRM record"));
            box->addItem(QStringLiteral("Choose a record"), QString());
            for (const auto& hit : m->clients()) box->addItem(hit.name + QStringLiteral(" · ") + hit.board, hit.id);
            // findData() gives -1 when the chosen client is not among the hits, and max() turns
            // that into row 0, the "Choose a record" entry. With hits b and c and a chosen client
            // a, the box shows row 0; with c chosen it shows row 2.
            box->setCurrentIndex(std::max(0, box->findData(m->clientID)));
            plaza::clients::styleField(box);
            // activated comes only from a user's choice, not from setCurrentIndex(), so rebuilding
            // the box during a redraw does not choose the client again.
            QObject::connect(box, &QComboBox::activated, m, [m, box, company] {
                const QString before = m->recipientCompany;
                m->chooseClient(box->currentData().toString());
                // chooseClient() may fill an empty company in the model. The company field is a
                // lasting widget that update does not refresh, so the new text is pushed into it
                // here, and only when it changed, which leaves the cursor alone otherwise.
                if (before != m->recipientCompany) company->setText(m->recipientCompany);
            });
            resultsCol->addWidget(box);
        }
        // Drawn from clientID and not from the hits, so a record chosen earlier stays visible
        // after a new search that does not contain it.
        if (!m->clientID.isEmpty()) {
            auto* chosen = new QHBoxLayout;
            chosen->addWidget(new PlazaSymbolView(QStringLiteral("checkmark.circle.fill"), 12, PlazaTokens::success, results));
            chosen->addWidget(text(QStringLiteral("CRM record: ") + m->chosenClientName(), caption(), PlazaTokens::foreground,
                                   results), 1);
            resultsCol->addLayout(chosen);
        }
        // Website check.
        check->setText(m->checking() ? QStringLiteral("Checking…") : QStringLiteral("Check website"));
        check->setEnabled(!m->checking() && !PlazaCRMEdit::trimSpaces(m->website()).isEmpty());
        plaza::clients::clear(checkCol);
        // A status of 0 stands for no answer. Status 200 with https set reads "HTTP 200 · HTTPS";
        // status 0 without it reads "No response · No HTTPS".
        if (const auto& sc = m->siteCheck()) {
            checkCol->addWidget(text((sc->facts.status != 0 ? QStringLiteral("HTTP %1").arg(sc->facts.status)
                                                            : QStringLiteral("No response")) +
                                         QStringLiteral(" · ") +
                                         (sc->facts.https ? QStringLiteral("HTTPS") : QStringLiteral("No HTTPS")),
                                     PlazaTokens::Typeface::system(12, QFont::Medium), PlazaTokens::foreground, checkHost));
            if (sc->issues.isEmpty())
                checkCol->addWidget(text(QStringLiteral("No basic website problems found"), caption(), PlazaTokens::success, checkHost));
            for (const QString& issue : sc->issues) checkCol->addWidget(text(issue, caption(), PlazaTokens::warning, checkHost));
        }
        // Services.
        if (m->catalog() && boxes->isEmpty()) {
            // The rows are built once, when the catalog is first there and no boxes exist yet;
            // this clear takes away the loading or error widget. Later updates skip the branch and
            // only set the check marks, so a box keeps its keyboard focus while services are
            // toggled.
            plaza::clients::clear(servicesCol);
            for (const auto& s : m->catalog()->services) {
                auto* r = new QHBoxLayout;
                auto* box = new QCheckBox(plaza::ui::literalText(s.name), servicesHost);
                box->setAccessibleName(s.name);
                plaza::clients::styleField(box);
                // The service is captured by value: s is a reference into the model's catalog, and
                // the closure lives as long as the box does.
                QObject::connect(box, &QCheckBox::toggled, m, [m, s](bool on) { m->toggle(s, on); });
                r->addWidget(box);
                r->addStretch(1);
                r->addWidget(text(PlazaProposalBuilderModel::priceText(s), caption(), PlazaTokens::mutedForeground, servicesHost));
                servicesCol->addLayout(r);
                // At most two scope entries are shown: A, B and C give "A · B", a single A gives
                // "A", and an empty scope gives an empty line.
                servicesCol->addWidget(text(QStringList(s.scope.mid(0, 2)).join(QStringLiteral(" · ")), caption(),
                                            PlazaTokens::mutedForeground, servicesHost));
                boxes->append({box, s});
            }
        } else if (!m->catalog()) {
            plaza::clients::clear(servicesCol);
            // Without a catalog the area shows either the error with a Retry that loads again, or
            // the loading state. Which one is decided by catalogError() alone, so the model must
            // empty that text for the loading state to come back.
            if (!m->catalogError().isEmpty()) {
                auto* empty = new PlazaEmptyState(QStringLiteral("The service catalog did not load"),
                                                  QStringLiteral("exclamationmark.triangle"), m->catalogError(),
                                                  QStringLiteral("Retry"),
                                                  [m] { PlazaClientRecordModel::start(m->loadCatalog()); }, servicesHost);
                empty->setMinimumHeight(220);
                servicesCol->addWidget(empty);
            } else {
                auto* loading = new PlazaLoadingState(QStringLiteral("Loading the current service catalog…"), servicesHost);
                loading->setMinimumHeight(160);
                servicesCol->addWidget(loading);
            }
        }
        for (auto& [box, s] : *boxes) {
            // setChecked() would otherwise emit toggled, which calls the model's toggle() as if
            // the user had clicked, in the middle of the redraw that is only copying the model's
            // selection.
            const QSignalBlocker block(box);
            box->setChecked(m->selected().contains(s.id));
        }
        // The ads budget belongs to the service whose id is "ppc". Hiding the field does not clear
        // it, so the typed amount is still there if the service is selected again.
        budget->setVisible(m->selected().contains(QStringLiteral("ppc")));
        start->setVisible(m->catalog().has_value());
        estimate->setVisible(m->catalog().has_value());
        terms->setVisible(m->catalog().has_value());
        // Brings in a start date set by the model, but not while the user is typing in the field.
        // setText() emits textChanged, which emits changed and runs this closure again; by then
        // the texts are equal, so the nesting ends after one extra pass.
        if (start->text() != m->startDate && !start->hasFocus()) start->setText(m->startDate);
        estimate->setText(QStringLiteral("Estimated monthly services: ") + usd(m->monthly()));
        review->setText(m->busy() ? QStringLiteral("Creating…") : QStringLiteral("Review draft creation"));
        review->setEnabled(m->canBuild());
        // Matches reject(), which ignores a request to close while a create is running.
        close->setEnabled(!m->busy());
    };
    // Connected and then called once directly, because the model may not emit changed before the
    // sheet is first drawn.
    connect(m, &PlazaProposalBuilderModel::changed, this, update);
    update();
}

// Qt sends a show event each time the window is shown again, for example after being hidden, so
// m_started keeps appear() to the first one. Building the view without showing it loads nothing.
void NativeProposalBuilderView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_started) return;
    m_started = true;
    PlazaClientRecordModel::start(m_model->appear());
}

// Close and Escape both end here. While a create runs the sheet has to stay, since the model that
// is waiting for the answer belongs to it. Otherwise the opener hears of the cancel first and then
// the dialog is rejected.
void NativeProposalBuilderView::reject() {
    if (m_model->busy()) return;
    if (m_onCancel) m_onCancel();
    QDialog::reject();
}

// canBuild() is tested again here and not left to the button's enabled state. The question quotes
// the monthly figure and the number of services as they are when it opens: with 3 services
// selected, %1 becomes the formatted estimate and %2 becomes 3. Nothing is sent until the user
// confirms.
void NativeProposalBuilderView::confirmCreate() {
    if (!m_model->canBuild()) return;
    const PlazaConfirmation question{
        QStringLiteral("Create this proposal draft?"),
        QStringLiteral("This creates a %1/month draft with %2 selected services and may move the CRM record to Proposal "
                       "Sent. It does not send, sign, or charge.")
            .arg(usd(m_model->monthly()))
            .arg(m_model->selected().size()),
        QStringLiteral("Create draft"), PlazaConfirmation::Kind::ordinary};
    // The answer comes later, when the sheet and its model may be gone. The QPointer is then null
    // and the confirmation does nothing, where a plain pointer would dangle.
    QPointer<PlazaProposalBuilderModel> m(m_model);
    PlazaDialog* dialog = PlazaDialog::confirm(this, question, [m] {
        if (m) PlazaClientRecordModel::start(m->create());
    });
    dialog->setObjectName(QStringLiteral("proposalConfirm"));
}
