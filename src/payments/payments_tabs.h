// The payment desk's tab row: the section tabs' segments on their muted strip, in one line when
// the page has room for it and on as many lines as it needs when it has not (a narrow window),
// so that no tab is ever cut.
#pragma once

#include <QStringList>
#include <QWidget>

class PlazaSegment;

class PlazaPaymentsTabs : public QWidget {
    Q_OBJECT
public:
    PlazaPaymentsTabs(const QStringList& names, const QString& selection, QWidget* parent = nullptr);

    void setNames(const QStringList& names);
    QStringList names() const { return m_names; }
    void setSelection(const QString& name);
    QString selection() const { return m_selection; }
    PlazaSegment* segment(const QString& name) const;
    // How many lines the tabs take at the row's width now.
    int lineCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user picked a tab (the selection is already updated).
    void selectionChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // Each segment's place at `width`, and in `strip` the rectangle the strip fills.
    QList<QRect> place(int width, QRect* strip = nullptr) const;

    QStringList m_names;
    QString m_selection;
    QList<PlazaSegment*> m_segments;
};
