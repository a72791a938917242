#include "company/company_home.h"

#include "api/plaza_api.h"
#include "company/company_settings_view.h"
#include "company/company_widgets.h"
#include "company/hr_page.h"
#include "company/sop_browser.h"
#include "company/thought_board.h"
#include "design/components.h"
#include "design/pane_parts.h"
#include "money/money_views.h"
#include "screenkit/screen_request.h"
#include "screenkit/shell_tables.h"

#include <QDialog>

#include <QHBoxLayout>

NativeCompanyHome::NativeCompanyHome(PlazaAPI& api, NativeAuth* auth, std::function<void()> signedOut,
                                     PlazaScreenEnvironment* environment, PlazaClock* clock, QWidget* parent)
    : QWidget(parent), m_api(api), m_auth(auth), m_signedOut(std::move(signedOut)), m_clock(clock), m_environment(environment) {
    auto* background = new QVBoxLayout(this);
    background->setContentsMargins(0, 0, 0, 0);
    auto* canvas = new PlazaTokenBackground(PlazaTokens::background);
    background->addWidget(canvas);
    auto* column = new QVBoxLayout(canvas);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 24, 24, 0);
    header->setSpacing(12);
    m_title = new MoneyHomeTitle(QString(), QString());
    header->addWidget(m_title, 1, Qt::AlignTop);
    auto* settings = new PlazaButton(QStringLiteral("Company settings"),
                                     PlazaButtonStyle{PlazaButtonStyle::Variant::secondary, PlazaButtonStyle::Size::small});
    connect(settings, &QPushButton::clicked, this, &NativeCompanyHome::openSettings);
    m_settingsButton = settings;
    header->addWidget(settings, 0, Qt::AlignTop);
    column->addLayout(header);
    m_host = new QVBoxLayout;
    m_host->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_host, 1);

    if (m_environment)
        connect(m_environment, &PlazaScreenEnvironment::sectionChanged, this,
                [this] { showPage(pageFor(m_environment->section()), false); });
    // A change of user rebuilds the board and the HR page for the new id; a lost session closes
    // the sheet first.
    connect(&m_api, &PlazaAPI::sessionChanged, this, [this] {
        if (!m_api.session() && m_sheet) m_sheet->reject();
        if (userID() != m_shownUser && m_page != QLatin1String("SOPs")) showPage(m_page, true);
    });
    showPage(pageFor(m_environment ? m_environment->section() : std::nullopt), true);
}

QString NativeCompanyHome::pageFor(const std::optional<QString>& section) {
    if (section && (*section == QLatin1String("Thought board") || *section == QLatin1String("HR"))) return *section;
    return QStringLiteral("SOPs");
}

QString NativeCompanyHome::userID() const {
    return m_api.session() ? m_api.session()->id : QStringLiteral("signed-out");
}

void NativeCompanyHome::showPage(const QString& page, bool force) {
    if (page == m_page && !force) return;
    m_page = page;
    m_shownUser = userID();
    m_title->setTitle(page);
    m_title->setSubtitle(PlazaShell::pageSubtitles().value(page));
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    if (page == QLatin1String("Thought board")) {
        m_content = new PlazaThoughtBoard(m_shownUser, m_clock);
    } else if (page == QLatin1String("HR")) {
        m_content = new PlazaHRPage(m_api, m_shownUser, m_signedOut, m_clock);
    } else {
        auto* browser = new PlazaSOPBrowser(PlazaSOPBrowser::Variant::home, PlazaSOPCatalog::catalog());
        const QList<PlazaSOP>& sops = PlazaSOPCatalog::catalog();
        browser->setSelectedID(sops.isEmpty() ? std::nullopt : std::optional<QString>(sops.first().id));
        connect(browser, &PlazaSOPBrowser::searchEdited, browser, &PlazaSOPBrowser::setSearch);
        connect(browser, &PlazaSOPBrowser::selectionEdited, browser, [browser](const QString& id) { browser->setSelectedID(id); });
        m_content = browser;
    }
    m_host->addWidget(m_content, 1);
    // The page's controls follow the header's button in the Tab chain; on the thought board the
    // keyboard starts in "Jot down an idea" and reaches "Company settings" after the cards.
    QWidget* last = plaza::ui::chainAfter(m_settingsButton, m_content);
    if (page == QLatin1String("Thought board") && last != m_settingsButton) {
        // (Moved behind the first control, then behind the last: Qt leaves a chain alone that
        // already reads so when it wraps around the window.)
        QWidget* first = m_settingsButton->nextInFocusChain();
        while (first != last && !(first->focusPolicy() & Qt::TabFocus)) first = first->nextInFocusChain();
        QWidget::setTabOrder(first, m_settingsButton);
        if (first != last) QWidget::setTabOrder(last, m_settingsButton);
    }
}

void NativeCompanyHome::openSettings() {
    if (m_sheet) {
        m_sheet->raise();
        return;
    }
    auto* sheet = new QDialog(window());
    m_sheet = sheet;
    sheet->setWindowTitle(QStringLiteral("Company settings"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setMinimumSize(900, 600);
    sheet->resize(1000, 700);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new PlazaTokenBackground(PlazaTokens::card, true);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    auto* title = new PlazaLabel(QStringLiteral("Company settings"), PlazaTokens::Typeface::bodyStrong());
    title->setHeading(true);
    row->addWidget(title);
    row->addStretch();
    auto* done = new PlazaButton(QStringLiteral("Done"), PlazaButtonStyle{PlazaButtonStyle::Variant::secondary, PlazaButtonStyle::Size::small});
    connect(done, &QPushButton::clicked, sheet, &QDialog::reject);
    row->addWidget(done);
    column->addWidget(bar);
    QPointer<QDialog> guard(sheet);
    std::function<void()> signedOut = m_signedOut;
    column->addWidget(new NativeCompanySettingsView(m_api, m_auth,
                                                    [guard, signedOut] {
                                                        if (guard) guard->reject();
                                                        if (signedOut) signedOut();
                                                    }),
                      1);
    sheet->open();
}
