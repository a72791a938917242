// The building blocks every Settings pane draws with: the pane header, sections (a titled
// card with an optional footer), rows (title, detail, trailing control), dividers, the
// sidebar's icon tiles, and an on/off switch.
#pragma once

#include "records/appearance_values.h"
#include "design/widgets.h"

#include <QAbstractButton>

class QVBoxLayout;

// An on/off switch in the accent colour. Its accessible name is the row's title.
class PlazaSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlazaSwitch(const QString& accessibleName, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The pane's symbol, white on its tile colour (decorative).
class PlazaSettingsIconTile : public QWidget {
    Q_OBJECT
public:
    explicit PlazaSettingsIconTile(PlazaSettingsPane pane, QWidget* parent = nullptr);
    static PlazaColor tileColor(PlazaSettingsPane pane);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlazaSettingsPane m_pane;
};

// Title (22 bold) and subtitle.
class PlazaPaneHeader : public QWidget {
    Q_OBJECT
public:
    PlazaPaneHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
};

// A titled card of rows with an optional footer below it.
class PlazaSettingsSection : public QWidget {
    Q_OBJECT
public:
    PlazaSettingsSection(const QString& title, const QString& footer = {}, QWidget* parent = nullptr);
    // Adds a row (or any content) to the card.
    void addContent(QWidget* content);
    // Adds a divider then the content (rows after the first).
    void addRowWithDivider(QWidget* content);
    void setFooter(const QString& footer);
    QString footer() const;
    PlazaLabel* footerLabel() const { return m_footer; }

private:
    QWidget* m_card;
    QVBoxLayout* m_cardLayout;
    PlazaLabel* m_footer;
};

// Title, optional detail, and a trailing control.
class PlazaSettingsRow : public QWidget {
    Q_OBJECT
public:
    PlazaSettingsRow(const QString& title, const QString& detail, QWidget* trailing, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;
    // Replaces the trailing control (the old one is deleted).
    void setTrailing(QWidget* trailing);
    QWidget* trailing() const { return m_trailing; }

private:
    PlazaLabel* m_title;
    QWidget* m_trailing;
};

// A divider line indented 16 on the leading side.
class PlazaSettingsDivider : public QWidget {
    Q_OBJECT
public:
    explicit PlazaSettingsDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A pane's column: header, then sections, spacing 24, aligned to the top.
QVBoxLayout* plazaPaneLayout(QWidget* pane, const QString& title, const QString& subtitle);
