// One readable line from a thread's or message's snippet, which may hold raw HTML, style
// sheets, comments and character references.
#pragma once

#include <QString>

struct PlazaMailPreview {
    static QString clean(const QString& snippet);
    static QString decodeEntities(const QString& text);
};
