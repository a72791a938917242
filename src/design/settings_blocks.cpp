/*
 * Builds the widgets that settings panes are put together from and paints them with the current
 * PlazaTokens colours. The colours are looked up in each paintEvent, so a theme change needs only
 * a repaint, which the constructors arrange through onThemeChange. A pane starts its column with
 * plazaPaneLayout, then adds sections; a section stacks rows and dividers inside one card, and a
 * row places its trailing control beside the text. Controls may be handed over without a parent,
 * as the row or the card's layout adopts them.
 */
#include "design/settings_blocks.h"

#include "design/icons.h"

#include <QBoxLayout>
#include <QPainter>

// ---- PlazaSwitch ---------------------------------------------------------------------

PlazaSwitch::PlazaSwitch(const QString& accessibleName, QWidget* parent) : QAbstractButton(parent) {
    // A QAbstractButton is not checkable by default; without this a click would neither change
    // isChecked() nor emit toggled, which the panes listen to.
    setCheckable(true);
    setFixedSize(38, 22);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(accessibleName);
    plaza::ui::setAccessibleRole(this, QAccessible::CheckBox);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.5);
    // At 38 by 22 the track is 36 by 20 starting at (1, 1), so the antialiased edge stays inside
    // the widget.
    const QRectF track(1, 1, width() - 2, height() - 2);
    const QColor fill = isChecked() ? PlazaTokens::primary.current() : PlazaTokens::input.current();
    plaza::ui::paintRoundedBox(&p, track, track.height() / 2, fill, QColor(), 0);
    const qreal d = track.height() - 4;
    // The knob is 20 - 4 = 16 wide and keeps 2 from either end of the track: x is 1 + 2 = 3 when
    // off and 37 - 2 - 16 = 19 when on.
    const qreal x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    p.setPen(Qt::NoPen);
    // A faint dark disc half a pixel lower than the knob gives it a shadow; it has to be drawn
    // first so the white disc covers all but its lower edge.
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(QRectF(x, track.top() + 2.5, d, d));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
    if (hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(rect()), height() / 2.0);
}

// ---- PlazaSettingsIconTile -----------------------------------------------------------

PlazaSettingsIconTile::PlazaSettingsIconTile(PlazaSettingsPane pane, QWidget* parent) : QWidget(parent), m_pane(pane) {
    setFixedSize(24, 24);
    plaza::ui::setAccessibleHidden(this);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

PlazaColor PlazaSettingsIconTile::tileColor(PlazaSettingsPane pane) {
    switch (pane) {
    case PlazaSettingsPane::appearance: return PlazaColor::dynamic(0x1F61E0, 0x0A84FF);
    case PlazaSettingsPane::quill: return PlazaColor::dynamic(0x7A4FD6, 0xBF5AF2);
    case PlazaSettingsPane::files: return PlazaColor::dynamic(0x1F9D55, 0x30D158);
    case PlazaSettingsPane::photos: return PlazaColor::dynamic(0xD6337E, 0xFF6AC1);
    case PlazaSettingsPane::general: return PlazaColor::dynamic(0x5B6470, 0x98A2B3);
    case PlazaSettingsPane::account: return PlazaColor::dynamic(0xD9651C, 0xFF9F0A);
    }
    // Reached only by a value outside the cases above; it gets the same grey as the general pane.
    return PlazaColor::dynamic(0x5B6470, 0x98A2B3);
}

void PlazaSettingsIconTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    plaza::ui::paintRoundedBox(&p, QRectF(rect()), 6, tileColor(m_pane).current(), QColor(), 0);
    // The 14 wide symbol is centred in the 24 wide tile: 5 + 14 + 5.
    PlazaIcons::paint(&p, QRectF(5, 5, 14, 14), plaza::appearance::symbol(m_pane), Qt::white);
}

// ---- PlazaPaneHeader -----------------------------------------------------------------

PlazaPaneHeader::PlazaPaneHeader(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(4);
    auto* t = new PlazaLabel(title, PlazaTokens::Typeface::system(22, QFont::Bold), PlazaTokens::foreground, this);
    t->setHeading(true);
    column->addWidget(t);
    column->addWidget(new PlazaLabel(subtitle, PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, this));
}

// ---- PlazaSettingsSection ------------------------------------------------------------

