// The order of the support board's tasks board after board: titles' collation keys are kept from
// one task list to the next, so a list read again must still order by its own titles, in its own
// locale.
#include "support/support_task_query.h"

#include <gtest/gtest.h>

namespace {

PlazaSupportTask titled(const QString& id, const QString& title) {
    PlazaSupportTask t;
    t.id = id;
    t.title = title;
    t.status = QStringLiteral("To do");
    t.due_date = QStringLiteral("2026-03-10");
    t.priority = QStringLiteral("Normal");
    return t;
}

QStringList orderOf(const QList<PlazaSupportTask>& tasks, const QLocale& locale) {
    const PlazaSupportTaskIndex index(tasks, locale);
    QStringList out;
    for (const int i : index.order(QStringLiteral("due"))) out << index.at(i).id;
    return out;
}

TEST(SupportTaskOrder, EachBoardReadAgainOrdersByItsOwnTitles) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        const char* what;
        QList<PlazaSupportTask> tasks;
        QLocale locale;
        QStringList expected;
    };
    const Case cases[] = {
        {"first board", {titled("a", "Banana"), titled("b", "apple"), titled("c", "Cherry")}, english, {"b", "a", "c"}},
        {"the same places, other titles", {titled("a", "Cherry"), titled("b", "Banana"), titled("c", "apple")}, english,
         {"c", "b", "a"}},
        {"the same titles, other places", {titled("c", "apple"), titled("a", "Cherry"), titled("b", "Banana")}, english,
         {"c", "b", "a"}},
        {"Swedish puts Ä after Z", {titled("x", "Äpple"), titled("y", "Zebra")}, swedish, {"y", "x"}},
        {"German puts it with A", {titled("x", "Äpple"), titled("y", "Zebra")}, german, {"x", "y"}},
        {"and Swedish again", {titled("x", "Äpple"), titled("y", "Zebra")}, swedish, {"y", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(orderOf(c.tasks, c.locale), c.expected);
    }
}

}  // namespace
