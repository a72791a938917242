// The portal pane's account list: one row per portal, keyed by id, drawn as the name over the
// domain with the live-sources or paused pill at the end.
#pragma once

#include "records/portals.h"
#include "screenkit/keyed_list_model.h"

#include <QStyledItemDelegate>

// The rows, with the texts a screen reader reads for each (name, domain, pill).
class PlazaPortalAccountListModel : public PlazaRecordListModel<PlazaPortalAccount> {
public:
    explicit PlazaPortalAccountListModel(QObject* parent = nullptr);
};

// Paints the rows of `model` in the list it is set on.
class PlazaPortalAccountDelegate : public QStyledItemDelegate {
public:
    PlazaPortalAccountDelegate(PlazaPortalAccountListModel* model, QObject* parent);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    PlazaPortalAccountListModel* m_model;
};
