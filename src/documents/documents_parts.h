// Small widgets the documents screens share: the rounded search field, and a sheet's
// window-modal dialog frame.
#pragma once

#include "design/painted_parts.h"
#include "design/tokens.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLineEdit;
class QVBoxLayout;
class PlazaAPI;
class PlazaBanner;
class PlazaButton;
class PlazaLabel;

// The foot of a new-draft sheet, added to `column`: the error line (a warning symbol and a
// wrapping text in the destructive colour), then "Creating…", "Open the draft" (hidden until the
// sheet has a draft a read found to offer), Cancel (rejects `sheet`) and "Create draft", none a
// default button (Return in the fields creates nothing).
struct PlazaDraftSheetFoot {
    QWidget* errorRow;
    PlazaLabel* errorText;
    QWidget* progress;
    PlazaButton* open;
    PlazaButton* create;
};
PlazaDraftSheetFoot plazaAddDraftSheetFoot(QDialog* sheet, QVBoxLayout* column);

// Opens the sheet `build` makes (a sheet that calls `created(id)` or `cancelled()`),
// window-modal over `owner`, unless there is no builder or `slot` still holds an open one.
// `slot` (a member of `owner`) holds the sheet while it is open; `created(id)` closes it and
// then calls `onCreated(id)`, `cancelled()` closes it; neither does anything once `owner` is
// gone.
void plazaOpenBuiltSheet(QWidget* owner,
                         const std::function<QDialog*(QWidget* parent, PlazaAPI& api, std::function<void()> signedOut,
                                                      std::function<void(const QString&)> created,
                                                      std::function<void()> cancelled)>& build,
                         PlazaAPI& api, const std::function<void()>& signedOut, QPointer<QDialog>& slot,
                         std::function<void(const QString&)> onCreated);

// A banner whose wrapped message takes the height of its lines at the width it gets (the
// banner's message gives up its height-for-width otherwise, and asks for three lines).
PlazaBanner* plazaFittedBanner(PlazaBanner* banner);
// Return in this field runs its own action (its returnPressed) and does not also press the
// sheet's default button.
void plazaKeepReturn(QLineEdit* field);

// A magnifying glass and a plain text field on a rounded ground; the focus ring follows the
// field's focus.
class PlazaDocumentsSearchField : public PlazaSearchFrame {
    Q_OBJECT
public:
    PlazaDocumentsSearchField(const QString& placeholder, const PlazaColor& ground, bool bordered,
                              QWidget* parent = nullptr);
};

// A window-modal sheet on the popover surface, `width` wide; Escape runs reject().
class PlazaDocumentsSheet : public QDialog {
    Q_OBJECT
public:
    PlazaDocumentsSheet(const QString& title, int width, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
