// Small widgets the documents screens share: the rounded search field, and a sheet's
// window-modal dialog frame.
#pragma once

#include "design/painted_parts.h"
#include "design/tokens.h"

#include <QDialog>
#include <QWidget>

class QLineEdit;
class PlazaBanner;

// A banner whose wrapped message takes the height of its lines at the width it gets (the
// banner's message gives up its height-for-width otherwise, and asks for three lines).
PlazaBanner* plazaFittedBanner(PlazaBanner* banner);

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
