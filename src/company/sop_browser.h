// The procedure browser: the searchable list beside the chosen procedure. The company home
// shows it with its own search and selection and a compact reading view; the settings
// screen's SOPs tab binds it to the screen's shared search and selection and also shows the
// operating control and the evidence.
#pragma once

#include "company/sop_catalog.h"
#include "screenkit/keyed_list_model.h"

#include <QWidget>
#include <optional>

class PlazaEmptyState;
class QLineEdit;
class QListView;
class QScrollArea;
class QSplitter;
class QStackedLayout;
class QVBoxLayout;

class PlazaSOPBrowser : public QWidget {
    Q_OBJECT
public:
    enum class Variant { home, settings };
    // `sops`: the catalog shown (the compiled-in one in the client).
    PlazaSOPBrowser(Variant variant, QList<PlazaSOP> sops, QWidget* parent = nullptr);

    // The search text and the selection as the owner holds them (the home browser holds its
    // own: it starts on the first procedure).
    void setSearch(const QString& search);
    void setSelectedID(const std::optional<QString>& id);
    const QString& search() const { return m_search; }
    const std::optional<QString>& selectedID() const { return m_selected; }
    // The procedures listed now, in order.
    QStringList listedIDs() const;
    // The empty state over the list: its title and message, or none.
    std::optional<QPair<QString, QString>> listEmptyState() const;
    QLineEdit* searchField() const { return m_field; }
    QListView* list() const { return m_list; }
    QWidget* detail() const { return m_detailHost; }

signals:
    // The user typed in the search field or chose a row.
    void searchEdited(const QString& search);
    void selectionEdited(const QString& id);

private:
    void refreshList();
    void refreshDetail();
    void syncSelection();
    QWidget* buildDetail(const PlazaSOP& sop);

    Variant m_variant;
    QList<PlazaSOP> m_sops;
    QString m_search;
    std::optional<QString> m_selected;
    PlazaRecordListModel<PlazaSOP> m_model;
    QLineEdit* m_field;
    QListView* m_list;
    QWidget* m_listHost;
    QStackedLayout* m_listStack;
    PlazaEmptyState* m_listEmpty = nullptr;
    QVBoxLayout* m_emptyHost;
    QWidget* m_detailHost;
    QVBoxLayout* m_detailLayout;
    std::optional<QString> m_shownID;
    bool m_shownOnce = false;
};
