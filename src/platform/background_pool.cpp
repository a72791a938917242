/*
 * Creates the client's own thread pool on first use and lowers the global pool's thread limit.
 */
#include "platform/background_pool.h"

#include <QThreadPool>

namespace {
Q_GLOBAL_STATIC(QThreadPool, backgroundPool)
}

QThreadPool* plazaBackgroundPool() { return backgroundPool(); }

void plazaLimitPaintingThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->maxThreadCount() > 2) pool->setMaxThreadCount(2);
}
