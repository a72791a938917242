#include "app/record_sheet.h"
#include "design/dialogs.h"

#include "api/errors.h"
#include "screenkit/placeholder_screen.h"
#include "design/shell_paint.h"
#include "design/buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace PlazaShellPaint;

NativeRecordSheet::NativeRecordSheet(PlazaRecordSheetModel::MetaFetch fetchMeta, PlazaOpenRecord record,
                                     PlazaNavigation& navigation, std::function<void()> signedOut, QWidget* parent)
    : NativeRecordSheet(std::move(fetchMeta), std::move(record), navigation, std::move(signedOut), nullptr, {}, parent) {}

NativeRecordSheet::NativeRecordSheet(PlazaRecordSheetModel::MetaFetch fetchMeta, PlazaOpenRecord record,
                                     PlazaNavigation& navigation, std::function<void()> signedOut, PlazaAPI* api,
                                     Pages pages, QWidget* parent)
    : QDialog(parent), m_navigation(navigation), m_api(api), m_pages(std::move(pages)) {
    setObjectName(QStringLiteral("NativeRecordSheet"));
    setWindowTitle(record.name);
    setAccessibleName(record.name);
    setWindowModality(Qt::WindowModal);
    // As large as the window allows, up to 1140 x 800, and never over its menu bar or past its
    // edges while the window has room for its smallest size (the profile needs 1040 x 700).
    setMinimumSize(1040, 700);
    resize(1140, 800);
    plaza::ui::fitSheetToWindow(this);
    m_model = new PlazaRecordSheetModel(navigation, std::move(record), std::move(signedOut), std::move(fetchMeta), this);
    connect(m_model, &PlazaRecordSheetModel::recordChanged, this, &NativeRecordSheet::recordChanged);
    connect(m_model, &PlazaRecordSheetModel::fullChanged, this, &NativeRecordSheet::showState);
    // A meta that arrives after the full record was built goes to that page through the sheet
    // model (the page listens for it); the page is not built again, so nothing typed is lost.
    // Another record or none: this sheet is done without touching the open record (the
    // workspace opens the sheet of a new record in its place).
    const QString id = m_model->record().id;
    connect(&navigation, &PlazaNavigation::openRecordChanged, this, [this, id] {
        const auto& open = m_navigation.openRecord();
        if (m_closing) return;
        if (!open || open->id != id) {
            m_closing = true;
            reject();
        }
    });
    fillBackground(this, PlazaTokens::background);
    build();
    showState();
}

void NativeRecordSheet::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    // Profile.
    m_profilePage = buildPage(m_pages.profile);
    if (!m_profilePage) {
        auto* page = new QWidget;
        auto* col = new QVBoxLayout(page);
        col->setContentsMargins(24, 20, 24, 20);
        col->addWidget(label(QStringLiteral("Customer profile"), PlazaTokens::mutedForeground, PlazaShellPaint::typeface(12, QFont::DemiBold), page));
        col->addWidget(label(m_model->record().name, PlazaTokens::foreground, PlazaTokens::Typeface::dialogTitle(), page));
        auto* open = new PlazaButton(QStringLiteral("Open full CRM record"),
                                     PlazaButtonStyle{PlazaButtonStyle::Variant::secondary, PlazaButtonStyle::Size::small},
                                     page);
        open->setObjectName(QStringLiteral("openFullRecord"));
        connect(open, &QPushButton::clicked, this, [this] { m_model->openFullRecord(m_model->client()); });
        col->addWidget(open, 0, Qt::AlignLeft);
        col->addStretch(1);
        m_profilePage = page;
    }
    m_stack->addWidget(m_profilePage);

    // Full record: bar, then the client record.
    m_fullPage = new QWidget;
    auto* col = new QVBoxLayout(m_fullPage);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* bar = new QWidget(m_fullPage);
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 0, 24, 0);
    auto* back = new PlazaButton(QStringLiteral("Profile"), QStringLiteral("chevron.left"),
                                 PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::small}, bar);
    back->setObjectName(QStringLiteral("backToProfile"));
    connect(back, &QPushButton::clicked, this, [this] { m_model->backToProfile(); });
    m_fullName = label(QString(), PlazaTokens::foreground, PlazaTokens::Typeface::dialogTitle(), bar);
    auto* close = new PlazaButton(QStringLiteral("Close"),
                                  PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small}, bar);
    close->setObjectName(QStringLiteral("closeSheet"));
    connect(close, &QPushButton::clicked, this, [this] { m_model->close(); });
    row->addWidget(back);
    row->addWidget(m_fullName);
    row->addStretch(1);
    row->addWidget(close);
    col->addWidget(bar);
    auto* line = new QWidget(m_fullPage);
    line->setFixedHeight(1);
    fillBackground(line, PlazaTokens::border);
    col->addWidget(line);
    m_stack->addWidget(m_fullPage);
}

void NativeRecordSheet::showState() {
    const auto& full = m_model->full();
    if (!full) {
        m_stack->setCurrentWidget(m_profilePage);
        // Back on the profile: the full record is read afresh when it is opened again.
        if (m_fullBody) {
            m_fullPage->layout()->removeWidget(m_fullBody);
            m_fullBody->deleteLater();
            m_fullBody = nullptr;
        }
        m_fullClientID.clear();
        return;
    }
    m_fullName->setText(full->name);
    if (m_fullBody && m_fullClientID == full->clientID()) {
        m_stack->setCurrentWidget(m_fullPage);
        return;
    }
    auto* col = static_cast<QVBoxLayout*>(m_fullPage->layout());
    if (m_fullBody) {
        col->removeWidget(m_fullBody);
        m_fullBody->deleteLater();
    }
    m_fullClientID = full->clientID();
    m_fullBody = buildPage(m_pages.clientRecord);
    if (!m_fullBody) m_fullBody = new PlazaPlaceholderScreen(full->name);
    col->addWidget(m_fullBody, 1);
    m_stack->setCurrentWidget(m_fullPage);
}

QWidget* NativeRecordSheet::buildPage(const PlazaRecordPageBuilder& builder) {
    if (!builder || !m_api) return nullptr;
    return builder(
        PlazaRecordPageRequest{*m_api, m_navigation, m_model->signedOut(), *m_model, m_pages.files, m_pages.clipboard});
}

void NativeRecordSheet::done(int result) {
    // Escape, the window's close button or another record: the open record goes away with
    // the sheet.
    if (!m_closing) {
        m_closing = true;
        m_model->close();
    }
    QDialog::done(result);
}
