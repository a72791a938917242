// The calls page's entry in the screen registry.
#pragma once

#include <QWidget>
#include <functional>

class PlazaScreenRegistry;
struct PlazaScreenRequest;

// Builds the conversations pane the page shows for its Texts filter.
using NativeCallsTextsPane = std::function<QWidget*(const PlazaScreenRequest& request, QWidget* parent)>;

void registerCallsScreen(PlazaScreenRegistry& registry, NativeCallsTextsPane textsPane = {});
