/*
 * Maps views to descriptor rows and turns a route into a page widget. standard() fills the table
 * with placeholder builders, and screen libraries later swap in their own through setBuilder().
 * Registrations may be queued instead; the methods that read or change rows call settle() first,
 * so queued work runs in order before the table is used. build() falls back to a placeholder page
 * when a row or its builder yields nothing.
 */
#include "screenkit/screen_registry.h"

#include "screenkit/placeholder_screen.h"

#include <algorithm>
#include <utility>

PlazaScreenRegistry PlazaScreenRegistry::standard() {
    using V = PlazaScreenView;
    struct Row {
        V view;
        const char* name;
        const char* title;
        const char* area;
        const char* section;  // nullptr: none
    };
    // A null section becomes nullopt in the descriptor, meaning the view has no sections: mail
    // gets none, while agent opens on "New chat".
    static constexpr Row kRows[] = {
        {V::chat, "chat", "Messages", "Home", nullptr},
        {V::agent, "agent", "Quill", "Home", "New chat"},
        {V::mail, "mail", "Email", "", nullptr},
        {V::crmBoards, "crmBoards", "CRM", "CRM", "Lead Generation"},
        {V::productBoards, "productBoards", "Product Management", "CRM", "Maintenance"},
        {V::workPlan, "workPlan", "Work plan", "Sales", nullptr},
        {V::calls, "calls", "Calls", "", "Calls"},
        {V::marketScan, "marketScan", "Marketing", "Market Scan", nullptr},
        {V::documents, "documents", "Documents", "Docs", "Worksheets"},
        {V::paymentsDesk, "paymentsDesk", "Payments", "Payments", "All payments"},
        {V::moneyHome, "moneyHome", "Payments", "Payments", nullptr},
        {V::brevane, "brevane", "Brevane", "Brevane", nullptr},
        {V::ownerDesk, "ownerDesk", "Bookkeeping", "", nullptr},
        {V::booksHome, "booksHome", "Bookkeeping", "", "Dashboard"},
        {V::companyHome, "companyHome", "Company", "", "SOPs"},
        {V::companyAdmin, "companyAdmin", "My account", "", "My account"},
        {V::supportBoard, "supportBoard", "Websites", "", nullptr},
        {V::overview, "overview", "Work overview", "Overview", nullptr},
        {V::schedule, "schedule", "Calendar", "", nullptr},
    };
    PlazaScreenRegistry registry;
    for (const Row& r : kRows) {
        registry.add({QString::fromLatin1(r.name), QString::fromLatin1(r.title), QString::fromLatin1(r.area),
                      r.section ? std::optional<QString>(QString::fromLatin1(r.section)) : std::nullopt, r.view,
                      &PlazaScreenRegistry::placeholder});
    }
    return registry;
}

void PlazaScreenRegistry::addLater(PlazaScreenRegistration registration) {
    // Empty functions are dropped here because calling one in runLater() would throw.
    if (registration) m_later.append(std::move(registration));
}

void PlazaScreenRegistry::runLater() const {
    // Taken first: a registration that reads the registry finds nothing waiting.
    const QList<PlazaScreenRegistration> later = std::exchange(m_later, {});
    // Every registry object is made non-const (a registration only changes mutable state).
    auto& self = const_cast<PlazaScreenRegistry&>(*this);
    for (const PlazaScreenRegistration& registration : later) registration(self);
}

void PlazaScreenRegistry::add(PlazaScreenDescriptor descriptor) {
    settle();
    // Copied out first, so the key does not depend on a descriptor that is being moved from in the
    // same call.
    const PlazaScreenView view = descriptor.view;
    m_rows.insert(view, std::move(descriptor));
}

void PlazaScreenRegistry::setBuilder(PlazaScreenView view, PlazaScreenBuilder builder) {
    // Must come before the lookup: a waiting registration can insert rows, which may invalidate an
    // iterator taken earlier.
    settle();
    auto it = m_rows.find(view);
    if (it == m_rows.end()) {
        // A bare row carries only its view and builder; name, title and area stay empty. For an
        // existing row those fields are kept.
        PlazaScreenDescriptor row;
        row.view = view;
        it = m_rows.insert(view, row);
    }
    it->builder = std::move(builder);
}

// The result points into the table and is null for an unknown view. Use it at once, since a later
// insertion may move the rows.
const PlazaScreenDescriptor* PlazaScreenRegistry::find(PlazaScreenView view) const {
    settle();
    const auto it = m_rows.constFind(view);
    return it == m_rows.constEnd() ? nullptr : &*it;
}

const PlazaScreenDescriptor* PlazaScreenRegistry::find(const QString& name) const {
    settle();
    // The table is keyed by view, so a name needs a linear scan; the comparison is case-sensitive.
    for (const PlazaScreenDescriptor& row : m_rows)
        if (row.name == name) return &row;
    return nullptr;
}

QList<PlazaScreenDescriptor> PlazaScreenRegistry::rows() const {
    settle();
    QList<PlazaScreenDescriptor> out = m_rows.values();
    // QHash has no defined order, so sorting by enum value gives callers a stable one. The list is
    // a copy, and changing it leaves the registry alone.
    std::sort(out.begin(), out.end(), [](const PlazaScreenDescriptor& a, const PlazaScreenDescriptor& b) {
        return static_cast<int>(a.view) < static_cast<int>(b.view);
    });
    return out;
}

QWidget* PlazaScreenRegistry::placeholder(const PlazaScreenRequest& request) {
    // Created without a parent, so the caller must place it in a layout or otherwise take
    // ownership.
    return new PlazaPlaceholderScreen(request.route.title);
}

QWidget* PlazaScreenRegistry::build(const PlazaScreenRequest& request) const {
    const PlazaScreenDescriptor* row = find(request.route.view);
    QWidget* page = row && row->builder ? row->builder(request) : nullptr;
    if (page) return page;
    if (request.route.title.isEmpty() && row) {
        // The request is const, so the title is filled in on a copy. Example: if the builder for
        // calls returns null and the route has no title, the placeholder is headed "Calls".
        PlazaScreenRequest titled = request;
        titled.route.title = row->title;
        return placeholder(titled);
    }
    return placeholder(request);
}
