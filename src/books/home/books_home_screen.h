// The bookkeeping pages' entry in the screen registry.
#pragma once

#include <QWidget>
#include <functional>

class PlazaScreenRegistry;
struct PlazaScreenRequest;

// Builds the owner's Books and Payroll desk the pages open in their sheet (with no start tab)
// for the request the pages were built with. The composition root passes it, so the desk
// arrives with its Payroll pane.
using PlazaBooksDeskFactory = std::function<QWidget*(const PlazaScreenRequest& request, QWidget* parent)>;

void registerBooksHomeScreen(PlazaScreenRegistry& registry, PlazaBooksDeskFactory desk = {});
