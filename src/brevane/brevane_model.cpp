#include "brevane/brevane_model.h"

#include "api/errors.h"

#include <QPointer>

BrevaneWorkspaceModel::BrevaneWorkspaceModel(Handoff handoff, BrevaneAddresses addresses, QObject* parent)
    : QObject(parent), m_handoff(std::move(handoff)), m_addresses(std::move(addresses)) {}

void BrevaneWorkspaceModel::open() {
    // Never awaited: run() catches everything itself.
    run(++m_generation);
}

QCoro::Task<> BrevaneWorkspaceModel::run(quint64 generation) {
    QPointer<BrevaneWorkspaceModel> self(this);
    // A note from an earlier run stays until this run ends.
    setUrl({});
    QString code;
    std::exception_ptr error;
    try {
        code = co_await m_handoff();
    } catch (...) {
        error = std::current_exception();
    }
    // The screen went away, or "Try again" started a newer run: this reply is stale.
    if (!self || generation != self->m_generation) co_return;
    if (!error) {
        self->setUrl(brevaneSignedInURL(self->m_addresses.workspace, code));
        self->setNote({});
        co_return;
    }
    if (isCancellation(error)) co_return;
    QString message;
    try {
        message = errorDescription(error);
    } catch (...) {
    }
    self->setNote(QStringLiteral("Sign in to Brevane below. (") + message + QStringLiteral(")"));
    self->setUrl(self->m_addresses.home);
}

void BrevaneWorkspaceModel::setUrl(const QUrl& url) {
    if (url == m_url) return;
    m_url = url;
    emit urlChanged();
}

void BrevaneWorkspaceModel::setNote(const QString& note) {
    if (note == m_note) return;
    m_note = note;
    emit noteChanged();
}
