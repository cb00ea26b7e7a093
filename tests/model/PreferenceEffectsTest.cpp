// What each preference setter does besides storing its value: its effects on the running
// program, the exclusions between settings, the delayed save and the change announcement.

#include "RecordTestSupport.h"

#include "model/TodoModelDelegate.h"
#include "model/TodoPreferences.h"
#include "platform/Alert.h"
#include "platform/Scheduler.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Effect = TodoModelDelegate::PreferenceEffect;
using recordtest::ScopedManualClock;

class EffectRecorder : public TodoModelDelegate
{
public:
    void applyPreferenceEffect(Effect effect) override { effects.append(effect); }
    int deepestTodoLevel() const override { return deepest; }
    QList<Effect> effects;
    int deepest = 0;
};

class PreferenceEffectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TodoModelDelegate::setCurrent(&delegate);
        alert::setPresenter([this](const alert::Request &request) {
            alerts.append(request.message);
            return alert::Response{answer, false};
        });
    }
    void TearDown() override
    {
        alert::setPresenter({});
        TodoModelDelegate::setCurrent(nullptr);
    }

    ScopedManualClock time;
    EffectRecorder delegate;
    TodoPreferences prefs;
    QStringList alerts;
    int answer = alert::FirstButton;
};

struct SetterCase {
    const char *name;
    std::function<void(TodoPreferences &)> set;
    QList<Effect> effects; // in order
    bool announced;        // "TodoPreferencesDidChange" a second later
};

class PreferenceSetterTest : public PreferenceEffectsTest, public ::testing::WithParamInterface<SetterCase>
{
};

const SetterCase setterCases[] = {
    {"StrikeoutOnlySaves", [](TodoPreferences &p) { p.setMarkCompletedTaskStrikeout(false); }, {Effect::SaveDatabaseDelayed}, false},
    {"ExportNoEmptyLineOnlySaves", [](TodoPreferences &p) { p.setTaskExportNoEmptyLine(true); }, {Effect::SaveDatabaseDelayed}, false},
    {"ActiveOpacityDoesNothing", [](TodoPreferences &p) { p.setActiveWindowOpacity(0.5); }, {}, false},
    {"GrayIsAChange", [](TodoPreferences &p) { p.setMakeCompletedTaskGray(false); }, {Effect::SaveDatabaseDelayed}, true},
    {"RemovalDelayChecksAtOnce", [](TodoPreferences &p) { p.setRemoveCompletedTasksDelay(5); },
     {Effect::CheckTodosToRemove, Effect::SaveDatabaseDelayed}, true},
    {"UserColourRepaintsSwatches", [](TodoPreferences &p) { p.setUserBackgroundColor(0x123456); },
     {Effect::RefreshColorMenuItems, Effect::SaveDatabaseDelayed}, true},
    {"ColourModeRemakesGrids", [](TodoPreferences &p) { p.setBackgroundColorsMode(3); },
     {Effect::SetupMenuImages, Effect::SaveDatabaseDelayed}, true},
    {"TranslucentOpacity", [](TodoPreferences &p) { p.setTranslucentWindowOpacity(0.8); },
     {Effect::SetupListWindowsOpacities, Effect::SaveDatabaseDelayed}, true},
    {"MarginLinesRedraw", [](TodoPreferences &p) { p.setDrawVerticalMarginLines(false); },
     {Effect::RefreshListWindows, Effect::SaveDatabaseDelayed}, true},
    {"BadgeSettingsRecount", [](TodoPreferences &p) { p.setShowUrgentOnly(true); },
     {Effect::SetupBadge, Effect::SaveDatabaseDelayed}, true},
    {"AllWorkspaces", [](TodoPreferences &p) { p.setShowListsOnAllWorkspaces(true); },
     {Effect::SetupShowOnAllWorkspaces, Effect::SaveDatabaseDelayed}, true},
    {"AutomaticHeightRelayouts", [](TodoPreferences &p) { p.setAutomaticHeightCalculation(true); },
     {Effect::LayoutListWindows, Effect::SaveDatabaseDelayed}, true},
    {"SpacingRelayoutsRows", [](TodoPreferences &p) { p.setVerticalSpacing(5); },
     {Effect::LayoutRows, Effect::SaveDatabaseDelayed}, true},
    {"Spellchecking", [](TodoPreferences &p) { p.setDisableSpellchecking(true); },
     {Effect::SetupSpellchecking, Effect::SaveDatabaseDelayed}, true},
    {"SyncSwitch", [](TodoPreferences &p) { p.setShouldSyncWithFolder(true); },
     {Effect::ToggleSync, Effect::SaveDatabaseDelayed}, true},
    {"ColouredIconRedrawsTheTrayIcon", [](TodoPreferences &p) { p.setColoredSystemIcon(false); },
     {Effect::SetupTrayIcon, Effect::SaveDatabaseDelayed}, true},
    {"ShortcutRegisteredAgain", [](TodoPreferences &p) { p.setShortcutAddTask(Shortcut{1, 0x100000}); },
     {Effect::SetupGlobalShortcuts, Effect::SaveDatabaseDelayed}, true},
    {"ShortcutByKey", [](TodoPreferences &p) { p.setShortcutForDefaultsKey(std::nullopt, "shortcutShowHideLists"); },
     {Effect::SetupGlobalShortcuts, Effect::SaveDatabaseDelayed}, true},
    {"ShortcutByUnknownKeyDoesNothing", [](TodoPreferences &p) { p.setShortcutForDefaultsKey(std::nullopt, "other"); }, {}, false},
};

