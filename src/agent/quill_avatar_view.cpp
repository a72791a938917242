/*
 * Builds a fixed-size decorative circle holding the sparkles icon, hidden from accessibility and
 * repainted on a theme change because its colours are read while painting.
 */
#include "agent/quill_avatar_view.h"

#include "design/icons.h"
#include "design/widgets.h"

#include <QPainter>

namespace {
class Avatar : public QWidget {
public:
    Avatar(int size, QWidget* parent) : QWidget(parent) {
        setFixedSize(size, size);
        plaza::ui::setAccessibleHidden(this);
        plaza::ui::onThemeChange(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(PlazaTokens::border.current(), 0.5));
        p.setBrush(PlazaTokens::card.current());
        p.drawEllipse(r);
        // The icon keeps 22% clear on each side: at size 29 the circle is 28 wide, the inset 6.16
        // and the icon 15.68.
        const qreal inset = r.width() * 0.22;
        PlazaIcons::paint(&p, r.adjusted(inset, inset, -inset, -inset), QStringLiteral("sparkles"), PlazaTokens::primary.current());
    }
};
}  // namespace

QWidget* newQuillAvatar(int size, QWidget* parent) { return new Avatar(size, parent); }
