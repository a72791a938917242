/*
 * Sets OpenGL context sharing, which Qt reads while QApplication is constructed.
 */
#include "brevane/brevane_screen.h"

#include <QCoreApplication>

void prepareBrevaneWebEngine() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }
