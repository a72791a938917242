// The Brevane screen as the rest of the application sees it. This header pulls in no web
// engine headers; the web engine starts only when the screen is first made.
#pragma once

class PlazaAPI;
class PlazaUrlOpener;
class QWidget;

// Call in main() before the QApplication is created: the web engine shares OpenGL contexts
// with the application.
void prepareBrevaneWebEngine();

// The embedded Brevane workspace (NativeBrevaneWebView): asks the service for a handoff code
// when first shown and opens the workspace signed in, or the Brevane home page with a note.
// Links leaving the Brevane host open through `urls`.
QWidget* createBrevaneScreen(PlazaAPI& api, PlazaUrlOpener& urls, QWidget* parent = nullptr);
