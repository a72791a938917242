// A handle that ends a request early: a request given one ends with the cancellation error
// (PlazaNetworkError, OperationCanceledError) as soon as cancel() is called, whether it is
// still waiting to be sent or waiting for its reply. Main thread only.
#pragma once

#include <QObject>

class PlazaCancellation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isCancelled() const { return m_cancelled; }
    // Idempotent: cancelled() is emitted once.
    void cancel() {
        if (m_cancelled) return;
        m_cancelled = true;
        emit cancelled();
    }

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};