TEST_P(PreferenceSetterTest, EffectsAndAnnouncement)
{
    const SetterCase &c = GetParam();
    QSignalSpy announced(&prefs, &TodoPreferences::preferencesDidChange);
    c.set(prefs);
    EXPECT_EQ(delegate.effects, c.effects);
    time.clock.advance(999);
    EXPECT_EQ(announced.size(), 0);
    time.clock.advance(1);
    EXPECT_EQ(announced.size(), c.announced ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PreferenceSetterTest, ::testing::ValuesIn(setterCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PreferenceEffectsTest, ABurstOfChangesIsAnnouncedOnceASecondAfterTheLast)
{
    QSignalSpy announced(&prefs, &TodoPreferences::preferencesDidChange);
    prefs.setShowBadge(false);
    time.clock.advance(200);
    prefs.setHideOnEscape(true);
    time.clock.advance(200);
    prefs.setReturnKeyAddsTodo(false);
    time.clock.advance(999);
    EXPECT_EQ(announced.size(), 0);
    time.clock.advance(1);
    EXPECT_EQ(announced.size(), 1);
    time.clock.advance(5000);
    EXPECT_EQ(announced.size(), 1);
}

TEST_F(PreferenceEffectsTest, TaskbarEntryAndTrayIconAreNeverBothHidden)
{
    prefs.setShowTrayIcon(false);
    prefs.setHideTaskbarEntry(true);
    EXPECT_TRUE(prefs.showTrayIcon()) << "hiding the Dock icon brings the tray icon back";
    EXPECT_TRUE(delegate.effects.contains(Effect::SetupTrayIcon));
    EXPECT_TRUE(delegate.effects.contains(Effect::ShowHideTaskbarEntry));

    prefs.setShowTrayIcon(false);
    EXPECT_FALSE(prefs.hideTaskbarEntry()) << "hiding the tray icon brings the Dock icon back";
    EXPECT_FALSE(prefs.showTrayIcon());
}

TEST_F(PreferenceEffectsTest, MutualExclusions)
{
    prefs.setMoveCompletedTaskDown(true);
    prefs.setRemoveCompletedTasks(true);
    EXPECT_FALSE(prefs.moveCompletedTaskDown());
    EXPECT_TRUE(delegate.effects.contains(Effect::CheckTodosToRemove));

    delegate.effects.clear();
    prefs.setMoveCompletedTaskDown(true);
    EXPECT_FALSE(prefs.removeCompletedTasks());
    EXPECT_FALSE(delegate.effects.contains(Effect::CheckTodosToRemove)) << "no removal check when turned off";

    prefs.setTrayIconDoubleClickAddsTodo(true);
    prefs.setTrayIconDoubleClickAddsTodoList(true);
    EXPECT_FALSE(prefs.trayIconDoubleClickAddsTodo());
    prefs.setTrayIconDoubleClickAddsTodo(true);
    EXPECT_FALSE(prefs.trayIconDoubleClickAddsTodoList());
}

TEST_F(PreferenceEffectsTest, OpacitiesFollowEachOther)
{
    prefs.setActiveWindowOpacity(0.4);
    prefs.setInactiveWindowOpacity(0.6);
    EXPECT_EQ(prefs.activeWindowOpacity(), 1.0);
    prefs.setTranslucentWindowOpacity(0.8);
    EXPECT_EQ(prefs.inactiveTranslucentWindowOpacity(), 0.8 * 0.699999988079071);
}

TEST_F(PreferenceEffectsTest, LoweringTheDepthLimitAsksFirst)
{
    prefs.setMaximumTodoLevel(2);
    EXPECT_TRUE(alerts.isEmpty()) << "raising the limit needs no question";
    delegate.deepest = 2;

    QSignalSpy announced(&prefs, &TodoPreferences::preferencesDidChange);
    answer = alert::SecondButton; // "Cancel"
    prefs.setMaximumTodoLevel(1);
    EXPECT_EQ(alerts, QStringList{"Warning!"});
    EXPECT_EQ(prefs.maximumTodoLevel(), 2);
    time.clock.advance(1000);
    EXPECT_EQ(announced.size(), 1) << "a refusal is announced too";

    answer = alert::FirstButton; // "Proceed"
    delegate.effects.clear();
    prefs.setMaximumTodoLevel(0);
    EXPECT_EQ(prefs.maximumTodoLevel(), 0);
    EXPECT_TRUE(delegate.effects.contains(Effect::LimitAllListsToTopLevel));

    // No todo deeper than the new limit: no question.
    alerts.clear();
    delegate.deepest = 0;
    prefs.setMaximumTodoLevel(-1);
    prefs.setMaximumTodoLevel(0);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(PreferenceEffectsTest, ImplementingADictionaryOfChanges)
{
    EXPECT_TRUE(prefs.implementChanges({}));
    EXPECT_TRUE(prefs.implementChanges({{"ShowBadge", false}, {"removeCompletedTasksDelay", 2}, {"hideDockIcon", true}}));
    EXPECT_FALSE(prefs.showBadge());
    EXPECT_EQ(prefs.removeCompletedTasksDelay(), 120);
    EXPECT_TRUE(prefs.hideTaskbarEntry());
    EXPECT_TRUE(delegate.effects.contains(Effect::SetupBadge)) << "the setters' effects take place";

    EXPECT_FALSE(prefs.implementChanges({{"textColors", QVariantList{}}, {"drawRedLines", false}}));
    EXPECT_FALSE(prefs.drawVerticalMarginLines()) << "known keys still apply";
}

TEST_F(PreferenceEffectsTest, DefaultFontAndNewListColours)
{
    EXPECT_EQ(TodoPreferences::defaultFont().pointSizeF(), 12.0);
    prefs.setUserDefinedDefaultFont(QFont(QStringLiteral("Liberation Serif"), 17));
    EXPECT_EQ(TodoPreferences::defaultFont().pointSize(), 17);

    prefs.setBackgroundColorsMode(1);
    EXPECT_EQ(prefs.colorForNewList(), ColorInt(0xFDF498));
    prefs.setBackgroundColorsMode(6);
    prefs.setUserBackgroundColor(0x102030);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(prefs.colorForNewList(), ColorInt(0x102030));
    EXPECT_EQ(prefs.arrayOfCurrentBackgroundColors(), (QList<ColorInt>{0x102030}));
    prefs.setBackgroundColorsMode(9);
    EXPECT_FALSE(prefs.arrayOfCurrentBackgroundColors().has_value());
}

} // namespace
