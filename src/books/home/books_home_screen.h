// The bookkeeping pages' entry in the screen registry.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class PlazaAPI;
class PlazaClock;
class PlazaFileDialogs;
class PlazaScreenRegistry;

// Builds the owner's Books and Payroll desk the pages open in their sheet (with no start tab).
// The composition root passes it, so the desk arrives with its Payroll pane.
struct PlazaBooksDeskRequest {
    PlazaAPI& api;
    std::function<void()> signedOut;
    PlazaClock* clock = nullptr;
    PlazaFileDialogs* files = nullptr;
};
using PlazaBooksDeskFactory = std::function<QWidget*(const PlazaBooksDeskRequest& request, QWidget* parent)>;

void registerBooksHomeScreen(PlazaScreenRegistry& registry, PlazaBooksDeskFactory desk = {});
