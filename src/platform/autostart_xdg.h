// "Open at Login" on a freedesktop session: ~/.config/autostart/quill-plaza.desktop
// ($XDG_CONFIG_HOME/autostart), pointing at the running binary.
#pragma once

#include "platform/platform.h"

class PlazaXdgAutostart : public PlazaAutostart {
public:
    // `executable` defaults to the running binary; `configHome` to $XDG_CONFIG_HOME or ~/.config,
    // read at every call.
    explicit PlazaXdgAutostart(QString executable = {}, QString configHome = {});

    bool isEnabled() const override;
    bool setEnabled(bool enabled) override;
    QString lastError() const override { return m_error; }

    QString entryPath() const;
    // The entry's text as written.
    QString entryText() const;
    // One desktop-entry Exec argument, quoted and escaped (empty when it cannot be written).
    static QString execArgument(const QString& path);

private:
    QString executable() const;

    QString m_executable;
    QString m_configHome;
    QString m_error;
};
