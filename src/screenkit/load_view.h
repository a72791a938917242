// Binds a screen's content to its load: the design system's pending state (loading, or the
// failure with "Try again", which reloads) until the first run succeeds, then the content.
// A reload after that keeps the content on screen; a failed reload shows the failure.
#pragma once

#include <QPointer>
#include <QWidget>

class PlazaLoad;
class PlazaPendingState;
class QStackedLayout;

class PlazaLoadView : public QWidget {
    Q_OBJECT
public:
    PlazaLoadView(PlazaLoad& load, QWidget* content, const QString& loadingTitle, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    PlazaPendingState* pending() const { return m_pending; }
    bool showsContent() const;

private:
    void follow();

    QPointer<PlazaLoad> m_load;
    QWidget* m_content;
    QString m_loadingTitle;
    QString m_shownError;
    PlazaPendingState* m_pending = nullptr;
    QStackedLayout* m_stack = nullptr;
};
