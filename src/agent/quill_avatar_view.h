// The agent's round avatar as the agent views draw it.
#pragma once

class QWidget;

// A decorative avatar `size` points across.
QWidget* newQuillAvatar(int size, QWidget* parent);
