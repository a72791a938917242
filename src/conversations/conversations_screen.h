// The customer conversations pane as the calls page hosts it on its Texts filter.
#pragma once

class QWidget;
struct PlazaScreenRequest;

QWidget* makeTextsPane(const PlazaScreenRequest& request, QWidget* parent);
