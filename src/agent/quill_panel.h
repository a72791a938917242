// NativeQuillPanel: the narrow column beside every page in which the user talks to the
// Quill agent about the page they are on.
#pragma once

#include <QWidget>
#include <functional>

// Declares the panel widget that puts the agent conversation, the blocked-work view, the
// page-scope segments and the composer into one column. State sits in two model objects, the child
// widgets are its views, and the accessors hand both out. The class holds only pointers and
// references to these types, so forward declarations are enough here and a file that calls into
// them must include their own headers.
class PlazaAPI;
class PlazaNavigation;
class PlazaQuillPanelModel;
class PlazaBlockedWorkModel;
class NativeQuillMessages;
class NativeQuillComposer;
class NativeOwnerBlockedWork;
class PlazaSegment;
class PlazaButton;

class NativeQuillPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 360;

    // `copy` puts a text on the clipboard.
    NativeQuillPanel(PlazaAPI& api, PlazaNavigation& navigation, std::function<void()> signedOut,
                     std::function<void(QString)> copy, QWidget* parent = nullptr);

    PlazaQuillPanelModel& model() { return *m_model; }
    PlazaBlockedWorkModel& review() { return *m_review; }
    NativeQuillMessages* messages() const { return m_messages; }
    NativeQuillComposer* composer() const { return m_composer; }
    PlazaButton* closeButton() const { return m_close; }
    PlazaButton* refreshButton() const { return m_refresh; }
    PlazaSegment* hereSegment() const { return m_here; }
    PlazaSegment* allSegment() const { return m_all; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void redraw();

    // These pointers have no initialiser, so the constructor has to set them before an accessor or
    // an event handler uses them.
    PlazaQuillPanelModel* m_model;
    PlazaBlockedWorkModel* m_review;
    QWidget* m_dot;
    PlazaButton* m_refresh;
    PlazaButton* m_close;
    PlazaSegment* m_here;
    PlazaSegment* m_all;
    NativeOwnerBlockedWork* m_reviewView;
    NativeQuillMessages* m_messages;
    NativeQuillComposer* m_composer;
};
