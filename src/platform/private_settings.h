// The client's settings file (QSettings in the user scope: appearance, drafts, the thought board,
// the time clock) is this user's alone: its folder mode 0700 and the file 0600. QSettings writes
// the file atomically (a new file moved into place) and keeps the permissions of the file it
// replaces, so making the file private once, before the first write, keeps it so.
#pragma once

#include <QString>

// Creates the settings file (empty) and its folder when missing and tightens them when they
// exist. False when that could not be done (the settings still work, as before).
bool plazaKeepSettingsPrivate(const QString& settingsFile);
// The same for the file QSettings() uses.
bool plazaKeepSettingsPrivate();
