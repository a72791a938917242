// The desk's sheets and confirmations. Each is presented by one field of the desk model; one
// presenter shows whichever is set and clears it when the dialog is dismissed.
#pragma once

#include "books/owner_desk_model.h"

#include <QDialog>

class PlazaFileDialogs;

namespace NativeOwnerSheets {

// The sheet for the first presenting field that is set (none when none is), as a window-modal
// dialog at its width. `key` names it, so the presenter knows when its field clears.
QDialog* open(NativeOwnerModel& model, QWidget* parent, QString* key);
// Whether the field that presents the sheet named `key` is still set.
bool stillPresented(const NativeOwnerModel& model, const QString& key);
// Clears the field presenting the sheet named `key` (a dismissed sheet).
void dismiss(NativeOwnerModel& model, const QString& key);

// The confirmation for the first pending field that is set (none when none is), window-modal
// over `owner`'s window and a child of `owner` (it goes with it, and then acts on nothing). Its
// action runs on the record it names, and only while that record is still the pending one;
// closing it any other way clears the pending field.
QDialog* confirm(NativeOwnerModel& model, QWidget* owner, QString* key);
// What to tell the owner when a load replaced the record the open confirmation `key` names (it
// is gone or changed); empty while the record is as the confirmation shows it.
QString staleConfirmation(const NativeOwnerModel& model, const QString& key);
bool confirmationPending(const NativeOwnerModel& model, const QString& key);
void dismissConfirmation(NativeOwnerModel& model, const QString& key);

}  // namespace NativeOwnerSheets
