// The calls page's widgets: the page (call book, divider, phone pane or conversations pane),
// the call book with its rows, the phone pane with recents, favourites, the contact card, the
// start pane with its dial field, the calling-line editor and the recording player.
#pragma once

#include "calls/calls_models.h"
#include "design/tokens.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>

class PlazaAPI;
class PlazaButton;
class PlazaLabel;
class QLineEdit;
class QListView;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class QBoxLayout;

// A round symbol button in a tint (row and card actions).
class NativeRoundButton : public QAbstractButton {
    Q_OBJECT
public:
    // `solid`: filled with the tint and a white symbol; otherwise the tint at 12 % behind a
    // tinted symbol. `help` is the tooltip and the accessible name.
    NativeRoundButton(const QString& symbol, const PlazaColor& tint, const QString& help, int diameter, int symbolSize,
                      bool solid = false, QWidget* parent = nullptr);
    void setTint(const QColor& tint);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    PlazaColor m_tint;
    std::optional<QColor> m_fixedTint;
    int m_diameter;
    int m_symbolSize;
    bool m_solid;
};

// The press-to-play control of one recording or voicemail.
class NativeRecordingPlayer : public QWidget {
    Q_OBJECT
public:
    NativeRecordingPlayer(PlazaAPI& api, const PlazaCallRecording& recording, const QString& label,
                          std::function<void()> signedOut, QWidget* parent = nullptr);
    NativeRecordingController& controller() { return *m_controller; }
    PlazaButton* button() const { return m_button; }
    PlazaLabel* errorLabel() const { return m_error; }

private:
    void redraw();
    NativeRecordingController* m_controller;
    PlazaButton* m_button;
    PlazaLabel* m_error;
};

