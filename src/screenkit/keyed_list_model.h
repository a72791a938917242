// A list model over records keyed by their id. setRows() applies a new reply as removals,
// moves, insertions and changes of rows, never as a reset, so views keep their scroll
// position and selection across reloads; it costs time in proportion to the rows (plus the
// rows that really move). Later rows with a key already seen are dropped.
//
//     PlazaRecordListModel<PlazaRoom> rooms;                 // keyed by `id`
//     rooms.setDisplay([](const PlazaRoom& r) { return PlazaListRow{r.name, r.topic}; });
//     rooms.setRows(reply);
//
// A list whose rows have no identity of their own, or one that may repeat (a client's links of
// one kind, report items by day and title), is keyed by position instead: every row is kept,
// and a reload changes, appends or removes rows at their places.
//
//     PlazaRecordListModel<PlazaPortalLink> links{PlazaListIdentity::position};
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// How a record list tells its rows apart.
enum class PlazaListIdentity { key, position };

// What the shared list delegate draws for a row.
struct PlazaListRow {
    QString title;
    QString subtitle;
    QString symbol;  // a design-system symbol name; empty: none
    QString trailing;  // a short text at the row's end (a count, a date); empty: none
};

class PlazaKeyedListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        SubtitleRole,
        SymbolRole,
        TrailingRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QHash<int, QByteArray> roleNames() const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The row of a key, or -1.
    int indexOf(const QString& key) const { return int(m_keys.indexOf(key)); }
    const QStringList& keys() const { return m_keys; }

protected:
    // The storage behind the rows, in the model's order. The pending rows are the reply being
    // applied, in its order.
    virtual void storageRemove(int row) = 0;
    virtual void storageMove(int from, int to) = 0;
    // Inserts `count` pending rows from `pending` on at `row`.
    virtual void storageInsert(int row, int pending, int count) = 0;
    // Replaces the stored row with the pending one; true when they differ.
    virtual bool storageAssign(int row, int pending) = 0;
    virtual PlazaListRow rowDisplay(int row) const = 0;

    // Brings the rows in line with the pending keys (each key once).
    void apply(const QStringList& pendingKeys);
    // The same when the caller holds the pending keys as a set already.
    void apply(const QStringList& pendingKeys, const QSet<QString>& pendingSet);
    // The keys of a list keyed by position: "0", "1", … (made once, shared by every reload).
    static QStringList positionKeys(qsizetype count);

private:
    QStringList m_keys;
};

template <class Record> class PlazaRecordListModel : public PlazaKeyedListModel {
public:
    using KeyOf = std::function<QString(const Record&)>;
    using Display = std::function<PlazaListRow(const Record&)>;

    explicit PlazaRecordListModel(QObject* parent = nullptr)
        : PlazaRecordListModel([](const Record& r) { return QString(r.id); }, parent) {}
    explicit PlazaRecordListModel(KeyOf key, QObject* parent = nullptr)
        : PlazaKeyedListModel(parent), m_key(std::move(key)) {}
    explicit PlazaRecordListModel(PlazaListIdentity identity, QObject* parent = nullptr)
        : PlazaRecordListModel(parent) {
        m_byPosition = identity == PlazaListIdentity::position;
    }

    void setDisplay(Display display) {
        m_display = std::move(display);
        if (!m_rows.isEmpty()) emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    }

    // Applies a reply: rows whose key is gone are removed, new keys inserted at their place,
    // moved keys moved, and rows that differ (operator==) reported as changed.
    void setRows(QList<Record> rows) {
        QStringList keys;
        QSet<QString> seen;
        if (m_byPosition) {
            keys = positionKeys(rows.size());
            m_pending = std::move(rows);
            seen = QSet<QString>(keys.cbegin(), keys.cend());
        } else {
            // A repeated key keeps its first row: the rows after it close up in place.
            keys.reserve(rows.size());
            seen.reserve(rows.size());
            qsizetype kept = 0;
            for (qsizetype i = 0; i < rows.size(); ++i) {
                QString key = m_key(std::as_const(rows).at(i));
                if (seen.contains(key)) continue;
                seen.insert(key);
                keys.append(std::move(key));
                if (kept != i) rows[kept] = std::move(rows[i]);
                ++kept;
            }
            if (kept != rows.size()) rows.erase(rows.begin() + kept, rows.end());
            m_pending = std::move(rows);
        }
        apply(keys, seen);
        m_pending.clear();
    }

    const QList<Record>& rows() const { return m_rows; }
    const Record& at(int row) const { return m_rows.at(row); }
    std::optional<Record> find(const QString& key) const {
        const int row = indexOf(key);
        if (row < 0) return std::nullopt;
        return m_rows.at(row);
    }

protected:
    void storageRemove(int row) override { m_rows.removeAt(row); }
    void storageMove(int from, int to) override { m_rows.move(from, to); }
    void storageInsert(int row, int pending, int count) override {
        if (m_rows.isEmpty() && pending == 0 && count == m_pending.size()) {
            // The first rows: taken as they came (setRows reads no pending row after this).
            m_rows = std::move(m_pending);
            m_pending = QList<Record>();
            return;
        }
        if (row == m_rows.size()) {
            m_rows.append(m_pending.mid(pending, count));
            return;
        }
        QList<Record> rows;
        rows.reserve(m_rows.size() + count);
        rows.append(m_rows.mid(0, row));
        rows.append(m_pending.mid(pending, count));
        rows.append(m_rows.mid(row));
        m_rows = std::move(rows);
    }
    bool storageAssign(int row, int pending) override {
        if (m_rows.at(row) == m_pending.at(pending)) return false;
        m_rows[row] = m_pending.at(pending);
        return true;
    }
    PlazaListRow rowDisplay(int row) const override {
        if (m_display) return m_display(m_rows.at(row));
        return PlazaListRow{m_key(m_rows.at(row)), {}, {}, {}};
    }

private:
    KeyOf m_key;
    bool m_byPosition = false;
    Display m_display;
    QList<Record> m_rows;
    QList<Record> m_pending;
};
