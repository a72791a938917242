// The Appearance pane of Settings: the appearance mode (saved on the account first, then
// applied), the accent colour (applied at once, rolled back when its save fails and no
// newer choice was made) and the chat text size (stored at once, rolled back on failure).
// A save whose answer was lost may have been made: the pane says so, keeps the choice as it
// stands and reads the account; the read tells whether the account holds the choice (it is
// then applied, or rolled back as after a refusal).
#pragma once

#include "design/settings_services.h"
#include "design/widgets.h"

#include <QAbstractButton>
#include <QPointer>

class PlazaBanner;
class PlazaSegment;

// The pane's state and operations, testable without widgets.
class PlazaAppearancePaneModel : public QObject {
    Q_OBJECT
public:
    PlazaAppearancePaneModel(PlazaSettingsNavigation& navigation, PlazaAppearanceSaver saver,
                             std::function<void()> signedOut, QObject* parent = nullptr);

    PlazaAccentColor accent() const { return m_accent; }
    // The stored chat text size text (raw), "standard" when none.
    QString textSizeText() const;
    PlazaTextSize textSize() const;
    qint64 pickGeneration() const { return m_pickGeneration; }
    int pending() const { return m_pending; }
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    // The mode shown as chosen for the account's background.
    PlazaAppearanceMode shownMode() const;

    // Saves the background for a mode on the account, then applies it through the
    // navigation state. Nothing when the mode is already shown or a save is running.
    QCoro::Task<> choose(PlazaAppearanceMode mode);
    // Shows and stores the accent at once and saves it on the account.
    void pick(PlazaAccentColor accent);
    // Stores the size at once and saves it on the account.
    QCoro::Task<> chooseTextSize(PlazaTextSize size);
    // A session the API client published: the account the saves are for, and its accent
    // shown unless an accent save of this pane is still out or held.
    void sessionPublished(const std::optional<PlazaSession>& session);

signals:
    void changed();

private:
    QCoro::Task<> saveAccent(PlazaAccentColor accent, PlazaAccentColor previous, qint64 generation);
    void setError(const QString& error);
    // Where this pane's unclear saves are held: the API client's holds, else the pane's own.
    PlazaWriteHolds& holds();
    // Reads the account after an unclear save (or a press its hold refused); every hold the read
    // can tell about is settled (applyReading). What it told of `key`, for a pane closed meanwhile.
    static QCoro::Task<std::optional<PlazaWriteReading>> readBack(QPointer<PlazaWriteHolds> holds,
                                                                  std::function<QCoro::Task<PlazaSession>()> read,
                                                                  std::function<void()> signedOut, QString key);
    void applyReading(const PlazaWriteReading& reading);

    QPointer<PlazaSettingsNavigation> m_navigation;
    PlazaAppearanceSaver m_saver;
    std::function<void()> m_signedOut;
    PlazaAccentColor m_accent;
    QString m_account;
    qint64 m_pickGeneration = 0;
    int m_pending = 0;
    bool m_busy = false;
    QString m_error;
};

// A preview card of one mode (a small picture of the workspace in its colours).
class PlazaAppearanceModeCard : public QAbstractButton {
    Q_OBJECT
public:
    PlazaAppearanceModeCard(PlazaAppearanceMode mode, QWidget* parent = nullptr);
    void setState(bool selected, PlazaAccentColor accent, bool busy);
    PlazaAppearanceMode mode() const { return m_mode; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {120, 80 + 8 + 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlazaAppearanceMode m_mode;
    bool m_selected = false;
    bool m_busy = false;
    PlazaAccentColor m_accent = PlazaAccentColor::blue;
};

// One accent swatch: a 22-point circle of the accent's base colour, checked when chosen.
class PlazaAccentSwatch : public QAbstractButton {
    Q_OBJECT
public:
    PlazaAccentSwatch(PlazaAccentColor choice, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    PlazaAccentColor choice() const { return m_choice; }
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    PlazaAccentColor m_choice;
    bool m_selected = false;
};

// The pane's view.
class PlazaAppearancePane : public QWidget {
    Q_OBJECT
public:
    PlazaAppearancePane(PlazaSettingsNavigation& navigation, PlazaSessionSource& sessions, PlazaAppearanceSaver saver,
                        std::function<void()> signedOut, QWidget* parent = nullptr);
    PlazaAppearancePaneModel* model() const { return m_model; }
    PlazaAppearanceModeCard* modeCard(PlazaAppearanceMode mode) const;
    PlazaAccentSwatch* swatch(PlazaAccentColor accent) const;
    PlazaSegment* textSizeSegment(PlazaTextSize size) const;
    PlazaBanner* errorBanner() const { return m_banner; }

private:
    void refresh();
    PlazaAppearancePaneModel* m_model;
    QList<PlazaAppearanceModeCard*> m_cards;
    QList<PlazaAccentSwatch*> m_swatches;
    QList<PlazaSegment*> m_sizes;
    PlazaLabel* m_accentName;
    PlazaBanner* m_banner;
};
