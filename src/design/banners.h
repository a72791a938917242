// Screen states: banners (failure or outcome, with an optional retry), loading states,
// inline progress, empty states and the pending state that picks between loading and
// failure.
#pragma once

#include "design/tones.h"
#include "design/widgets.h"

#include <functional>

class PlazaButton;
class PlazaSymbolView;
class QVBoxLayout;

using PlazaAction = std::function<void()>;

class PlazaBanner : public QWidget {
    Q_OBJECT
public:
    PlazaBanner(PlazaTone tone, const QString& title, const QString& message, const QString& symbol = {},
                PlazaAction retry = {}, const QString& retryTitle = QStringLiteral("Try again"), QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    void setTitle(const QString& title);
    void setTone(PlazaTone tone);
    PlazaTone tone() const { return m_tone; }
    // Replaces the retry action; an empty one hides the button.
    void setRetry(PlazaAction retry);
    // The symbol shown: the given one, else the tone's.
    QString shownSymbol() const;
    static QString defaultSymbol(PlazaTone tone);
    PlazaButton* retryButton() const { return m_retryButton; }

signals:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColors();
    PlazaTone m_tone;
    QString m_symbol;
    PlazaAction m_retry;
    PlazaSymbolView* m_symbolView;
    PlazaLabel* m_title;
    PlazaLabel* m_message;
    PlazaButton* m_retryButton;
};

// A destructive banner without title, padded for a page; "Try again" when it can retry.
class PlazaErrorBanner : public QWidget {
    Q_OBJECT
public:
    PlazaErrorBanner(const QString& message, PlazaAction retry = {}, QWidget* parent = nullptr);
    void setMessage(const QString& message);
    void setRetry(PlazaAction retry);
    PlazaBanner* banner() const { return m_banner; }

private:
    PlazaBanner* m_banner;
};

// An outcome notice on the pill scale with the caller's symbol, padded for a page.
class PlazaNoticeBanner : public QWidget {
    Q_OBJECT
public:
    PlazaNoticeBanner(const QString& message, const QString& symbol, PlazaPillTone tone, QWidget* parent = nullptr);
    void setMessage(const QString& message);
    PlazaBanner* banner() const { return m_banner; }

private:
    PlazaBanner* m_banner;
};

// A write whose answer was lost and that no read could tell about: its notice (what may have
// happened, what to check) and "I checked", which lifts the hold once the user has looked.
class PlazaHeldBanner : public QWidget {
    Q_OBJECT
public:
    PlazaHeldBanner(const QString& notice, PlazaAction checked, QWidget* parent = nullptr);
    void setMessage(const QString& message);
    PlazaBanner* banner() const { return m_banner; }

private:
    PlazaBanner* m_banner;
};

// A spinner and a title, centred in all the room it gets.
class PlazaLoadingState : public QWidget {
    Q_OBJECT
public:
    explicit PlazaLoadingState(const QString& title, QWidget* parent = nullptr);
    void setTitle(const QString& title);

private:
    PlazaLabel* m_title;
};

// A small spinner and a title in one row, no frame.
class PlazaInlineProgress : public QWidget {
    Q_OBJECT
public:
    explicit PlazaInlineProgress(const QString& title, QWidget* parent = nullptr);
    void setTitle(const QString& title);

private:
    PlazaLabel* m_title;
};

// A symbol tile, a title, an optional line of text and an optional action button.
class PlazaEmptyState : public QWidget {
    Q_OBJECT
public:
    PlazaEmptyState(const QString& title, const QString& symbol, const QString& message = {},
                    const std::optional<QString>& actionTitle = std::nullopt, PlazaAction action = {},
                    QWidget* parent = nullptr);
    PlazaButton* actionButton() const { return m_button; }

private:
    PlazaButton* m_button = nullptr;
};

// What a screen says when its first load failed, in a load's words: what went wrong (the first
// sentence of `error`), then "Check your connection, then retry.".
QString plazaLoadFailureText(const QString& error);

// Loading while `error` is empty; otherwise "This could not load" with the failure message
// (or the error) and "Try again" when it can retry.
class PlazaPendingState : public QWidget {
    Q_OBJECT
public:
    PlazaPendingState(const QString& loadingTitle, const QString& error = {},
                      const std::optional<QString>& failureMessage = std::nullopt, PlazaAction retry = {},
                      QWidget* parent = nullptr);
    void setError(const QString& error, const std::optional<QString>& failureMessage = std::nullopt);
    bool isShowingFailure() const { return !m_error.isEmpty(); }
    QWidget* content() const { return m_content; }

private:
    void rebuild();
    QString m_loadingTitle;
    QString m_error;
    std::optional<QString> m_failureMessage;
    PlazaAction m_retry;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
};
