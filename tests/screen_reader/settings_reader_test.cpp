// The Settings window as a screen reader outside the process reads it: a window named by its
// title, every Tab stop an element with a name (no unnamed filler), and choosing Dark with the reader's own press
// leaves the keyboard on Dark.
#include "reader_fixture.h"

#include "design/settings_window.h"

#include <QAction>
#include <QApplication>
#include <QTest>

namespace {

class SettingsRead : public ScreenReaderTest {
protected:
    static QList<const PlazaReadElement*> focused(const PlazaReadElement& t) {
        QList<const PlazaReadElement*> out;
        for (const PlazaReadElement* e : t.all())
            if (e->has(QStringLiteral("focused"))) out << e;
        return out;
    }
};

TEST_F(SettingsRead, EveryTabStopIsNamedAndDarkKeepsTheKeyboard) {
    QAction* settings = client.action(QStringLiteral("View"), QStringLiteral("Settings…"));
    ASSERT_TRUE(settings);
    settings->trigger();
    QWidget* window = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (window = PlazaSettingsWindow::window()) && window->isVisible(); }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const QString title = window->windowTitle();
    // The window reads as a window of its own, named by its title (not a filler).
    ASSERT_TRUE(readUntil([](const PlazaReadElement& t) { return !t.children.isEmpty(); }, title)) << lastTree();
    EXPECT_EQ(tree.children.first().role.toStdString(), "frame") << lastTree();
    EXPECT_EQ(tree.children.first().name, title) << lastTree();

    // A walk of Tab stops: each one the reader finds focused is named and is no filler.
    QStringList walked;
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now);
        ASSERT_TRUE(readUntil(
            [&](const PlazaReadElement& t) {
                const auto f = focused(t);
                return f.size() == 1 && (now->accessibleName().isEmpty() || f.first()->name == now->accessibleName());
            },
            title))
            << "stop " << i << ": " << now->metaObject()->className() << '\n'
            << lastTree();
        const PlazaReadElement* stop = focused(tree).first();
        EXPECT_FALSE(stop->name.isEmpty()) << "an unnamed stop (" << stop->role.toStdString() << ") after " << i + 1 << " Tabs";
        EXPECT_NE(stop->role, QLatin1String("filler")) << stop->name.toStdString();
        walked << stop->name;
    }

    // Back to Dark by keyboard and chosen with Space: the keyboard stays on Dark (it went on to
    // the "Blue" accent), as the reader tells.
    for (int i = 0; i < 12 && QApplication::focusWidget()->accessibleName() != QLatin1String("Dark"); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("Dark"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget()->isEnabled(); }));
    EXPECT_TRUE(readUntil(
        [&](const PlazaReadElement& t) {
            const auto f = focused(t);
            return f.size() == 1 && f.first()->name == QLatin1String("Dark");
        },
        title))
        << "walked: " << walked.join(QStringLiteral(", ")).toStdString() << "; focused: "
        << (focused(tree).isEmpty() ? std::string("none") : focused(tree).first()->name.toStdString()) << '\n'
        << lastTree();
    window->close();
}

}  // namespace
