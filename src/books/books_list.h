// The painted row lists of the Books page: one list view per card, rows drawn by a delegate
// (never a widget per row), a trailing button per row, and rows that open in place to show
// their lines and an inner action. The list is as tall as its rows; the page scrolls.
//
// Keyboard: arrows move between rows; Enter presses the row's button (or, on an open row, its
// inner action); Space, Left and Right open and close a row that has lines.
#pragma once

#include "design/tones.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QSet>

struct NativeBooksRow {
    QString key;
    QString date;      // muted, leading
    QString title;     // one line, elided
    QString detail;    // muted, after the title
    QString trailing;  // muted caption before the amount
    QString pill;
    PlazaPillTone pillTone = PlazaPillTone::neutral;
    QString amount;    // right-aligned, 125 wide
    std::optional<qint64> cents;  // an amount written as money when the row is drawn (in place of `amount`)
    QString amountText() const;
    QString action;    // the row's button; empty: none
    bool actionEnabled = true;
    QString actionReason;  // why the button is greyed (its tooltip; read with the row)
    QString note;      // muted text in place of a button ("Voided")
    // Opened content: one line each, "left", "detail" and "amount" parts.
    struct Line {
        QString left;
        QString detail;
        QString amount;
    };
    QList<Line> lines;
    bool openable = false;
    QString innerAction;  // button inside the opened content
    bool innerActionEnabled = true;
    bool divider = false;
    bool mono = false;  // the title in the monospaced face (account codes)
};

class NativeBooksListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setRows(QList<NativeBooksRow> rows);
    void appendRows(QList<NativeBooksRow> rows);
    // Changes only the buttons' enabled state (no reset: keeps the current row).
    void setEnabled(const std::function<bool(const NativeBooksRow&)>& action,
                    const std::function<bool(const NativeBooksRow&)>& inner);
    // Why each row's button is greyed, by row key (rows not named have no reason).
    void setReasons(const QHash<QString, QString>& reasons);
    const QList<NativeBooksRow>& rows() const { return m_rows; }
    const NativeBooksRow* row(int i) const { return i >= 0 && i < m_rows.size() ? &m_rows[i] : nullptr; }
    bool isOpen(const QString& key) const { return m_open.contains(key); }
    void toggle(int row);
    // Fills an openable row's lines when it first opens (rows may come without them).
    void setLineSource(std::function<QList<NativeBooksRow::Line>(const QString& key)> source) {
        m_lineSource = std::move(source);
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<NativeBooksRow> m_rows;
    QSet<QString> m_open;
    std::function<QList<NativeBooksRow::Line>(const QString&)> m_lineSource;
};

class NativeBooksList : public QListView {
    Q_OBJECT
public:
    explicit NativeBooksList(const QString& accessibleName, QWidget* parent = nullptr);
    NativeBooksListModel* rows() const { return m_model; }
    void setRows(QList<NativeBooksRow> rows);
    void appendRows(QList<NativeBooksRow> rows);
    QSize sizeHint() const override;
    // As tall as its rows; as narrow as a row can be drawn (a narrow window elides titles).
    QSize minimumSizeHint() const override { return QSize(200, sizeHint().height()); }

    static int rowHeight(const NativeBooksRow& row, bool open);

signals:
    void actionTriggered(const QString& key);
    void innerActionTriggered(const QString& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void fitHeight();
    NativeBooksListModel* m_model;
    qint64 m_height = 0;  // the rows' total height, kept as rows come and go
};
