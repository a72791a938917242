// The embedded Brevane workspace lives in its own library with the web engine; it is loaded
// when the screen is first opened.
#pragma once

class PlazaAPI;
class PlazaUrlOpener;
class QWidget;

// The Brevane screen, or a page saying it is not available when the library cannot be loaded.
QWidget* loadBrevaneScreen(PlazaAPI& api, PlazaUrlOpener& urls, QWidget* parent = nullptr);
