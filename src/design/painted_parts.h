// Painted pieces many screens share: the capsule (a pill ground, with or without a text), the
// search frame (a rounded ground with a magnifying glass, a plain line edit and the focus ring)
// and the header row (a row with a hairline along its bottom edge). Colours come from tokens and
// follow a change of appearance.
#pragma once

#include "design/tokens.h"

#include <QFont>
#include <QWidget>

class QLineEdit;

// A capsule: a rounded ground as high as the widget. With a text it is as wide as the text and
// its padding, and named by it.
class PlazaCapsule : public QWidget {
    Q_OBJECT
public:
    struct Style {
        PlazaColor ground = PlazaTokens::muted;
        PlazaColor text = PlazaTokens::foreground;
        QFont font = PlazaTokens::Typeface::system(12, QFont::Medium);
        int padding = 8;
    };
    explicit PlazaCapsule(const Style& style, QWidget* parent = nullptr);
    explicit PlazaCapsule(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
    QString m_text;
};

// The search field most lists carry: a rounded ground, a magnifying glass, a frameless line edit
// whose placeholder is also its accessible name, and the focus ring while the field has focus.
class PlazaSearchFrame : public QWidget {
    Q_OBJECT
public:
    struct Style {
        PlazaColor ground = PlazaTokens::muted;
        bool bordered = false;
        qreal radius = 7;
        int height = 28;
        int glass = 13;
        QFont font = PlazaTokens::Typeface::system(13);
    };
    explicit PlazaSearchFrame(const QString& placeholder, const Style& style, QWidget* parent = nullptr);
    explicit PlazaSearchFrame(const QString& placeholder, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
    QLineEdit* m_field;
};

// A row with a 1-point line in the border colour along its bottom edge, on a ground of its own
// (clear unless given).
class PlazaHeaderRow : public QWidget {
    Q_OBJECT
public:
    explicit PlazaHeaderRow(QWidget* parent = nullptr, PlazaColor ground = PlazaColor::clear(),
                            PlazaColor line = PlazaTokens::border);
    // Shows or hides the line (a row that only sometimes closes a section).
    void setLineShown(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlazaColor m_ground;
    PlazaColor m_line;
    bool m_lineShown = true;
};