// The selected call: caller, quick actions, history with recordings, missed-call details, number.
class NativeContactCard : public QWidget {
    Q_OBJECT
public:
    NativeContactCard(PlazaAPI& api, const PlazaCustomerCall& call, const QList<PlazaCustomerCall>& history,
                      std::function<void()> signedOut, NativeCallsLinks links, QWidget* parent = nullptr);
    const PlazaCustomerCall& call() const { return m_call; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PlazaCustomerCall m_call;
    QColor m_tint;
    QBoxLayout* m_centre = nullptr;
    QBoxLayout* m_actions = nullptr;
    PlazaLabel* m_linkProblem = nullptr;  // no application took the text message link
    QList<QBoxLayout*> m_historyRows;
};

// The detail column without a selected call: greeting, tips, the dial field.
class NativeCallsStart : public QWidget {
    Q_OBJECT
public:
    NativeCallsStart(PlazaCallMode mode, const std::optional<QString>& line, NativeCallsLinks links,
                     QWidget* parent = nullptr);
    QLineEdit* dialField() const { return m_number; }
    PlazaButton* callButton() const { return m_call; }
    void dial();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitButtons();
    NativeCallsLinks m_links;
    QLineEdit* m_number;
    PlazaButton* m_call;
    PlazaButton* m_meet = nullptr;
    QWidget* m_dialRow;
};

// The user's calling line and the phone that rings first.
class NativeCallingLine : public QWidget {
    Q_OBJECT
public:
    NativeCallingLine(PlazaPhonePaneModel& model, QWidget* parent = nullptr);
    QLineEdit* cellField() const { return m_cell; }
    PlazaButton* saveButton() const { return m_save; }
    // "My calling line · <number or Not assigned> · Ready|Paused".
    static QString title(const PlazaCallEmployee& mine, bool active);

private:
    void redraw();
    PlazaPhonePaneModel& m_model;
    QToolButton* m_disclosure;
    QWidget* m_content;
    QLineEdit* m_cell;
    PlazaButton* m_save;
};

class NativePhonePane : public QWidget {
    Q_OBJECT
public:
    // `filterMenu` builds the page's Show menu into the pane's header.
    NativePhonePane(PlazaAPI& api, std::function<void()> signedOut, NativeCallsLinks links,
                    std::function<QWidget*(QWidget* parent)> filterMenu, QWidget* parent = nullptr);
    PlazaPhonePaneModel& model() { return *m_model; }
    NativeContactCard* card() const;
    NativeCallsStart* start() const;
    QLineEdit* searchField() const { return m_search; }
    // Opens the calling-line editor (the gear button).
    void toggleCallingLine();
    // Below this width the recents and the card take the pane one at a time.
    static constexpr int kSideBySide = 540;
    // From this width the recents have their whole 340 beside a card of 360.
    static constexpr int kWhole = 700;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void rebuildList();
    void rebuildCard();
    void layoutColumns();
    void fitFavourites();
    // One at a time: the picked call's card takes the pane (the keyboard goes to "Recents"), or
    // the recents come back (the keyboard on the picked row).
    void showCardAlone(bool on);

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    NativeCallsLinks m_links;
    PlazaPhonePaneModel* m_model;
    bool m_started = false;
    QWidget* m_left;
    QWidget* m_divider;
    QWidget* m_cardRegion;
    QVBoxLayout* m_cardLayout;
    PlazaButton* m_back;  // "Recents", over the card while it takes the pane alone
    bool m_cardAlone = false;
    QWidget* m_cardWidget = nullptr;
    std::optional<PlazaCustomerCall> m_cardCall;
    QList<PlazaCustomerCall> m_cardHistory;
    bool m_cardIsStart = false;
    PlazaCallMode m_startMode = PlazaCallMode::work;
    std::optional<QString> m_startLine;
    QToolButton* m_gear;
    QLineEdit* m_search;
    QWidget* m_bannerHolder;
    QVBoxLayout* m_bannerLayout;
    QWidget* m_listHolder;
    QVBoxLayout* m_listLayout;
    QPointer<QWidget> m_linePopup;
    QList<QPointer<QWidget>> m_favouriteTiles;
};

class NativeCallBookView : public QWidget {
    Q_OBJECT
public:
    NativeCallBookView(PlazaAPI& api, std::function<void()> signedOut, PlazaCallBookModel::OpenRecord openRecord,
                       NativeCallsLinks links, QWidget* parent = nullptr);
    PlazaCallBookModel& model() { return *m_model; }
    QLineEdit* searchField() const { return m_search; }
    QAbstractButton* modeButton(PlazaCallMode mode) const { return mode == PlazaCallMode::team ? m_teamButton : m_workButton; }
    // The painted list of the book's rows (one Tab stop; the arrows walk the rows, Return calls,
    // the menu key offers every action of the row).
    QListView* list() const;
    // Where a row's button is drawn, in the list's viewport ("video", "call" or "add"); empty
    // when the row or that button is not there.
    QRect actionRect(const QString& id, const QString& action) const;
    // Opens a row's menu of actions, as the menu key does.
    QMenu* openMenu(const QString& id);

signals:
    // The user chose a mode with the switch.
    void modeChosen(PlazaCallMode mode);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    PlazaCallBookModel* m_model;
    bool m_started = false;
    QAbstractButton* m_teamButton;
    QAbstractButton* m_workButton;
    QLineEdit* m_search;
    QVBoxLayout* m_bannerLayout;
    QWidget* m_bannerHolder;
    QWidget* m_state;
    QWidget* m_spinner;
    PlazaLabel* m_stateText;
    QListView* m_list;
};

// Builds the conversations pane the Texts filter shows (given by the composition root).
using NativeTextsPaneBuilder = std::function<QWidget*(QWidget* parent)>;

class NativeCallsView : public QWidget {
    Q_OBJECT
public:
    NativeCallsView(PlazaAPI& api, const QString& section, std::function<void()> signedOut,
                    PlazaCallBookModel::OpenRecord openRecord, NativeCallsLinks links, NativeTextsPaneBuilder textsPane,
                    QWidget* parent = nullptr);
    PlazaCallsPageModel& model() { return *m_model; }
    NativeCallBookView* callBook() const { return m_book; }
    NativePhonePane* phonePane() const { return m_phone; }
    QWidget* textsPane() const { return m_texts; }
    // The Show menu's button of the pane showing.
    QToolButton* filterButton() const;
    // The call book's width for a page `width` wide: 290 while the phone pane keeps its whole
    // 700 beside it, then narrower (down to 200) so the recents keep theirs; on a narrower page
    // 290 again while the pane keeps 540, narrowing down to 200.
    static int bookWidth(int width);
    static constexpr int kBookWidth = 290, kBookLeast = 200;
    // The width the page states it needs: the book, its divider and the whole phone pane.
    static constexpr int kRoom = kBookWidth + 1 + NativePhonePane::kWhole;

signals:
    void tabChanged(const QString& tab);

protected:
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showRight();
    QWidget* makeFilterMenu(QWidget* parent);

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    NativeCallsLinks m_links;
    NativeTextsPaneBuilder m_textsBuilder;
    PlazaCallsPageModel* m_model;
    NativeCallBookView* m_book;
    QWidget* m_bookGround;
    QHBoxLayout* m_row;
    QPointer<NativePhonePane> m_phone;
    QPointer<QWidget> m_texts;
    QPointer<QWidget> m_right;
    QString m_rightTab;
};
