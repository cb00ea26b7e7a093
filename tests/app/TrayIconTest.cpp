// The tray icon's click decisions, the badge count and the icon's look.

#include "app/TodoBadge.h"
#include "app/TrayIconClicks.h"
#include "app/TrayIconImage.h"
#include "app/TrayIconView.h"
#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "platform/LauncherEntry.h"

#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

namespace {

using Clicks = TrayIconClicks;
using O = Clicks::Outcome;

struct ClickCase {
    const char *name;
    Clicks::Preferences prefs;
    Clicks::Modifiers modifiers;
    int clickCount;
    bool listsOnScreen;
    Clicks::Outcomes outcomes; // press and release together, highlight changes left out
};

Clicks::Outcomes withoutHighlight(Clicks::Outcomes outcomes)
{
    outcomes.removeAll(O::Highlight);
    outcomes.removeAll(O::Unhighlight);
    return outcomes;
}

class TrayIconClickTest : public ::testing::TestWithParam<ClickCase>
{
};

constexpr Clicks::Preferences None{false, false, false};
constexpr Clicks::Preferences Unhides{true, false, false};
constexpr Clicks::Preferences UnhidesAddsTodo{true, true, false};
constexpr Clicks::Preferences AddsTodo{false, true, false};
constexpr Clicks::Preferences AddsList{false, false, true};
constexpr Clicks::Modifiers NoKeys{false, false};
constexpr Clicks::Modifiers Ctrl{true, false};
constexpr Clicks::Modifiers Meta{false, true};

const ClickCase clickCases[] = {
    // With every click preference off the press opens the menu at once, whatever the count.
    {"NoPreferencesSingleOpensMenu", None, NoKeys, 1, true, {O::ShowMenu}},
    {"NoPreferencesDoubleOpensMenu", None, NoKeys, 2, true, {O::ShowMenu}},
    {"MetaOpensMenuWhateverThePreferences", UnhidesAddsTodo, Meta, 1, true, {O::ShowMenu}},
    {"CtrlActsOnReleaseWithoutMenu", None, Ctrl, 1, true, {O::LeftClick}},
    {"CtrlWithPreferencesToggles", UnhidesAddsTodo, Ctrl, 1, true, {O::LeftClick}},
    // Left click unhides, no double-click action: the lists toggle at once.
    {"UnhidesTogglesAtOnce", Unhides, NoKeys, 1, true, {O::LeftClick}},
    {"UnhidesSecondClickTogglesAgain", Unhides, NoKeys, 2, true, {O::LeftClick}},
    // With a double-click action a single click waits for the interval, unless no list is shown.
    {"UnhidesWithDoubleActionWaits", UnhidesAddsTodo, NoKeys, 1, true, {O::LeftClickAfterInterval}},
    {"UnhidesWithDoubleActionNoListsShowsAtOnce", UnhidesAddsTodo, NoKeys, 1, false, {O::LeftClick}},
    {"UnhidesWithDoubleActionDoubleClickAdds", UnhidesAddsTodo, NoKeys, 2, true, {O::CancelPending, O::DoubleClick}},
    // Without left-click unhiding, a single click opens the menu after the interval.
    {"DoubleActionOnlySingleClickMenuLater", AddsTodo, NoKeys, 1, true, {O::CancelPending, O::ShowMenuAfterInterval}},
    {"DoubleActionOnlyDoubleClickAdds", AddsList, NoKeys, 2, false, {O::CancelPending, O::DoubleClick}},
};

TEST_P(TrayIconClickTest, OutcomesOfAPressAndRelease)
{
    const ClickCase &c = GetParam();
    EXPECT_EQ(withoutHighlight(Clicks::click(c.prefs, c.modifiers, c.clickCount, c.listsOnScreen)), c.outcomes);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrayIconClickTest, ::testing::ValuesIn(clickCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TrayIconActionTest, LeftAndDoubleClickActions)
{
    EXPECT_EQ(Clicks::leftClickAction(Ctrl, true), Clicks::LeftAction::HideAllIncludingFloating);
    EXPECT_EQ(Clicks::leftClickAction(Ctrl, false), Clicks::LeftAction::ShowHideAll);
    EXPECT_EQ(Clicks::leftClickAction(NoKeys, true), Clicks::LeftAction::ShowHideAll);
    EXPECT_EQ(Clicks::doubleClickAction(AddsTodo), Clicks::DoubleAction::AddTodo);
    EXPECT_EQ(Clicks::doubleClickAction(AddsList), Clicks::DoubleAction::AddList);
    EXPECT_EQ(Clicks::doubleClickAction(Unhides), Clicks::DoubleAction::None);
    // The press highlights the icon; a waiting single click takes the highlight away again.
    EXPECT_TRUE(Clicks::mouseDown(UnhidesAddsTodo, NoKeys).contains(O::Highlight));
    EXPECT_TRUE(Clicks::mouseUp(UnhidesAddsTodo, NoKeys, 1, true).contains(O::Unhighlight));
}

// What keeps syncing from working shows under the program's name, and goes again with it.
TEST(TrayIconToolTipTest, ShowsTheNoteWhileThereIsOne)
{
    QString note;
    TrayIconView::Hooks hooks;
    hooks.note = [&note] { return note; };
    TrayIconView view(std::move(hooks), nullptr);
    const QString plain = view.trayIcon()->toolTip();
    EXPECT_TRUE(plain.startsWith(QLatin1String("Quilora "))) << qPrintable(plain);
    note = QStringLiteral("Sync folder missing: /media/usb/Quilora");
    view.refreshToolTip();
    EXPECT_EQ(view.trayIcon()->toolTip(), plain + QLatin1Char('\n') + note);
    note.clear();
    view.refreshToolTip();
    EXPECT_EQ(view.trayIcon()->toolTip(), plain);
}

// Two open todos (one urgent) in a shown list, three open todos in a closed list, plus todos
// that never count: a completed one and a repeating template.
class BadgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto shown = db.createNewTodoList();
        shown->setIsVisible(true);
        shown->addNewSubtodo(nullptr, nullptr)->setIsUrgent(true);
        const auto parent = shown->addNewSubtodo(nullptr, nullptr);
        shown->addNewSubtodo(parent, parent)->setIsCompleted(true);
        const auto closed = db.createNewTodoList();
        closed->setIsVisible(false);
        for (int i = 0; i < 3; ++i)
            closed->addNewSubtodo(nullptr, nullptr);
        closed->addNewSubtodo(nullptr, nullptr)->setIsRepeating(true);
    }
    QuiloraData db;
};

