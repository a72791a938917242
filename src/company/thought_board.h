// The thought board: short ideas jotted by the signed-in user, kept on this computer under
// one preference key per user, shown newest first as coloured cards in a grid.
#pragma once

#include "company/local_lists.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QWidget>

class PlazaButton;
class PlazaClock;
class PlazaEmptyState;
class QGridLayout;
class QLineEdit;
class QScrollArea;

// The board's ideas (newest first) over the stored list. Each change reads the stored text afresh
// (another window of this user may have written it meanwhile) and rewrites the whole list.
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
    QString m_key;
    PlazaClock* m_clock;
    QList<PlazaThought> m_thoughts;
};

// One idea: its whole text (selectable), the day it was added and "Remove idea", on its fill.
class PlazaThoughtCard : public QWidget {
    Q_OBJECT
public:
    PlazaThoughtCard(const PlazaThought& thought, QWidget* parent = nullptr);
    const QString& id() const { return m_id; }
    QWidget* textLabel() const { return m_text; }
    PlazaButton* removeButton() const { return m_remove; }

signals:
    void removeRequested(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_id;
    qint64 m_color;
    QWidget* m_text;
    PlazaButton* m_remove;
};

class PlazaThoughtBoard : public QWidget {
    Q_OBJECT
public:
    PlazaThoughtBoard(const QString& userID, PlazaClock* clock = nullptr, QWidget* parent = nullptr);

    PlazaThoughtBoardModel& model() { return *m_model; }
    QLineEdit* draftField() const { return m_draft; }
    PlazaButton* addButton() const { return m_add; }
    // The cards shown, newest first.
    QList<PlazaThoughtCard*> cards() const;
    int columnCount() const { return m_columns; }
    bool showsEmptyState() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addDraft();
    void sync();
    void rebuildCards();
    void placeCards();

    PlazaThoughtBoardModel* m_model;
    QScrollArea* m_scroll;
    QLineEdit* m_draft;
    PlazaButton* m_add;
    PlazaEmptyState* m_empty;
    QWidget* m_gridHost;
    QGridLayout* m_grid;
    QList<QPointer<PlazaThoughtCard>> m_cards;
    int m_columns = 0;
    int m_cellWidth = 0;
};
