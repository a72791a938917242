// The company home: the header with the page's name, its subtitle and "Company settings", and
// one of three pages chosen by the destination's section ("SOPs", "Thought board", "HR"; any
// other section or none shows "SOPs"). The settings screen opens in a window-modal sheet.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class MoneyHomeTitle;
class NativeAuth;
class PlazaAPI;
class PlazaClock;
class PlazaScreenEnvironment;
class QDialog;
class QVBoxLayout;

class NativeCompanyHome : public QWidget {
    Q_OBJECT
public:
    NativeCompanyHome(PlazaAPI& api, NativeAuth* auth, std::function<void()> signedOut, PlazaScreenEnvironment* environment,
                      PlazaClock* clock = nullptr, QWidget* parent = nullptr);

    // The page for a section: the section when it is one of the three exactly, else "SOPs".
    static QString pageFor(const std::optional<QString>& section);
    // The user id of the company pages: the session's id, or "signed-out".
    QString userID() const;
    const QString& page() const { return m_page; }
    QWidget* pageWidget() const { return m_content; }
    // Opens the "Company settings" sheet (one at a time).
    void openSettings();
    QDialog* settingsSheet() const { return m_sheet; }

private:
    void showPage(const QString& page, bool force);

    PlazaAPI& m_api;
    NativeAuth* m_auth;
    std::function<void()> m_signedOut;
    PlazaClock* m_clock;
    QPointer<PlazaScreenEnvironment> m_environment;
    MoneyHomeTitle* m_title;
    QVBoxLayout* m_host;
    QWidget* m_settingsButton = nullptr;
    QWidget* m_content = nullptr;
    QString m_page;
    QString m_shownUser;
    QPointer<QDialog> m_sheet;
};
