// The screens the router can build, one descriptor row per feature view. The rows are filled
// where the application is assembled (PlazaApplication): each screen library offers a
// registration function, e.g. `void registerChatScreen(PlazaScreenRegistry&)`, and the
// composition root calls it. A view without a registered builder shows a placeholder page.
#pragma once

#include "screenkit/record_sheet_model.h"
#include "screenkit/screen_request.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The kinds of the new-conversation sheet (the header's create menu opens it).
enum class PlazaNewConversationKind { dm, channel };

// What a part of the workspace outside the router is given (huddle bar and invitation, the
// new-conversation sheet).
struct PlazaPlaceRequest {
    PlazaAPI& api;
    PlazaNavigation& navigation;
    std::function<void()> signedOut;
    PlazaHuddleEngine* huddle = nullptr;
    QWidget* parent = nullptr;
    PlazaClipboard* clipboard = nullptr;
};
using PlazaPlaceBuilder = std::function<QWidget*(const PlazaPlaceRequest&)>;
// The sheet calls `close` when it is done or cancelled.
using PlazaNewConversationBuilder =
    std::function<QWidget*(PlazaNewConversationKind kind, std::function<void()> close, const PlazaPlaceRequest&)>;

struct PlazaScreenDescriptor {
    QString name;   // stable name of the view ("chat", "crmBoards", ...)
    QString title;  // the page title when the route gives none
    // The access area the view's data belongs to; the router builds the view only when the
    // account has it (besides the destination rules). Empty: no area of its own.
    QString accessArea;
    // The section key the view opens on when the destination names none; none: no sections.
    std::optional<QString> defaultSection;
    PlazaScreenView view = PlazaScreenView::chat;
    PlazaScreenBuilder builder;
};

class PlazaScreenRegistry;
using PlazaScreenRegistration = std::function<void(PlazaScreenRegistry&)>;

class PlazaScreenRegistry {
public:
    // The client's rows: every view with its name, title, area and default section, and a
    // placeholder page as its builder.
    static PlazaScreenRegistry standard();

    // A registration run on the registry's first use rather than now (each copy runs it on its
    // own first use), so a client that opens on its sign-in card never runs it. Registrations
    // and changes keep their order: any use runs the waiting registrations first.
    void addLater(PlazaScreenRegistration registration);
    // Runs the waiting registrations now (before copies are made that would each run them).
    void settle() const {
        if (!m_later.isEmpty()) runLater();
    }

    // Adds the row, replacing the row of the same view.
    void add(PlazaScreenDescriptor descriptor);
    // Replaces only the builder of a view's row (adding a bare row when there is none).
    void setBuilder(PlazaScreenView view, PlazaScreenBuilder builder);

    const PlazaScreenDescriptor* find(PlazaScreenView view) const;
    const PlazaScreenDescriptor* find(const QString& name) const;
    bool has(PlazaScreenView view) const { return find(view) != nullptr; }
    QList<PlazaScreenDescriptor> rows() const;

    // Builds the route's view; a view without a builder (or a builder giving nothing) gets
    // a placeholder page titled with the route's title.
    QWidget* build(const PlazaScreenRequest& request) const;
    static QWidget* placeholder(const PlazaScreenRequest& request);

    // The record sheet's two pages: the customer profile and the full client record.
    void setProfilePage(PlazaRecordPageBuilder builder) { settle(); m_profile = std::move(builder); }
    void setClientRecordPage(PlazaRecordPageBuilder builder) { settle(); m_clientRecord = std::move(builder); }
    const PlazaRecordPageBuilder& profilePage() const { settle(); return m_profile; }
    const PlazaRecordPageBuilder& clientRecordPage() const { settle(); return m_clientRecord; }

    // The workspace's other places: the new-conversation sheet of the header's create menu,
    // the huddle bar under the page (while a huddle is joined), the huddle invitation in
    // the top trailing corner, and the assistant panel beside the page (while the
    // navigation's panel flag is set; a new one each time it opens).
    void setQuillPanel(PlazaPlaceBuilder builder) { settle(); m_quillPanel = std::move(builder); }
    const PlazaPlaceBuilder& quillPanel() const { settle(); return m_quillPanel; }
    void setNewConversationSheet(PlazaNewConversationBuilder builder) { settle(); m_newConversation = std::move(builder); }
    void setHuddleBar(PlazaPlaceBuilder builder) { settle(); m_huddleBar = std::move(builder); }
    void setHuddleInvitation(PlazaPlaceBuilder builder) { settle(); m_huddleInvitation = std::move(builder); }
    const PlazaNewConversationBuilder& newConversationSheet() const { settle(); return m_newConversation; }
    const PlazaPlaceBuilder& huddleBar() const { settle(); return m_huddleBar; }
    const PlazaPlaceBuilder& huddleInvitation() const { settle(); return m_huddleInvitation; }

private:
    // Reading a registry may run its waiting registrations, so its state is mutable: a
    // registry read through a const reference still fills itself.
    void runLater() const;

    mutable QList<PlazaScreenRegistration> m_later;
    mutable QHash<PlazaScreenView, PlazaScreenDescriptor> m_rows;
    mutable PlazaRecordPageBuilder m_profile;
    mutable PlazaRecordPageBuilder m_clientRecord;
    mutable PlazaNewConversationBuilder m_newConversation;
    mutable PlazaPlaceBuilder m_huddleBar;
    mutable PlazaPlaceBuilder m_huddleInvitation;
    mutable PlazaPlaceBuilder m_quillPanel;
};

// The hook through which the composition root registers the screens.
