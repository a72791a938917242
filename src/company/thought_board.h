// The thought board: short ideas jotted by the signed-in user, kept on this computer under
// one preference key per user, shown newest first as coloured cards in a grid.
#pragma once

#include "company/local_lists.h"

#include <QAbstractListModel>
#include <QWidget>

class PlazaButton;
class PlazaClock;
class QLineEdit;
class QListView;
class QStackedWidget;

// The board's ideas (newest first) over the stored list; the list is decoded when it changes.
class PlazaThoughtBoardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, ColorRole, CreatedRole };

    PlazaThoughtBoardModel(const QString& userID, PlazaClock* clock = nullptr, QObject* parent = nullptr);

    const QString& key() const { return m_key; }
    // The stored ideas, oldest first (empty when nothing is stored or the text cannot be read).
    const QList<PlazaThought>& thoughts() const { return m_thoughts; }
    // Adds the draft, trimmed; false (nothing stored) when nothing is left.
    bool add(const QString& draft);
    // Removes every idea bearing this id.
    void remove(const QString& id);
    // Reads the stored text again.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void save(const QList<PlazaThought>& thoughts);
    QString m_key;
    PlazaClock* m_clock;
    QList<PlazaThought> m_thoughts;
    bool m_readable = true;
};

class PlazaThoughtBoard : public QWidget {
    Q_OBJECT
public:
    PlazaThoughtBoard(const QString& userID, PlazaClock* clock = nullptr, QWidget* parent = nullptr);

    PlazaThoughtBoardModel& model() { return *m_model; }
    QLineEdit* draftField() const { return m_draft; }
    PlazaButton* addButton() const { return m_add; }
    QListView* grid() const { return m_grid; }
    bool showsEmptyState() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addDraft();
    void sync();
    void layoutGrid();

    PlazaThoughtBoardModel* m_model;
    QLineEdit* m_draft;
    PlazaButton* m_add;
    QStackedWidget* m_stack;
    QListView* m_grid;
};