namespace {

// Paints only the card's background and border. It sets up no theme callback itself; the section
// that creates it asks for its repaint.
class SectionCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        plaza::ui::paintRoundedBox(&p, QRectF(rect()), 10, PlazaTokens::card.current(), PlazaTokens::border.current(), 1);
    }
};

}  // namespace

PlazaSettingsSection::PlazaSettingsSection(const QString& title, const QString& footer, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* t = new PlazaLabel(title, PlazaTokens::Typeface::sectionTitle(), PlazaTokens::foreground, this);
    t->setHeading(true);
    column->addWidget(t);
    m_card = new SectionCard(this);
    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(0);
    column->addWidget(m_card);
    // The footer is created empty and filled by setFooter at the end of the constructor, so the
    // rule that hides an empty footer lives in one place.
    m_footer = new PlazaLabel({}, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, this);
    column->addWidget(m_footer);
    plaza::ui::onThemeChange(m_card, [this] { m_card->update(); });
    setFooter(footer);
}

// The card's layout reparents the content to the card, whatever parent the caller gave it, so the
// card then owns it.
void PlazaSettingsSection::addContent(QWidget* content) { m_cardLayout->addWidget(content); }

// The divider goes in above the content, so using this for a card's first row would draw a line
// along the card's top edge.
void PlazaSettingsSection::addRowWithDivider(QWidget* content) {
    m_cardLayout->addWidget(new PlazaSettingsDivider(m_card));
    m_cardLayout->addWidget(content);
}

void PlazaSettingsSection::setFooter(const QString& footer) {
    m_footer->setText(footer);
    // A hidden label takes no room in the column, so a section without a footer leaves no gap
    // under its card.
    m_footer->setVisible(!footer.isEmpty());
}

// Asks isHidden() and not isVisible(): a footer that has text is also not visible while its window
// is still unshown, and would then wrongly read as empty.
QString PlazaSettingsSection::footer() const { return m_footer->isHidden() ? QString() : m_footer->text(); }

// ---- PlazaSettingsRow ----------------------------------------------------------------

PlazaSettingsRow::PlazaSettingsRow(const QString& title, const QString& detail, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_trailing(trailing) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    m_title = new PlazaLabel(title, PlazaTokens::Typeface::body(), PlazaTokens::foreground, this);
    text->addWidget(m_title);
    // The detail is fixed at construction: no member keeps its label, and an empty detail makes
    // none, so the title stands alone in the row's height.
    if (!detail.isEmpty()) text->addWidget(new PlazaLabel(detail, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, this));
    // The text takes all spare width, which pushes the trailing control to the far edge.
    row->addLayout(text, 1);
    row->setAlignment(text, Qt::AlignVCenter);
    if (m_trailing) {
        m_trailing->setParent(this);
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
}

void PlazaSettingsRow::setTitle(const QString& title) { m_title->setText(title); }

QString PlazaSettingsRow::title() const { return m_title->text(); }

void PlazaSettingsRow::setTrailing(QWidget* trailing) {
    // The cast holds because the constructor installs a QHBoxLayout; the row's layout must not be
    // exchanged for another kind.
    auto* row = static_cast<QHBoxLayout*>(layout());
    if (m_trailing) {
        row->removeWidget(m_trailing);
        // Deletion waits for the event loop because the old control may be the sender of the click
        // being handled, as with the "Turn on" button of PlazaQuillPane. Until then it is still a
        // child of the row, so it is hidden to keep it from showing beside its successor. The new
        // control must therefore be a different widget from the old one.
        m_trailing->deleteLater();
        m_trailing->hide();
    }
    m_trailing = trailing;
    if (m_trailing) {
        m_trailing->setParent(this);
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
        // A child added to a parent that is already on screen stays hidden until it is shown
        // explicitly.
        m_trailing->show();
    }
}

// ---- PlazaSettingsDivider ------------------------------------------------------------

PlazaSettingsDivider::PlazaSettingsDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    plaza::ui::setAccessibleHidden(this);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaSettingsDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Only the leading side is indented: at a width of 500 the line covers x 16 to 499.
    p.fillRect(QRect(16, 0, width() - 16, 1), PlazaTokens::border.current());
}

// The pane must not have a layout yet. The returned column belongs to the pane, and callers append
// their sections to it below the header.
QVBoxLayout* plazaPaneLayout(QWidget* pane, const QString& title, const QString& subtitle) {
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->setAlignment(Qt::AlignTop);
    column->addWidget(new PlazaPaneHeader(title, subtitle, pane));
    return column;
}
