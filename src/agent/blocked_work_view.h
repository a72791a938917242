// The reviewer's collapsible section of blocked agent work, between the header and the
// transcript of the panel and the page. It draws nothing for anyone else.
#pragma once

#include <QWidget>
#include <optional>

class PlazaBlockedWorkModel;
class QToolButton;
class QVBoxLayout;

class NativeOwnerBlockedWork : public QWidget {
    Q_OBJECT
public:
    explicit NativeOwnerBlockedWork(PlazaBlockedWorkModel& model, QWidget* parent = nullptr);
    QToolButton* disclosure() const { return m_toggle; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    PlazaBlockedWorkModel& m_model;
    QToolButton* m_toggle;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
    QString m_shape;  // what the body was built from
    // A resume pressed: the request and its place in the list, so that the keyboard goes back
    // to it (a failure) or to the request after it (resumed), unless the user moved it meanwhile.
    struct AfterResume {
        QString id;
        int index = 0;
        bool userMoved = false;
    };
    std::optional<AfterResume> m_afterResume;
    QMetaObject::Connection m_focusWatch;
    void placeFocusAfterResume();
};
