// The taskbar count through the LauncherEntry protocol (com.canonical.Unity.LauncherEntry),
// which KDE Plasma, Dash to Dock/Panel and Plank show. Sending never fails without a bus.
#pragma once

#include "platform/platform.h"

#include <QDBusConnection>
#include <optional>

class PlazaLauncherBadge : public PlazaBadge {
public:
    PlazaLauncherBadge();  // the session bus, connected on first use
    explicit PlazaLauncherBadge(const QDBusConnection& bus);

    void setLabel(const QString& label) override;
    QString label() const override { return m_label; }

    static constexpr const char* appUri = "application://quill-plaza.desktop";
    static constexpr const char* objectPath = "/com/canonical/unity/launcherentry/quill_plaza";
    static constexpr const char* interface = "com.canonical.Unity.LauncherEntry";

    // The count a label stands for ("3" -> 3, "99+" -> 99); none when it shows no count.
    static std::optional<qint64> countOf(const QString& label);

private:
    std::optional<QDBusConnection> m_bus;
    QString m_label;
};
