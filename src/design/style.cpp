/*
 * Overrides two overflow arrows on top of the default style and installs that style on the
 * application.
 */
#include "design/style.h"

#include "design/icons.h"

#include <QApplication>
#include <QProxyStyle>

namespace {
class PlazaStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
        switch (icon) {
        case SP_ToolBarHorizontalExtensionButton: return PlazaIcons::icon(QStringLiteral("chevron.right"));
        case SP_ToolBarVerticalExtensionButton: return PlazaIcons::icon(QStringLiteral("chevron.down"));
        default: return QProxyStyle::standardIcon(icon, option, widget);
        }
    }
};
}  // namespace

namespace plaza::ui {
void installStyle() {
    // Without a widget application there is nothing to style, so the call does nothing.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // PlazaStyle has no Q_OBJECT, so qobject_cast could not recognise it.
    if (dynamic_cast<PlazaStyle*>(QApplication::style())) return;
    QApplication::setStyle(new PlazaStyle);
}
}  // namespace plaza::ui
