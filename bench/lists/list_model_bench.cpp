// PlazaRecordListModel::setRows against the floor, a plain list model that takes every reply
// with beginResetModel/endResetModel. Both models sit under a shown 400 × 600 QListView, as a
// screen's list does; a run is the reply applied and the view laid out and painted again
// (events processed). Rows are records of a few strings
// and numbers, keyed by id. Three cases at 10,000 and 100,000 rows: filling an empty model,
// applying the same rows again, and applying them with 1% of the rows changed.
// Prints each median, the floor's, and the ratio (goal: at most 1.5).
#include "screenkit/keyed_list_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

struct Row {
    QString id;
    QString title;
    QString subtitle;
    qint64 amount = 0;
    bool operator==(const Row&) const = default;
};

QList<Row> makeRows(int n, int changedEvery = 0) {
    QList<Row> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        Row r{QStringLiteral("row-%1").arg(i), QStringLiteral("Client %1").arg(i), QStringLiteral("Stage %1").arg(i % 7), i * 100};
        if (changedEvery && i % changedEvery == 0) r.title += QStringLiteral(" (edited)");
        rows.append(std::move(r));
    }
    return rows;
}

// The floor: the same storage, replaced whole with a reset.
class ResetModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return m_rows.at(index.row()).title;
    }
    void setRows(QList<Row> rows) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

private:
    QList<Row> m_rows;
};

double medianMs(const std::function<void()>& prepare, const std::function<void()>& run, int runs) {
    QList<double> times;
    for (int i = 0; i < runs + 1; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        run();
        if (i > 0) times.append(t.nsecsElapsed() / 1e6);  // the first is a warm-up
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    out << "case                          rows     setRows ms   reset ms   ratio (goal <= 1.5)\n";
    bool met = true;
    for (const int n : {10000, 100000}) {
        const int runs = n > 10000 ? 7 : 15;
        const QList<Row> base = makeRows(n), edited = makeRows(n, 100);
        struct Case { const char* name; const QList<Row>* before; const QList<Row>* after; };
        const Case cases[] = {{"fill", nullptr, &base}, {"same rows again", &base, &base}, {"1% changed", &base, &edited}};
        for (const Case& c : cases) {
            std::unique_ptr<PlazaRecordListModel<Row>> keyed;
            QListView keyedView;
            keyedView.resize(400, 600);
            keyedView.show();
            const double ours = medianMs(
                [&] {
                    keyedView.setModel(nullptr);
                    keyed = std::make_unique<PlazaRecordListModel<Row>>();
                    if (c.before) keyed->setRows(*c.before);
                    keyedView.setModel(keyed.get());
                    QApplication::processEvents();
                },
                [&] {
                    keyed->setRows(*c.after);
                    QApplication::processEvents();
                },
                runs);
            keyedView.hide();
            std::unique_ptr<ResetModel> reset;
            QListView resetView;
            resetView.resize(400, 600);
            resetView.show();
            const double floor = medianMs(
                [&] {
                    resetView.setModel(nullptr);
                    reset = std::make_unique<ResetModel>();
                    if (c.before) reset->setRows(*c.before);
                    resetView.setModel(reset.get());
                    QApplication::processEvents();
                },
                [&] {
                    reset->setRows(*c.after);
                    QApplication::processEvents();
                },
                runs);
            resetView.hide();
            const double ratio = ours / std::max(floor, 1e-3);
            met = met && ratio <= 1.5;
            out << QStringLiteral("%1 %2 %3 %4 %5\n")
                       .arg(QString::fromLatin1(c.name), -28)
                       .arg(n, 7)
                       .arg(ours, 12, 'f', 2)
                       .arg(floor, 10, 'f', 2)
                       .arg(ratio, 8, 'f', 2);
        }
    }
    out << (met ? "every case within 1.5x of a reset\n" : "some case above 1.5x of a reset\n");
    return 0;
}