TEST_F(BadgeTest, CountsFollowTheThreePreferences)
{
    const struct {
        const char *what;
        TodoBadge::Settings settings;
        int count;
    } cases[] = {
        {"shown lists", {true, false, false}, 2},
        {"urgent only", {true, true, false}, 1},
        {"closed lists too", {true, false, true}, 5},
        {"closed lists, urgent only", {true, true, true}, 1},
        {"badge off", {false, false, true}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TodoBadge::count(db.lists(), c.settings), c.count);
    }
}

TEST(BadgeTextTest, LabelsAndIconTexts)
{
    const struct {
        int count;
        const char *label;
        const char *iconText;
    } cases[] = {{-1, "", ""}, {0, "", ""}, {1, "1", "1"}, {99, "99", "99"}, {100, "100", "99"}, {150, "150", "99"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(TodoBadge::label(c.count), QString::fromLatin1(c.label));
        EXPECT_EQ(TodoBadge::trayIconText(c.count), QString::fromLatin1(c.iconText));
    }
    // The taskbar entry hides its badge rather than showing a zero.
    EXPECT_EQ(LauncherEntry::properties(0).value("count-visible").toBool(), false);
    EXPECT_EQ(LauncherEntry::properties(7).value("count").toLongLong(), 7);
    EXPECT_EQ(LauncherEntry::properties(7).value("count-visible").toBool(), true);
    EXPECT_EQ(LauncherEntry().applicationUri(), QStringLiteral("application://app.quilora.Quilora.desktop"));
}

TEST(TrayIconImageTest, LookAndBadgeText)
{
    EXPECT_EQ(TrayIconImage::lookFor(true, true, true).imageName, QStringLiteral("notepad_color"));
    EXPECT_EQ(TrayIconImage::lookFor(true, false, false).textColor, QColor(Qt::red));
    EXPECT_EQ(TrayIconImage::lookFor(false, true, false).imageName, QStringLiteral("notepad_white"));
    EXPECT_EQ(TrayIconImage::lookFor(false, false, true).imageName, QStringLiteral("notepad_white"));
    EXPECT_EQ(TrayIconImage::lookFor(false, false, false).imageName, QStringLiteral("notepad"));
    EXPECT_EQ(TrayIconImage::lookFor(false, false, false).textColor, QColor(Qt::black));

    // A count paints text up to the right edge; without one the centred note leaves it empty.
    const auto look = TrayIconImage::lookFor(false, false, false);
    const auto inkInRightBottomCorner = [](const QImage &image) {
        int ink = 0;
        for (int y = image.height() / 2; y < image.height(); ++y)
            for (int x = image.width() - 2; x < image.width(); ++x)
                ink += qAlpha(image.pixel(x, y)) > 0;
        return ink;
    };
    EXPECT_EQ(inkInRightBottomCorner(TrayIconImage::paint(look, 0, 32)), 0);
    EXPECT_GT(inkInRightBottomCorner(TrayIconImage::paint(look, 7, 32)), 0);
}

// The tray icon as the program makes it: its tooltip names the build's version, and a switch of
// the desktop between light and dark themes (a new application palette) repaints it.
TEST(TrayIconViewTest, TooltipCarriesTheVersionAndTheIconFollowsTheTheme)
{
    const QPalette original = QApplication::palette();
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
    QApplication::setPalette(light);

    TrayIconView::Hooks hooks;
    hooks.badgeNumber = [] { return 3; };
    TrayIconView view(hooks, nullptr);
    EXPECT_EQ(view.trayIcon()->toolTip(), QStringLiteral("Quilora 2.0.3"));
    EXPECT_EQ(view.shownLook().imageName, QStringLiteral("notepad"));

    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
    QApplication::setPalette(dark);
    EXPECT_EQ(view.shownLook().imageName, QStringLiteral("notepad_white")) << "dark theme: the white note";
    EXPECT_EQ(view.shownLook().textColor, QColor(Qt::white));

    QApplication::setPalette(light);
    EXPECT_EQ(view.shownLook().imageName, QStringLiteral("notepad")) << "back to light: the dark note";
    QApplication::setPalette(original);
}

} // namespace
