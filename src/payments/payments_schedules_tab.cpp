// The desk's Schedules tab: the recurring card charges, each with its Manage menu.
#include "payments/payments_view.h"

#include "design/badges.h"
#include "design/banners.h"
#include "money/money_text.h"
#include "payments/payments_view_parts.h"

#include <QMenu>
#include <QVBoxLayout>

using namespace PlazaPaymentsUI;
using namespace plaza::payments;

// Without loaded schedules this gives the loading or retry page. Otherwise it draws the empty
// state or a page of hold banners and plan rows, and leaves an updater for each button whose
// enabled state can change later.
QWidget* NativePaymentsView::buildSchedules() {
    if (!m_desk.schedules) return unavailable(QStringLiteral("schedules"));
    const QList<PlazaPaymentSchedule>& plans = m_desk.schedules->plans;
    // While a schedule's outcome is uncertain, the full page is built even without plans: the
    // empty state has no room for the hold banners that explain it.
    if (plans.isEmpty() && !m_desk.scheduleUncertain()) {
        // A terminal that is not loaded does not count as off, so the button is still offered;
        // canStartNewSchedule then decides whether it can be pressed.
        const bool off = m_desk.terminal && m_desk.terminal->mode == QLatin1String("off");
        auto* empty = new PlazaEmptyState(QStringLiteral("No recurring charges"), QStringLiteral("calendar.badge.clock"),
                                          QStringLiteral("Recurring charges bill a saved card on a schedule."),
                                          off ? std::nullopt : std::optional<QString>(QStringLiteral("New recurring charge")),
                                          off ? PlazaAction() : PlazaAction([this] { m_desk.prepareNewSchedule(); }));
        // There is a button only when a title was given above, hence the check for null.
        if (PlazaButton* b = empty->actionButton()) m_updaters.push_back([this, b] { b->setEnabled(m_desk.canStartNewSchedule()); });
        return empty;
    }
    QVBoxLayout* column = nullptr;
    QScrollArea* area = page(nullptr, &column);
    addHoldBanners(column, {Desk::planHolds(), Desk::planChangeHold(QString())});
    // No plans at this point means that only the banners are shown, without an empty card under
    // them.
    if (!plans.isEmpty()) {
        auto* rows = new PlazaListCard;
        for (const PlazaPaymentSchedule& plan : plans) {
            auto* r = new QWidget;
            auto* h = new QHBoxLayout(r);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(12);
            auto* info = new QVBoxLayout;
            info->setSpacing(3);
            info->addWidget(text(plan.title, PlazaTokens::Typeface::bodyStrong()));
            info->addWidget(text(plan.client_name + kDot + plan.cadence + kDot + QStringLiteral("next ") + plan.next_date,
                                 caption(), PlazaTokens::mutedForeground));
            h->addLayout(info, 1);
            h->addWidget(new PlazaStatusPill(plan.status, planTone(plan.status)));
            auto* amount = text(plazaMoneyText(plan.amount), figures(14));
            amount->setFixedWidth(110);
            amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            h->addWidget(amount);
            // A cancelled plan, or one without its terminal value set, is shown for reading only.
            if (plan.terminal && plan.status != QLatin1String("Cancelled")) {
                auto* manage = button(QStringLiteral("Manage"), PlazaButtonStyle::Variant::outline, QStringLiteral("chevron.down"));
                manage->setAccessibleName(QStringLiteral("Manage ") + plan.title);
                auto* menu = new QMenu(manage);
                // An active plan offers Pause and Cancel, a paused one Resume and Cancel, and one
                // with any other status just Cancel. The menu is fixed when built; a changed
                // status alters tabSignature and so brings a new row with a new menu.
                if (plan.status == QLatin1String("Active"))
                    menu->addAction(QStringLiteral("Pause"), this, [this, plan] { m_desk.askScheduleChange(plan, QStringLiteral("pause")); });
                if (plan.status == QLatin1String("Paused"))
                    menu->addAction(QStringLiteral("Resume"), this, [this, plan] { m_desk.askScheduleChange(plan, QStringLiteral("resume")); });
                // The plan is captured by value, as the desk may replace its list while this menu
                // is open.
                menu->addAction(QStringLiteral("Cancel"), this, [this, plan] { m_desk.askScheduleChange(plan, QStringLiteral("cancel")); });
                attachMenu(manage, menu);
                // canManage is asked again at every refresh, so the button follows the desk's
                // state without the row being built again.
                m_updaters.push_back([this, manage, plan] { manage->setEnabled(m_desk.canManage(plan)); });
                h->addWidget(manage);
            }
            rows->addRow(r);
        }
        column->addWidget(rows);
    }
    column->addStretch(1);
    return area;
}
