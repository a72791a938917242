/*
 * Resolves a view id to a name and a state, saved views before built-in ones, and keeps the last
 * view, its working state and the default view in the preferences. At launch the stored ids go
 * through the same resolution, so an id whose view has been deleted is passed over. The memory
 * caches nothing; each call reads or writes the preferences.
 */
#include "support/support_views.h"

#include <QSettings>

const QList<PlazaSupportBuiltInView>& PlazaSupportBuiltInView::all() {
    static const QList<PlazaSupportBuiltInView> views = [] {
        using S = PlazaSupportViewState;
        // Each state starts from the default and changes only the fields its view is about, so
        // "late" keeps the list layout and the sort by due date.
        S me = S::base();
        me.layout = QStringLiteral("me");
        S review = S::base();
        review.statuses = {QStringLiteral("Needs review")};
        review.group = QStringLiteral("client");
        S late = S::base();
        late.due = QStringLiteral("late");
        late.group = QStringLiteral("client");
        S week = S::base();
        week.due = QStringLiteral("week");
        week.group = QStringLiteral("due");
        S today = S::base();
        today.due = QStringLiteral("today");
        today.group = QStringLiteral("client");
        return QList<PlazaSupportBuiltInView>{
            {"everything", "Everything", "square.stack.3d.up", false, S::base()},
            {"me", "My work", "person.crop.circle", false, me},
            {"review", "Needs review", "checkmark.shield", false, review},
            {"late", "Late", "alarm", false, late},
            {"week", "Next 7 days", "calendar", false, week},
            {"today", "Due today", "calendar.badge.clock", true, today},
        };
    }();
    return views;
}

std::optional<PlazaSupportBuiltInView> PlazaSupportBuiltInView::named(const QString& id) {
    for (const PlazaSupportBuiltInView& v : all())
        if (v.id == id) return v;
    return std::nullopt;
}

std::optional<PlazaSupportViewState> PlazaSupportViewSelection::baseState(const QString& id,
                                                                           const QList<PlazaSupportSavedView>& saved) {
    // Saved views are searched first, so one whose id equalled a built-in id would hide the
    // built-in view here and in name().
    for (const PlazaSupportSavedView& v : saved)
        if (v.id == id) return PlazaSupportViewState::fromConfig(v.config);
    if (const auto builtIn = PlazaSupportBuiltInView::named(id)) return builtIn->state;
    return std::nullopt;
}

QString PlazaSupportViewSelection::name(const QString& id, const QList<PlazaSupportSavedView>& saved) {
    for (const PlazaSupportSavedView& v : saved)
        if (v.id == id) return v.name;
    if (const auto builtIn = PlazaSupportBuiltInView::named(id)) return builtIn->name;
    return QStringLiteral("Everything");
}

// Runs f on the caller's settings, or on a local QSettings that is gone when this returns, so f
// must return values, not references into it. The return type is deduced, so this definition has
// to stand above the methods that call it.
template <class F> auto PlazaSupportViewMemory::with(F&& f) const {
    if (m_settings) return f(*m_settings);
    QSettings settings;
    return f(settings);
}

PlazaSupportViewMemory::Selection PlazaSupportViewMemory::launchSelection(
    const QList<PlazaSupportSavedView>& savedViews) const {
    return with([&](QSettings& s) -> Selection {
        const QVariant defaultID = s.value(QLatin1String(defaultViewKey));
        // isValid() tells a missing key from a stored one. A default view that no longer resolves
        // falls through to the last view instead of ending the search.
        if (defaultID.isValid()) {
            const QString id = defaultID.toString();
            if (const auto state = PlazaSupportViewSelection::baseState(id, savedViews)) return {id, *state};
        }
        const QVariant lastID = s.value(QLatin1String(viewKey));
        if (lastID.isValid()) {
            const QString id = lastID.toString();
            if (const auto base = PlazaSupportViewSelection::baseState(id, savedViews)) {
                // The working state is read only together with a last view that still resolves, so
                // the filters of a deleted view are not carried over to another.
                const QVariant config = s.value(QLatin1String(configKey));
                if (config.isValid())
                    if (const auto stored = PlazaSupportViewState::decodeStored(config.toByteArray()))
                        return {id, *stored};
                return {id, *base};
            }
        }
        return {QStringLiteral("everything"), PlazaSupportViewState::base()};
    });
}

void PlazaSupportViewMemory::remember(const QString& viewID, const PlazaSupportViewState& state) const {
    with([&](QSettings& s) {
        // The two values belong together: launchSelection takes the stored state as that of this
        // view.
        s.setValue(QLatin1String(viewKey), viewID);
        s.setValue(QLatin1String(configKey), state.encoded());
        return 0;
    });
}

std::optional<QString> PlazaSupportViewMemory::defaultView() const {
    return with([](QSettings& s) -> std::optional<QString> {
        const QVariant v = s.value(QLatin1String(defaultViewKey));
        if (!v.isValid()) return std::nullopt;
        return v.toString();
    });
}

void PlazaSupportViewMemory::setDefaultView(const QString& id) const {
    with([&](QSettings& s) {
        s.setValue(QLatin1String(defaultViewKey), id);
        return 0;
    });
}

void PlazaSupportViewMemory::clearDefaultView() const {
    with([](QSettings& s) {
        s.remove(QLatin1String(defaultViewKey));
        return 0;
    });
}
