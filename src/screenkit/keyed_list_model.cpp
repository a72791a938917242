#include "screenkit/keyed_list_model.h"

int PlazaKeyedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_keys.size());
}

QHash<int, QByteArray> PlazaKeyedListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KeyRole, "key");
    names.insert(SubtitleRole, "subtitle");
    names.insert(SymbolRole, "symbol");
    names.insert(TrailingRole, "trailing");
    return names;
}

QVariant PlazaKeyedListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_keys.size()) return {};
    switch (role) {
    case KeyRole: return m_keys.at(index.row());
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return rowDisplay(index.row()).title;
    case SubtitleRole:
    case Qt::AccessibleDescriptionRole: return rowDisplay(index.row()).subtitle;
    case SymbolRole: return rowDisplay(index.row()).symbol;
    case TrailingRole: return rowDisplay(index.row()).trailing;
    default: return {};
    }
}

QStringList PlazaKeyedListModel::positionKeys(qsizetype count) {
    static QStringList made;
    while (made.size() < count) made.append(QString::number(made.size()));
    return made.mid(0, count);
}

void PlazaKeyedListModel::apply(const QStringList& pendingKeys) {
    apply(pendingKeys, QSet<QString>(pendingKeys.cbegin(), pendingKeys.cend()));
}

void PlazaKeyedListModel::apply(const QStringList& pendingKeys, const QSet<QString>& pendingSet) {
    const int wanted = int(pendingKeys.size());
    // 1. Removals, as runs from the end so earlier indexes stay valid.
    for (int row = int(m_keys.size()) - 1; row >= 0;) {
        if (pendingSet.contains(m_keys.at(row))) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !pendingSet.contains(m_keys.at(first - 1))) --first;
        beginRemoveRows({}, first, row);
        m_keys.remove(first, row - first + 1);
        for (int r = row; r >= first; --r) storageRemove(r);
        endRemoveRows();
        row = first - 1;
    }
    // 2. In the reply's order: keep, move up, or insert a run of new keys; then compare rows.
    // Changed rows between two moves or insertions are reported as one range from the first
    // to the last of them (a view repaints what it shows of it once). Only a real move
    // searches the rows after it.
    const QSet<QString> present(m_keys.cbegin(), m_keys.cend());
    int changedFrom = -1, changedTo = -1;
    auto flushChanged = [&](int) {
        if (changedFrom >= 0) emit dataChanged(index(changedFrom), index(changedTo));
        changedFrom = changedTo = -1;
    };
    for (int i = 0; i < wanted;) {
        const QString& key = pendingKeys.at(i);
        if (i < m_keys.size() && m_keys.at(i) == key) {
            // in place
        } else if (present.contains(key)) {
            flushChanged(i);
            const int from = int(m_keys.indexOf(key, i + 1));
            beginMoveRows({}, from, from, {}, i);
            m_keys.move(from, i);
            storageMove(from, i);
            endMoveRows();
        } else {
            flushChanged(i);
            int end = i + 1;
            while (end < wanted && !present.contains(pendingKeys.at(end))) ++end;
            beginInsertRows({}, i, end - 1);
            if (i == m_keys.size()) m_keys.append(pendingKeys.mid(i, end - i));
            else m_keys = m_keys.mid(0, i) + pendingKeys.mid(i, end - i) + m_keys.mid(i);
            storageInsert(i, i, end - i);
            endInsertRows();
            i = end;
            continue;
        }
        if (storageAssign(i, i)) {
            if (changedFrom < 0) changedFrom = i;
            changedTo = i;
        }
        ++i;
    }
    flushChanged(wanted);
}
