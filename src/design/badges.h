// Small display components: status badges and pills, the count badge, initials, section
// headers, label/value rows and metric cards.
#pragma once

#include "design/cards.h"
#include "design/tones.h"
#include "design/widgets.h"

// A status label in a capsule, coloured by tone, with an optional dot.
class PlazaStatusBadge : public QWidget {
    Q_OBJECT
public:
    PlazaStatusBadge(const QString& text, PlazaTone tone, bool dot = false, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setTone(PlazaTone tone);
    PlazaTone tone() const { return m_tone; }
    bool hasDot() const { return m_dot; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    PlazaTone m_tone;
    bool m_dot;
};

// A status badge on the five-step pill scale, without a dot.
class PlazaStatusPill : public PlazaStatusBadge {
    Q_OBJECT
public:
    using Tone = PlazaPillTone;
    PlazaStatusPill(const QString& text, Tone tone, QWidget* parent = nullptr);
    void setPillTone(Tone tone);
};

// A numeric badge: the count up to 99, "99+" from 100; its accessible name always carries
// the exact count ("120 unread"). It does not hide itself at zero.
class PlazaCountBadge : public QWidget {
    Q_OBJECT
public:
    PlazaCountBadge(int count, const PlazaColor& color = PlazaTokens::primary,
                    const PlazaColor& textColor = PlazaTokens::primaryForeground, QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return m_count; }
    static QString displayText(int count);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
    PlazaColor m_color;
    PlazaColor m_textColor;
};

// A person's initials in a circle (decorative: hidden from accessibility).
class PlazaInitials : public QWidget {
    Q_OBJECT
public:
    PlazaInitials(const QString& name, PlazaTone tone = PlazaTone::neutral, int size = 32, QWidget* parent = nullptr);

    void setName(const QString& name);
    QString name() const { return m_name; }
    // The first character (grapheme) of each of the first two words, upper-cased; "?" when
    // the name has no words. Words are split at every whitespace character.
    static QString letters(const QString& name);
    // The name cut into words at whitespace, empty pieces dropped.
    static QStringList words(const QString& name);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    PlazaTone m_tone;
    int m_size;
};

// A section title (header trait) with an optional detail on the right.
class PlazaSectionHeader : public QWidget {
    Q_OBJECT
public:
    PlazaSectionHeader(const QString& title, const QString& detail = {}, QWidget* parent = nullptr);
    void setDetail(const QString& detail);

private:
    PlazaLabel* m_title;
    PlazaLabel* m_detail;
};

// A label column 128 wide and a selectable value ("—" when empty) that wraps.
class PlazaDetailRow : public QWidget {
    Q_OBJECT
public:
    PlazaDetailRow(const QString& label, const QString& value, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString shownValue() const;

private:
    PlazaLabel* m_label;
    PlazaLabel* m_value;
};

// Figures in a card: label (with an optional symbol), value and an optional detail
// coloured by its trend.
class PlazaMetricCard : public PlazaCardSurface {
    Q_OBJECT
public:
    enum class Trend { none, up, down };
    PlazaMetricCard(const QString& label, const QString& value, const QString& detail = {}, Trend trend = Trend::none,
                    const QString& symbol = {}, const PlazaColor& valueColor = PlazaTokens::foreground,
                    QWidget* parent = nullptr);

    void setValue(const QString& value);
    void setDetail(const QString& detail, Trend trend);
    void setValueColor(const PlazaColor& color);
    static PlazaColor trendColor(Trend trend);

private:
    PlazaLabel* m_label;
    PlazaLabel* m_value;
    PlazaLabel* m_detail;
};

// A metric card of a value and caption whose value is coloured by a pill tone.
class PlazaMetricTile : public PlazaMetricCard {
    Q_OBJECT
public:
    PlazaMetricTile(const QString& value, const QString& caption, PlazaPillTone tone, QWidget* parent = nullptr);
    static PlazaColor valueColor(PlazaPillTone tone);
};
