// The views of the support board's Work tab: the six built-in views, how a view id turns into a
// name and a base state, and the memory of the last view, its working state and the default
// view in the local preferences.
#pragma once

#include "support/support_view_state.h"

#include <QList>
#include <QString>
#include <optional>

class QSettings;

struct PlazaSupportBuiltInView {
    QString id;
    QString name;
    QString symbol;
    bool hidden = false;  // listed only while it is the active view
    PlazaSupportViewState state;

    // everything, me, review, late, week, today (hidden), in menu order.
    static const QList<PlazaSupportBuiltInView>& all();
    static std::optional<PlazaSupportBuiltInView> named(const QString& id);
};

namespace PlazaSupportViewSelection {
// A saved view of that id (its configuration), else the built-in view of that id, else none.
std::optional<PlazaSupportViewState> baseState(const QString& id, const QList<PlazaSupportSavedView>& savedViews);
// The saved view's name, else the built-in view's, else "Everything".
QString name(const QString& id, const QList<PlazaSupportSavedView>& savedViews);
}  // namespace PlazaSupportViewSelection

// The Work tab's memory over the preferences (a QSettings the caller owns).
class PlazaSupportViewMemory {
public:
    static constexpr const char* viewKey = "plaza.support.work.view";
    static constexpr const char* configKey = "plaza.support.work.config";
    static constexpr const char* defaultViewKey = "plaza.support.work.defaultView";

    // Null: the application's standard preferences, opened on each use.
    explicit PlazaSupportViewMemory(QSettings* settings = nullptr) : m_settings(settings) {}

    struct Selection {
        QString id;
        PlazaSupportViewState state;
        bool operator==(const Selection&) const = default;
    };
    // The default view with its base state; else the last view with its stored working state
    // (its base state when that does not decode); else "everything" with the base state.
    Selection launchSelection(const QList<PlazaSupportSavedView>& savedViews) const;
    // Stores the view id and the working state.
    void remember(const QString& viewID, const PlazaSupportViewState& state) const;

    std::optional<QString> defaultView() const;
    void setDefaultView(const QString& id) const;
    void clearDefaultView() const;

private:
    template <class F> auto with(F&& f) const;
    QSettings* m_settings;
};
