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

void PlazaKeyedListModel::apply(const QStringList& pendingKeys) {
    // 1. Removals, as runs from the end so earlier indexes stay valid.
    for (int row = int(m_keys.size()) - 1; row >= 0;) {
        if (pendingKeys.contains(m_keys.at(row))) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !pendingKeys.contains(m_keys.at(first - 1))) --first;
        beginRemoveRows({}, first, row);
        for (int r = row; r >= first; --r) {
            m_keys.removeAt(r);
            storageRemove(r);
        }
        endRemoveRows();
        row = first - 1;
    }
    // 2. In the reply's order: keep, move up, or insert; then compare the row.
    for (int i = 0; i < pendingKeys.size(); ++i) {
        const QString& key = pendingKeys.at(i);
        if (i < m_keys.size() && m_keys.at(i) == key) {
            // in place
        } else if (const int from = int(m_keys.indexOf(key, i)); from > i) {
            beginMoveRows({}, from, from, {}, i);
            m_keys.move(from, i);
            storageMove(from, i);
            endMoveRows();
        } else {
            beginInsertRows({}, i, i);
            m_keys.insert(i, key);
            storageInsert(i, i);
            endInsertRows();
            continue;
        }
        if (storageAssign(i, i)) emit dataChanged(index(i), index(i));
    }
}
