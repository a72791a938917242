// The chat page's sheets and confirmations, each a window-modal dialog that reads the page
// state and calls the page's operations: thread, edit, delete, new conversation, team, quick
// meeting, channel settings (with the archive confirmation), direct-message settings and the
// GIF picker.
#pragma once

#include <QDialog>
#include <QPoint>
#include <functional>

class PlazaChatModel;
class ChatMessageDelegate;
class ChatMediaCache;
class ChatTimelineModel;
class ChatTimelineView;
struct ChatRowHit;
struct PlazaMessage;

class ChatSheet : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    // Redraws from the page state.
    virtual void sync() {}
};

using ChatHitHandler = std::function<void(int row, ChatRowHit hit, QPoint at, ChatTimelineModel* timeline)>;
// The row menu; `view` is the timeline the row is in (its text can be selected there).
using ChatMenuHandler = std::function<void(const PlazaMessage& m, QPoint at, ChatTimelineView* view)>;

// Builds the sheet of a kind: "thread", "edit", "delete", "newRoom", "team", "meeting",
// "settings", "archive", "direct", "gif".
ChatSheet* chatBuildSheet(const QString& kind, PlazaChatModel& model, QWidget* parent, ChatMessageDelegate* rowLook,
                          ChatMediaCache* media, ChatHitHandler onHit, ChatMenuHandler onMenu);
