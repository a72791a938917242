#include "app/record_sheet.h"

#include "api/errors.h"
#include "app/placeholder_screen.h"
#include "app/shell_paint.h"
#include "design/buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace PlazaShellPaint;

PlazaRecordSheetModel::PlazaRecordSheetModel(PlazaNavigation& navigation, PlazaOpenRecord record,
                                             std::function<void()> signedOut, MetaFetch fetchMeta, QObject* parent)
    : QObject(parent),
      m_navigation(navigation),
      m_record(std::move(record)),
      m_signedOut(std::move(signedOut)),
      m_fetchMeta(std::move(fetchMeta)) {
    // The opener hears of every change made in the sheet through the navigation state.
    connect(this, &PlazaRecordSheetModel::recordChanged, &navigation, &PlazaNavigation::notifyRecordChanged);
}

PlazaRecordClient PlazaRecordSheetModel::clientFor(const PlazaOpenRecord& record) {
    return PlazaRecordClient{record.id, record.name, true, record.id};
}

QList<PlazaRecordClient> PlazaRecordSheetModel::siblings() const {
    QList<PlazaRecordClient> out;
    for (const auto& s : m_record.siblings) out.push_back(clientFor(s));
    return out;
}

void PlazaRecordSheetModel::openFullRecord(const PlazaRecordClient& client) {
    m_full = client;
    emit fullChanged();
    loadMeta();  // catches everything itself
}

void PlazaRecordSheetModel::backToProfile() {
    ++m_metaGeneration;  // a meta request still running is dropped
    if (!m_full) return;
    m_full.reset();
    emit fullChanged();
}

void PlazaRecordSheetModel::close() {
    ++m_metaGeneration;
    m_navigation.setOpenRecord(std::nullopt);
}

void PlazaRecordSheetModel::clientChanged(const QString& clientID) { emit recordChanged(clientID); }

void PlazaRecordSheetModel::clientArchived(const QString& clientID) {
    clientChanged(clientID);
    close();
}

void PlazaRecordSheetModel::openWorkPlan() { m_navigation.open(PlazaDestination(PlazaScreen::workPlan)); }
void PlazaRecordSheetModel::openDocuments() { m_navigation.open(PlazaDestination(PlazaScreen::documents)); }

QCoro::Task<void> PlazaRecordSheetModel::loadMeta() {
    QPointer<PlazaRecordSheetModel> self(this);
    const quint64 generation = ++m_metaGeneration;
    if (!m_fetchMeta) co_return;
    try {
        QJsonObject reply = co_await m_fetchMeta();
        if (!self || self->m_metaGeneration != generation) co_return;
        self->m_meta = std::move(reply);
        emit self->metaChanged();
    } catch (const PlazaAPIError& error) {
        if (!self || self->m_metaGeneration != generation) co_return;
        if (error.kind() == PlazaAPIError::Kind::signedOut && self->m_signedOut) self->m_signedOut();
        // Any other failure leaves the record without (newer) meta.
    } catch (...) {
    }
}

NativeRecordSheet::PageBuilder NativeRecordSheet::profileBuilder;
NativeRecordSheet::PageBuilder NativeRecordSheet::clientRecordBuilder;

NativeRecordSheet::NativeRecordSheet(PlazaRecordSheetModel::MetaFetch fetchMeta, PlazaOpenRecord record,
                                     PlazaNavigation& navigation, std::function<void()> signedOut, QWidget* parent)
    : QDialog(parent), m_navigation(navigation) {
    setObjectName(QStringLiteral("NativeRecordSheet"));
    setWindowTitle(record.name);
    setAccessibleName(record.name);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(1040, 700);
    resize(1140, 800);
    m_model = new PlazaRecordSheetModel(navigation, std::move(record), std::move(signedOut), std::move(fetchMeta), this);
    connect(m_model, &PlazaRecordSheetModel::recordChanged, this, &NativeRecordSheet::recordChanged);
    connect(m_model, &PlazaRecordSheetModel::fullChanged, this, &NativeRecordSheet::showState);
    // Another record or none: this sheet is done (the workspace opens a new one for a new id).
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
    if (profileBuilder) m_profilePage = profileBuilder(*m_model);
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
        return;
    }
    m_fullName->setText(full->name);
    auto* col = static_cast<QVBoxLayout*>(m_fullPage->layout());
    if (m_fullBody) {
        col->removeWidget(m_fullBody);
        m_fullBody->deleteLater();
    }
    m_fullBody = clientRecordBuilder ? clientRecordBuilder(*m_model) : nullptr;
    if (!m_fullBody) m_fullBody = new PlazaPlaceholderScreen(full->name);
    col->addWidget(m_fullBody, 1);
    m_stack->setCurrentWidget(m_fullPage);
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
