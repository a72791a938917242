// The Brevane screen as the rest of the application sees it. This header pulls in no web
// engine headers; the web engine starts only when the screen is first made.
#pragma once

class PlazaAPI;
class PlazaUrlOpener;
class QWidget;

// For a program that links the web engine directly: call in main() before the QApplication is
// created, so the web engine shares OpenGL contexts with the application. (The client loads
// the web engine on first use and sets the sharing up then.)
void prepareBrevaneWebEngine();

// The embedded Brevane workspace (NativeBrevaneWebView): asks the service for a handoff code
// when first shown and opens the workspace signed in, or the Brevane home page with a note.
// Links leaving the Brevane host open through `urls`.
QWidget* createBrevaneScreen(PlazaAPI& api, PlazaUrlOpener& urls, QWidget* parent = nullptr);
