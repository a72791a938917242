// A list model over records keyed by their id. setRows() applies a new reply as removals,
// moves, insertions and changes of single rows, never as a reset, so views keep their scroll
// position and selection across reloads. Later rows with a key already seen are dropped.
//
//     PlazaRecordListModel<PlazaRoom> rooms;                 // keyed by `id`
//     rooms.setDisplay([](const PlazaRoom& r) { return PlazaListRow{r.name, r.topic}; });
//     rooms.setRows(reply);
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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
    virtual void storageInsert(int row, int pending) = 0;
    // Replaces the stored row with the pending one; true when they differ.
    virtual bool storageAssign(int row, int pending) = 0;
    virtual PlazaListRow rowDisplay(int row) const = 0;

    // Brings the rows in line with the pending keys (each key once).
    void apply(const QStringList& pendingKeys);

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

    void setDisplay(Display display) {
        m_display = std::move(display);
        if (!m_rows.isEmpty()) emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    }

    // Applies a reply: rows whose key is gone are removed, new keys inserted at their place,
    // moved keys moved, and rows that differ (operator==) reported as changed.
    void setRows(QList<Record> rows) {
        QStringList keys;
        QList<Record> unique;
        keys.reserve(rows.size());
        unique.reserve(rows.size());
        for (Record& r : rows) {
            const QString key = m_key(r);
            if (keys.contains(key)) continue;
            keys.append(key);
            unique.append(std::move(r));
        }
        m_pending = std::move(unique);
        apply(keys);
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
    void storageInsert(int row, int pending) override { m_rows.insert(row, m_pending.at(pending)); }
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
    Display m_display;
    QList<Record> m_rows;
    QList<Record> m_pending;
};
