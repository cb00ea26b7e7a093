/*
 * Tests the preferences window from its plain decisions up to real key presses. The first tables
 * check how stored values map to controls and back, with no window involved. The PreferencesWindow
 * fixture then opens the real window on a temporary settings file, with a host that counts calls
 * and a fake hot key service. Its tests go one of two ways: they work a control and read the
 * preference, or change a preference, call initializePanels() to load it and read the control.
 * Loading must never write back, which several tests check through the host's count of saves.
 */
#include "ShellTestSupport.h"

#include "model/TodoDefaultAppearance.h"
#include "model/TodoPreferences.h"
#include "panels/ShortcutRecorder.h"
#include "panels/TodoPreferencesControls.h"
#include "panels/ColorSelectMenuItemView.h"
#include "panels/TodoPreferencesHost.h"
#include "panels/TodoPreferencesWindow.h"
#include "AccessibleNames.h"
#include "platform/ShortcutKeys.h"
#include "platform/SystemSounds.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QScreen>
#include <QToolBar>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

// The program's own sounds live in the application library's resources.
static void initResources()
{
    // The macro declares a function of the global namespace, so it cannot be used inside a
    // namespace; that is why this helper stands before the unnamed one.
    Q_INIT_RESOURCE(quilora);
}

namespace {

using namespace TodoPreferencesControls;

// ---- Plain decisions

struct DelayCase {
    const char *name;
    // Any stored number, including ones that match no entry.
    qint64 minutes;
    int index;
};

// A value between two entries goes up to the next one as far as a day: 11 is past the ten minutes
// of entry 1 and gives 2, 721 is past twelve hours and gives the day. Between a day and a week the
// border is halfway through the week: 5040 minutes still show the day, 5041 the week. Negative
// values count as zero, and anything larger stays at the last entry.
const DelayCase kDelayCases[] = {
    {"Negative", -5, 0},  {"Zero", 0, 0},          {"Ten", 10, 1},        {"Eleven", 11, 2},
    {"Hour", 60, 4},      {"TwelveHours", 720, 5}, {"JustOver", 721, 6},  {"ThreeAndHalfDays", 5040, 6},
    {"Week", 5041, 7},    {"Huge", 35791394, 7},
};

class RemovalDelay : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P(RemovalDelay, StoredMinutesSelectEntry)
{
    EXPECT_EQ(removalDelayIndex(GetParam().minutes), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Panels, RemovalDelay, ::testing::ValuesIn(kDelayCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RemovalDelayEntries, EntriesStoreTheirMinutes)
{
    EXPECT_EQ(removalDelayTexts().size(), 8);
    EXPECT_EQ(removalDelayTexts().at(6), QStringLiteral("In a day"));
    EXPECT_EQ(removalDelayMinutes(6), 1440);
    EXPECT_EQ(removalDelayMinutes(0), 0);
    EXPECT_EQ(removalDelayMinutes(7), 10080);
    // An index outside the list, such as the -1 of a combo box with nothing selected, gives no
    // value instead of the nearest entry.
    EXPECT_FALSE(removalDelayMinutes(-1));
    EXPECT_FALSE(removalDelayMinutes(8));
    // Every entry reads back as itself.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(removalDelayIndex(*removalDelayMinutes(i)), i);
}

// Two controls share one number: the box stores -1 for unlimited or 0 for no subtodos, the level
// list stores 1, 2 or -1.
TEST(SubtaskLevels, CheckboxItemsAndShownItem)
{
    EXPECT_EQ(maximumLevelForCheckbox(true), -1);
    EXPECT_EQ(maximumLevelForCheckbox(false), 0);
    EXPECT_EQ(maximumLevelForItem(0), 1);
    EXPECT_EQ(maximumLevelForItem(1), 2);
    EXPECT_EQ(maximumLevelForItem(2), -1);
    EXPECT_EQ(levelItemFor(-1), 2);
    EXPECT_EQ(levelItemFor(2), 1);
    EXPECT_EQ(levelItemFor(1), 0);
    // No item stands for these, so the list gets no selection from them; 0 belongs to the box
    // alone.
    EXPECT_FALSE(levelItemFor(5));
    EXPECT_FALSE(levelItemFor(0));
}

struct SpacingCase {
    const char *name;
    double slider, stored;
    // Empty when there is nothing new to store.
    std::optional<double> result;
};

// Only whole parts are compared: 5.9 is still 5 and stores nothing, 6.1 stores 6. A stored 3.4 has
// the whole part 3, so a slider at 3.0 leaves the fraction as it is.
const SpacingCase kSpacingCases[] = {
    {"SameWholePart", 5.9, 5, std::nullopt},
    {"NextWhole", 6.1, 5, 6.0},
    {"Down", 4.0, 5, 4.0},
    {"StoredFraction", 3.0, 3.4, std::nullopt},
};

class Spacing : public ::testing::TestWithParam<SpacingCase>
{
};

TEST_P(Spacing, OnlyNewWholeNumbersAreStored)
{
    EXPECT_EQ(verticalSpacingChange(GetParam().slider, GetParam().stored), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Panels, Spacing, ::testing::ValuesIn(kSpacingCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Sliders, OpacityAndTabsAndFont)
{
    // The slider works in whole percent, the preference in a fraction of 1.
    EXPECT_DOUBLE_EQ(opacityFromSlider(85), 0.85);
    EXPECT_EQ(sliderFromOpacity(0.85), 85);
    EXPECT_EQ(sizeForTab(QStringLiteral("tab_1")), QSize(600, 420));
    EXPECT_EQ(sizeForTab(QStringLiteral("tab_3")), QSize(600, 500));
    EXPECT_EQ(sizeForTab(QStringLiteral("tab_4")), QSize(600, 450));
    EXPECT_EQ(sizeForTab(QStringLiteral("tab_5")), QSize(600, 150));
    EXPECT_EQ(sizeForTab(QStringLiteral("tab_6")), QSize(600, 330));
    // The blank page shown while the window changes from one tab's size to another.
    EXPECT_EQ(sizeForTab(QStringLiteral("tab_empty")), QSize(600, 354));
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(13.5);
    // The fraction of the size is cut, not rounded: 13.5 shows as 13.
    EXPECT_EQ(fontDisplayName(font), QStringLiteral("Font: Helvetica, 13"));
}

// ---- The shortcut recorder

struct RecorderCase {
    const char *name;
    QKeyCombination keys;
    ShortcutRecorder::Outcome outcome;
};

// A letter needs a modifier other than Shift, since with Shift alone it is ordinary typing; a
// function key may stand alone. A modifier pressed first arrives as a key of its own, as in the
// last row, and the recorder goes on waiting.
const RecorderCase kRecorderCases[] = {
    {"CtrlShiftT", Qt::CTRL | Qt::SHIFT | Qt::Key_T, ShortcutRecorder::Outcome::Record},
    {"AltSpace", Qt::ALT | Qt::Key_Space, ShortcutRecorder::Outcome::Record},
    {"FunctionKeyAlone", QKeyCombination(Qt::Key_F5), ShortcutRecorder::Outcome::Record},
    {"PlainLetterRefused", QKeyCombination(Qt::Key_T), ShortcutRecorder::Outcome::Refuse},
    {"ShiftLetterRefused", Qt::SHIFT | Qt::Key_T, ShortcutRecorder::Outcome::Refuse},
    {"TakenByMenuRefused", Qt::CTRL | Qt::Key_N, ShortcutRecorder::Outcome::Refuse},
    {"BackspaceClears", QKeyCombination(Qt::Key_Backspace), ShortcutRecorder::Outcome::Clear},
    {"DeleteClears", QKeyCombination(Qt::Key_Delete), ShortcutRecorder::Outcome::Clear},
    {"EscapeCancels", QKeyCombination(Qt::Key_Escape), ShortcutRecorder::Outcome::Cancel},
    {"ModifierAloneWaits", Qt::CTRL | Qt::Key_Control, ShortcutRecorder::Outcome::Wait},
};

class Recorder : public ::testing::TestWithParam<RecorderCase>
{
};

TEST_P(Recorder, KeyPressOutcome)
{
    // The recorder asks about shortcuts in their stored form, so they are turned back into Qt keys
    // before the comparison. Ctrl+N plays the part of a menu command.
    const auto taken = [](const Shortcut &s) {
        return ShortcutKeys::toQt(s) == QKeyCombination(Qt::CTRL | Qt::Key_N);
    };
    const auto result = ShortcutRecorder::interpret(GetParam().keys, taken);
    EXPECT_EQ(result.outcome, GetParam().outcome);
    // Only a recorded outcome has to carry a shortcut.
    if (result.outcome == ShortcutRecorder::Outcome::Record) {
        ASSERT_TRUE(result.shortcut);
        // The stored form converts back to the keys pressed.
        EXPECT_EQ(ShortcutKeys::toQt(*result.shortcut), GetParam().keys);
    }
}

INSTANTIATE_TEST_SUITE_P(Panels, Recorder, ::testing::ValuesIn(kRecorderCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- The window

class FakePreferencesHost : public TodoPreferencesHost
{
public:
    bool runsOnStartup() const override { return loginItem; }
    void setRunsOnStartup(bool runs) override { loginItem = runs; }
    // No value means there is no list to preview, and the window then shows its hint instead.
    std::optional<QString> exportPreview(bool withTitle) const override
    {
        if (!hasList)
            return std::nullopt;
        return withTitle ? QStringLiteral("Home\nMilk") : QStringLiteral("Milk");
    }
    HotKeyService *hotKeyService() const override { return service; }
    std::function<void()> shortcutAction(const QString &key) const override
    {
        // The action holds a pointer to this host, so the host must outlive whatever has the
        // action registered. Inside a const method that pointer is const, which is why the list it
        // appends to is mutable.
        return [this, key] { pressed.append(key); };
    }
    void setupGlobalShortcuts() override { ++setups; }
    void saveDatabaseDelayed() override { ++saves; }
    void resetAllWarnings() override { ++resets; }
    void closeColorPanel() override { ++colorPanelCloses; }
    QList<ColorInt> backgroundColorSamples() const override
    {
        // The order matters to the tests: a single fixed colour for new lists is expected to be
        // the first of these, and the choice among several to show all six.
        return {0xFCFD76, 0xA5D7F5, 0xC9F2B8, 0xF5C6DA, 0xFFD8A8, 0xE0E0E0};
    }

    QString syncFolder() const override { return folder; }
    bool syncFolderIsFixed() const override { return folderFixed; }
    void changeSyncFolder() override
    {
        // Counted even when nothing is chosen, so a test can tell a cancelled dialog from one that
        // never opened.
        ++folderDialogs;
        if (!folderChosen.isEmpty())
            folder = folderChosen;
    }

    bool loginItem = false;
    bool hasList = true;
    QString folder;
    // What the next folder dialog returns; empty stands for cancelling.
    QString folderChosen;
    bool folderFixed = false;
    int folderDialogs = 0;
    HotKeyService *service = nullptr;
    mutable QStringList pressed;
    int setups = 0;
    int saves = 0;
    int resets = 0;
    int colorPanelCloses = 0;
};

class PreferencesWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Set before the preferences are created, so they work on the temporary file and not on
        // the settings of whoever runs the tests.
        TodoPreferences::setSettingsFilePath(dir.filePath(QStringLiteral("defaults.plist")));
        prefs = std::make_unique<TodoPreferences>();
        // Set before the window exists, because the window reaches the service only through the
        // host.
        host.service = &hotKeys;
        window = std::make_unique<TodoPreferencesWindow>(prefs.get(), &host);
        window->initializePanels();
    }
    void TearDown() override
    {
        // The window goes first, as it holds a plain pointer to the preferences. The path is reset
        // last, when neither of them can still use it.
        window.reset();
        prefs.reset();
        TodoPreferences::setSettingsFilePath(QString());
    }
    QCheckBox *box(const char *name) const { return window->checkbox(QLatin1String(name)); }

    // Members are destroyed in reverse order, so the directory outlives everything below it that
    // may use its files.
    QTemporaryDir dir;
    std::unique_ptr<TodoPreferences> prefs;
    FakePreferencesHost host;
    shelltest::FakeHotKeyService hotKeys;
    std::unique_ptr<TodoPreferencesWindow> window;
};

TEST_F(PreferencesWindow, EveryControlIsNamedAndTheTabsArePageTabs)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(window.get());
    ASSERT_TRUE(face);
    const QStringList unnamed = unnamedControls(face);
    EXPECT_TRUE(unnamed.isEmpty()) << qPrintable(unnamed.join(u'\n'));

    QAccessibleInterface *tabs = QAccessible::queryAccessibleInterface(window->toolbar());
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->role(), QAccessible::PageTabList);
    QStringList names;
    QList<QAccessibleInterface *> pageTabs;
    for (int i = 0; i < tabs->childCount(); ++i) {
        QAccessibleInterface *tab = tabs->child(i);
        // The toolbar may have children that are not tabs; those are passed over.
        if (tab->role() != QAccessible::PageTab)
            continue;
        pageTabs << tab;
        names << tab->text(QAccessible::Name);
        // A page tab announces itself as selected; a checkable state on top would make it sound
        // like a switch.
        EXPECT_FALSE(tab->state().checkable) << qPrintable(names.last());
    }
    // Stops the test on a mismatch, because the positions used below depend on these six.
    ASSERT_EQ(names, (QStringList{"General", "Appearance", "Behavior", "Export", "Sync", "Controls"}));

    // Pressing a tab shows its page, and the tab is the selected one.
    pageTabs.at(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(pageTabs.at(2)->state().selected);
    EXPECT_FALSE(pageTabs.at(0)->state().selected);
}

TEST_F(PreferencesWindow, ReadingThePanelsChangesNothing)
{
    const QVariantMap before = prefs->saveToDictionary();
    // Filling a control can emit the same signals as a user's change. Loading twice more on top of
    // SetUp shows that none of them reaches the preferences or asks for a save.
    window->initializePanels();
    window->initializePanels();
    EXPECT_EQ(prefs->saveToDictionary(), before);
    EXPECT_EQ(host.saves, 0);
    EXPECT_EQ(window->currentTab(), QStringLiteral("tab_1"));
}

// Without a font of the user's, the line shows the font the notes are drawn in, by its name and size.
TEST_F(PreferencesWindow, TheDefaultFontShownIsTheOneOfTheNotes)
{
    EXPECT_EQ(window->fontName()->text(), fontDisplayName(TodoDefaultAppearance::defaultFont(prefs.get())));
    EXPECT_TRUE(window->fontName()->text().endsWith(QLatin1String(", 12"))) << qPrintable(window->fontName()->text());
    QFont chosen(QStringLiteral("Courier"));
    chosen.setPointSizeF(15);
    prefs->setUserDefinedDefaultFont(chosen);
    window->initializePanels();
    EXPECT_EQ(window->fontName()->text(), QStringLiteral("Font: Courier, 15"));
}

TEST_F(PreferencesWindow, CheckboxesWriteTheirPreference)
{
    // The click below toggles, so the starting state has to be known.
    ASSERT_TRUE(prefs->markCompletedTaskStrikeout());
    box("markStrikeout")->click();
    EXPECT_FALSE(prefs->markCompletedTaskStrikeout());
    box("bwSystemMenuIcon")->click();
    // The box asks for the black and white icon while the preference stores the coloured one, so
    // checking it stores false.
    EXPECT_FALSE(prefs->coloredSystemIcon());
    box("runAtStartup")->click();
    // This setting goes to the host and is not kept in the preferences.
    EXPECT_TRUE(host.loginItem);
    box("buttoniCloudSync")->click();
    EXPECT_TRUE(prefs->shouldSyncWithFolder());
}

// The Sync tab shows the folder in use and changes it through the folder dialog; where the
// environment names the folder, the settings' choice would not be used and the button is off.
TEST_F(PreferencesWindow, TheSyncTabShowsTheFolderAndChangesIt)
{
    EXPECT_EQ(window->syncFolderPath()->text(), QStringLiteral("None chosen"));
    EXPECT_EQ(window->changeSyncFolder()->text(), QStringLiteral("Choose…"));
    EXPECT_TRUE(window->changeSyncFolder()->isEnabled());

    window->changeSyncFolder()->click(); // cancelled
    EXPECT_EQ(host.folderDialogs, 1);
    EXPECT_EQ(window->syncFolderPath()->text(), QStringLiteral("None chosen"));

    host.folderChosen = QStringLiteral("/home/jane/Sync/Quilora");
    window->changeSyncFolder()->click();
    EXPECT_EQ(window->syncFolderPath()->text(), host.folderChosen);
    EXPECT_EQ(window->changeSyncFolder()->text(), QStringLiteral("Change…"));

    // A long path is shortened in its middle; the tip has it whole and the tab keeps its width.
    host.folder = QStringLiteral("/home/jane/") + QString(300, u'd') + QStringLiteral("/Quilora");
    // The host changed without telling the window, so the tab is loaded again to pick up the new
    // folder.
    window->initializePanels();
    EXPECT_TRUE(window->syncFolderPath()->text().startsWith(QLatin1String("/home/jane/")));
    EXPECT_TRUE(window->syncFolderPath()->text().endsWith(QLatin1String("/Quilora")));
    EXPECT_LT(window->syncFolderPath()->text().size(), host.folder.size());
    EXPECT_EQ(window->syncFolderPath()->toolTip(), host.folder);
    // The 300 letters must not set the page's minimum width: the page has to fit into 600 by 150
    // together with the toolbar, or its layout would force the window larger than the tab's size.
    const QSize tab = sizeForTab(QStringLiteral("tab_5"));
    const QSize page = window->syncFolderPath()->parentWidget()->minimumSizeHint();
    EXPECT_LE(page.width(), tab.width());
    EXPECT_LE(page.height() + window->toolbar()->sizeHint().height(), tab.height());

    host.folderFixed = true;
    window->initializePanels();
    EXPECT_FALSE(window->changeSyncFolder()->isEnabled());
    EXPECT_EQ(prefs->shouldSyncWithFolder(), false) << "choosing a folder leaves the switch as it was";
}

TEST_F(PreferencesWindow, SlidersAndCombos)
{
    window->inactiveWindowOpacity()->setValue(85);
    EXPECT_DOUBLE_EQ(prefs->inactiveWindowOpacity(), 0.85);
    window->verticalSpacing()->setValue(7);
    EXPECT_DOUBLE_EQ(prefs->verticalSpacing(), 7);
    // The delay can be chosen only while removal is on.
    box("removeCompleted")->click();
    ASSERT_TRUE(window->removeCompletedDelay()->isEnabled());
    window->removeCompletedDelay()->setCurrentIndex(6);
    // Setting the index from code does not emit activated(), which Qt reserves for a choice by the
    // user, so the test emits it.
    emit window->removeCompletedDelay()->activated(6);
    EXPECT_EQ(prefs->removeCompletedTasksDelay(), 1440);
    // The list still stands at entry 6 here, so the stored 0 shows that the entry comes from the
    // signal and not from the current index.
    emit window->removeCompletedDelay()->activated(0);
    EXPECT_EQ(prefs->removeCompletedTasksDelay(), 0);
}

TEST_F(PreferencesWindow, SubtasksBoxStoresUnlimitedWhateverTheLevelShows)
{
    prefs->setMaximumTodoLevel(0);
    window->initializePanels();
    EXPECT_FALSE(box("enableSubtasks")->isChecked());
    EXPECT_TRUE(window->subtasksLevel()->isHidden());
    // Leaves the hidden list at the limit of one level, to show that the box does not take its
    // value from there but stores unlimited and moves the list to match.
    window->subtasksLevel()->setCurrentIndex(0);
    box("enableSubtasks")->click();
    EXPECT_EQ(prefs->maximumTodoLevel(), -1);
    EXPECT_EQ(window->subtasksLevel()->currentIndex(), 2);
}

TEST_F(PreferencesWindow, EmptySoundBoxLeavesTheSoundOff)
{
    prefs->setReminderSound(QString());
    window->initializePanels();
    window->soundsBox()->setEditText(QString());
    box("enableReminderSound")->click();
    EXPECT_TRUE(prefs->reminderSound().isEmpty());
    // With no sound to store, the box switches itself off again instead of claiming a sound that
    // is not there.
    EXPECT_FALSE(box("enableReminderSound")->isChecked());
}

TEST_F(PreferencesWindow, TheSoundShownIsTheOneThatRingsHere)
{
    // The sounds built into the program are found only once the resources are registered.
    initResources();
    // The other platform's default names no sound here: the one that rings instead is shown.
    prefs->setReminderSound(QStringLiteral("Submarine"));
    window->initializePanels();
    EXPECT_EQ(window->soundsBox()->currentText(), SystemSounds::fallbackSoundName());
    EXPECT_TRUE(box("enableReminderSound")->isChecked());
    EXPECT_EQ(prefs->reminderSound(), QStringLiteral("Submarine")) << "showing stores nothing";
    // The user's own choice stays as it is.
    prefs->setReminderSound(QStringLiteral("Bell"));
    window->initializePanels();
    EXPECT_EQ(window->soundsBox()->currentText(), QStringLiteral("Bell"));
    EXPECT_TRUE(window->soundsBox()->findText(QStringLiteral("Bell")) >= 0);
}

TEST_F(PreferencesWindow, ChosenSoundFileIsStoredAndRemembered)
{
    const QString first = dir.filePath(QStringLiteral("first.wav"));
    const QString second = dir.filePath(QStringLiteral("second.wav"));
    // The files have to exist, but nothing here plays them, so their content does not matter.
    for (const QString &path : {first, second}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really a sound");
    }
    window->selectSoundFile(first);
    window->selectSoundFile(second);
    EXPECT_EQ(prefs->reminderSound(), second);
    // No earlier file is left remembered in its place.
    const QVariant bookmark = TodoPreferences::getDefaultsValueForKey(QStringLiteral("reminderSoundBookmark"));
    // The file is kept in two places, as the sound itself and as the path in this map; both must
    // move on to the second file.
    EXPECT_EQ(bookmark.toMap().value(QStringLiteral("path")).toString(), second);
    EXPECT_EQ(window->soundsBox()->currentText(), second);
}

TEST_F(PreferencesWindow, DerivedStatesFollowOtherSettings)
{
    // With numbers in front of the tasks, a prefix has no use and its field is disabled.
    box("includeTaskNumbers")->click();
    EXPECT_FALSE(window->taskPrefix()->isEnabled());
    // The three boxes below set what clicks on the tray icon do, so they are disabled without it.
    prefs->setShowTrayIcon(false);
    window->initializePanels();
    EXPECT_FALSE(box("activateOnLeftClick")->isEnabled());
    EXPECT_FALSE(box("addTodoOnDoubleClick")->isEnabled());
    EXPECT_FALSE(box("addTodoListOnDoubleClick")->isEnabled());
    EXPECT_TRUE(window->howItWillLookLike()->toPlainText().startsWith(QStringLiteral("Home")));
    host.hasList = false;
    window->initializePanels();
    EXPECT_EQ(window->howItWillLookLike()->toPlainText(),
              QStringLiteral("Add at least one To-do List to make preview work"));
}

TEST_F(PreferencesWindow, AChangeMadeElsewhereShowsInTheOpenWindow)
{
    window->show();
    ASSERT_TRUE(box("markStrikeout")->isChecked());
    prefs->setMarkCompletedTaskStrikeout(false);
    // Called directly so the test need not wait. This time initializePanels() is not called: the
    // open window has to react to the notification by itself.
    prefs->notifyAboutChanges(); // what the second after the change brings
    EXPECT_FALSE(box("markStrikeout")->isChecked());
    EXPECT_EQ(host.saves, 0) << "showing the change writes nothing back";
}

TEST_F(PreferencesWindow, ShortcutShowsTheDesktopsTriggerWhereItChoosesTheKeys)
{
    const Shortcut stored = *ShortcutKeys::fromQt(Qt::CTRL | Qt::ALT | Qt::Key_A);
    prefs->setShortcutAddTask(stored);
    window->initializePanels();
    EXPECT_EQ(window->addTodoShortcutView()->text(), ShortcutKeys::displayText(stored)) << "the keys themselves";
    // The signal carries no value, so the trigger must be in place before it is emitted for the
    // window to look it up.
    hotKeys.triggers.insert(QStringLiteral("shortcutAddTask"), QStringLiteral("Super+T"));
    emit hotKeys.triggersChanged();
    EXPECT_EQ(window->addTodoShortcutView()->text(), QStringLiteral("Super+T"));
    EXPECT_EQ(prefs->shortcutAddTask(), stored) << "only shown, never stored";
}

TEST_F(PreferencesWindow, PrefixIsWrittenAsTyped)
{
    // The space at the end is part of the prefix and must not be trimmed.
    QTest::keyClicks(window->taskPrefix(), QStringLiteral("- "));
    EXPECT_EQ(prefs->taskExportPrefix(), QStringLiteral("- "));
}

TEST_F(PreferencesWindow, RecordingReplacesTheRegisteredShortcut)
{
    const Shortcut old = *ShortcutKeys::fromQt(Qt::CTRL | Qt::ALT | Qt::Key_A);
    const Shortcut next = *ShortcutKeys::fromQt(Qt::CTRL | Qt::ALT | Qt::Key_B);
    prefs->setShortcutAddTask(old);
    // Registered with an empty action, so the press further down is recorded only if the new
    // registration brought the host's action.
    hotKeys.registerHotKey(QStringLiteral("shortcutAddTask"), old, [] {});
    window->shortcutRecorded(window->addTodoShortcutView(), next);
    ASSERT_TRUE(hotKeys.registered.contains(QStringLiteral("shortcutAddTask")));
    EXPECT_EQ(hotKeys.registered.value(QStringLiteral("shortcutAddTask")).shortcut, next);
    EXPECT_EQ(prefs->shortcutAddTask(), next);
    EXPECT_EQ(host.saves, 1);
    hotKeys.press(QStringLiteral("shortcutAddTask"));
    // The host logs the key its action was made for, which shows the shortcut is tied to the right
    // command and not just registered.
    EXPECT_EQ(host.pressed, QStringList{QStringLiteral("shortcutAddTask")});
    // Clearing leaves nothing registered for the key.
    window->shortcutRecorded(window->addTodoShortcutView(), std::nullopt);
    EXPECT_FALSE(hotKeys.registered.contains(QStringLiteral("shortcutAddTask")));
    EXPECT_FALSE(prefs->shortcutAddTask());
    // The view passed in decides which preference is written.
    window->shortcutRecorded(window->showHideListsShortcutView(), old);
    EXPECT_EQ(prefs->shortcutShowHideLists(), old);
}

TEST_F(PreferencesWindow, TabSwitchResizesKeepingTheTop)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QPoint topLeft = window->pos();
    EXPECT_EQ(window->size(), QSize(600, 420));
    window->activateTab(QStringLiteral("tab_5"));
    // The change runs in two steps: the blank page appears at once, and the wanted page only when
    // the window has its new size. Code that needs the page must wait for shownTab(), as the next
    // line does.
    EXPECT_EQ(window->shownTab(), QStringLiteral("tab_empty"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->shownTab() == QLatin1String("tab_5"); }, 5000));
    EXPECT_EQ(window->size(), QSize(600, 150));
    EXPECT_EQ(window->pos(), topLeft);
    window->close();
    // Closing the window sets up the global shortcuts again, once.
    EXPECT_EQ(host.setups, 1);
}

// Every widget the window makes belongs to it, whatever the colour mode of new lists shows: a
// widget left without a parent would be a window of its own that nothing frees.
TEST_F(PreferencesWindow, EveryWidgetBelongsToTheWindowInEveryColourMode)
{
    // Windows without a parent (a popup is a window, yet its widget's child).
    const auto orphans = [] {
        QSet<const QWidget *> found;
        for (const QWidget *widget : QApplication::topLevelWidgets())
            if (!widget->parent())
                found.insert(widget);
        return found;
    };
    // Holds the fixture's own window as well, so only what the second window adds counts.
    const QSet<const QWidget *> before = orphans();
    for (int mode = 1; mode <= 6; ++mode) {
        // Set before the window is built, so construction and loading both see this mode.
        prefs->setBackgroundColorsMode(mode);
        auto other = std::make_unique<TodoPreferencesWindow>(prefs.get(), &host);
        other->initializePanels();
        QSet<const QWidget *> after = orphans();
        // The new window is rightly without a parent; anything else that is new would be a leak.
        after.remove(other.get());
        EXPECT_EQ(after, before) << "mode " << mode;
        const auto *well = other->findChild<QPushButton *>(QStringLiteral("colorWellBackground"));
        ASSERT_NE(well, nullptr) << "mode " << mode;
        // The window is never shown, so isVisible() would be false in all modes; isHidden() tells
        // whether the button itself was hidden.
        EXPECT_EQ(!well->isHidden(), mode == 6) << "mode " << mode;
    }
}

// ---- Placement on the screen

struct FrameCase {
    const char *name;
    QRect frame;
    QSize size;
    // The part of the screen left free by panels; an empty one means that no screen is known.
    QRect available;
    QRect expected;
};

class FrameForSize : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(FrameForSize, KeepsTheTopUnlessTheBottomLeavesTheScreen)
{
    const FrameCase &c = GetParam();
    EXPECT_EQ(frameForSize(c.frame, c.size, c.available), c.expected);
}

const QRect kScreen(0, 0, 1280, 800);
const QRect kBelowAPanel(0, 27, 1280, 773); // a top panel takes 27 pixels

// The size changes first, then the frame is moved back inside. From top 380 a height of 530 would
// end at 910, so the top moves up to 270, where 270 + 530 = 800. A height of 900 is cut to the
// free 773 and starts at 27. At the right, 1000 + 600 passes 1280, so the left edge becomes 680.
// Without a screen only the size changes.
INSTANTIATE_TEST_SUITE_P(
    Panels, FrameForSize,
    ::testing::Values(
        FrameCase{"FitsBelowItsTop", QRect(340, 100, 600, 420), QSize(600, 500), kScreen, QRect(340, 100, 600, 500)},
        FrameCase{"BehaviorRunsOffTheBottom", QRect(340, 380, 600, 420), QSize(600, 530), kScreen,
                  QRect(340, 270, 600, 530)},
        FrameCase{"ShorterTabKeepsTheTop", QRect(340, 270, 600, 530), QSize(600, 180), kScreen, QRect(340, 270, 600, 180)},
        FrameCase{"TallerThanTheScreenIsCut", QRect(340, 100, 600, 420), QSize(600, 900), kBelowAPanel,
                  QRect(340, 27, 600, 773)},
        FrameCase{"NeverAboveTheFreeArea", QRect(340, 0, 600, 420), QSize(600, 420), kBelowAPanel, QRect(340, 27, 600, 420)},
        FrameCase{"OffTheRightEdge", QRect(1000, 100, 600, 420), QSize(600, 420), kScreen, QRect(680, 100, 600, 420)},
        FrameCase{"NoScreenChangesNothing", QRect(10, 20, 600, 420), QSize(600, 150), QRect(), QRect(10, 20, 600, 150)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(InitialFramePosition, CentredAcrossAndAThirdOfTheSpareHeightAbove)
{
    // Across, (1280 - 600) / 2 = 340; down, (800 - 450) / 3 = 116 after cutting the fraction.
    EXPECT_EQ(initialFramePosition(QSize(600, 450), kScreen), QPoint(340, 116));
    // The spare height is taken from the free area, (773 - 450) / 3 = 107, and then moved down by
    // the panel's 27.
    EXPECT_EQ(initialFramePosition(QSize(600, 450), kBelowAPanel), QPoint(340, 27 + 107));
    EXPECT_EQ(initialFramePosition(QSize(1400, 900), kScreen), QPoint(0, 0)) << "never off the top or the left";
}

TEST_F(PreferencesWindow, OpensOnTheScreenAndKeepsEveryTabOnIt)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry())) << "first shown inside the free area";
    // Two pixels of tolerance allow for halved odd widths.
    EXPECT_NEAR(window->frameGeometry().center().x(), available.center().x(), 2) << "centred across";
    // Includes the step from the shortest tab, tab_5, to the tallest listed here, tab_3, where a
    // kept top is most likely to push the bottom off the screen.
    for (const char *tab : {"tab_3", "tab_4", "tab_1", "tab_2", "tab_6", "tab_5", "tab_3"}) {
        window->activateTab(QLatin1String(tab));
        // The frame is final only when the wanted page has replaced the blank one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->shownTab() == QLatin1String(tab); }, 5000)) << tab;
        EXPECT_TRUE(available.contains(window->frameGeometry())) << tab;
    }
}

TEST_F(PreferencesWindow, EscapeClosesAndEveryTabIsReachableByKeys)
{
    window->show();
    window->activateWindow();
    // Keyboard focus is given only in an active window, so the checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The first control of the shown tab has the keyboard; Tab goes on to the toolbar's buttons.
    EXPECT_EQ(QApplication::focusWidget(), box("runAtStartup"));
    for (QAction *action : window->toolbar()->actions()) {
        if (QWidget *button = window->toolbar()->widgetForAction(action)) {
            EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << qPrintable(action->text());
        }
    }
    QWidget *toolbarButton = nullptr;
    // The limit of 40 ends the search if focus circles without ever reaching the toolbar.
    for (int i = 0; i < 40 && !toolbarButton; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() && QApplication::focusWidget()->parentWidget() == window->toolbar())
            toolbarButton = QApplication::focusWidget();
    }
    ASSERT_NE(toolbarButton, nullptr) << "Tab reaches the toolbar";
    // One step on from the first tab's button, so that Space has to change the tab to be noticed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(window->currentTab(), QStringLiteral("tab_2")) << "Space on a toolbar button shows its tab";
    window->activateTab(QStringLiteral("tab_1"));

    const auto pressed = [this](QKeyCombination key) {
        // Keys go to the widget that has focus, as they would from a user, so the window must
        // still get them when a control is focused. Changing tabs can leave nothing focused; then
        // the window itself receives them.
        QWidget *focused = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(focused, key.key(), key.keyboardModifiers());
        return window->currentTab();
    };
    EXPECT_EQ(pressed(Qt::CTRL | Qt::Key_Tab), QStringLiteral("tab_2"));
    EXPECT_EQ(pressed(Qt::CTRL | Qt::Key_PageDown), QStringLiteral("tab_3"));
    EXPECT_EQ(pressed(Qt::CTRL | Qt::Key_PageUp), QStringLiteral("tab_2"));
    // Qt reports Tab with Shift held as Backtab, so going backwards has to be handled under that
    // key.
    EXPECT_EQ(pressed(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QStringLiteral("tab_1"));
    EXPECT_EQ(pressed(Qt::CTRL | Qt::Key_PageUp), QStringLiteral("tab_6")) << "round from the first to the last";

    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(host.colorPanelCloses, 1) << "the shared colour panel goes with the window";
}

TEST_F(PreferencesWindow, ResetWarningsButtonMakesEveryWarningShowAgain)
{
    ASSERT_NE(window->resetWarningsButton(), nullptr);
    window->resetWarningsButton()->click();
    EXPECT_EQ(host.resets, 1);
}

TEST_F(PreferencesWindow, TheColoursOfNewListsAreShownAndLabelled)
{
    const auto strip = [this] {
        // The strip of the mode before goes with the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window->backgroundColorsSelectionWrapper()->findChild<ColorSelectMenuItemView *>();
    };
    prefs->setBackgroundColorsMode(1);
    window->initializePanels();
    ASSERT_NE(strip(), nullptr);
    // Mode 1 gives all new lists one fixed colour, the host's first sample.
    EXPECT_EQ(strip()->colors(), QList<QColor>{colorFromInt(0xFCFD76)});
    EXPECT_EQ(window->backgroundColorsLabel()->text(), QStringLiteral("New lists are:"));

    prefs->setBackgroundColorsMode(3);
    window->initializePanels();
    ASSERT_NE(strip(), nullptr);
    // Mode 3 picks from several colours, here all the samples of the host.
    EXPECT_EQ(strip()->colors().size(), 6);
    EXPECT_EQ(window->backgroundColorsLabel()->text(), QStringLiteral("New lists take one of:"));

    prefs->setBackgroundColorsMode(6);
    window->initializePanels();
    // Mode 6 has no strip; the colour button takes its place, as the test of all modes above
    // checks.
    EXPECT_EQ(strip(), nullptr);
    EXPECT_FALSE(window->backgroundColorsLabel()->text().isEmpty());
}

TEST_F(PreferencesWindow, AShortcutThatCouldNotBeRegisteredIsShownAsSuch)
{
    const Shortcut keys = *ShortcutKeys::fromQt(Qt::CTRL | Qt::ALT | Qt::Key_K);
    // The service turns down this key from now on, as if the shortcut were already taken on the
    // desktop.
    hotKeys.refused.insert(QStringLiteral("shortcutAddTask"));
    window->shortcutRecorded(window->addTodoShortcutView(), keys);
    EXPECT_FALSE(window->addTodoShortcutStatus()->isHidden());
    EXPECT_TRUE(window->addTodoShortcutStatus()->text().contains(QStringLiteral("another program")));
    // The message belongs to the one shortcut that failed, not to the row beside it.
    EXPECT_TRUE(window->showHideListsShortcutStatus()->isHidden());

    hotKeys.refused.clear();
    // The same keys again: the window must try to register them although the stored shortcut has
    // not changed.
    window->shortcutRecorded(window->addTodoShortcutView(), keys);
    EXPECT_TRUE(window->addTodoShortcutStatus()->isHidden()) << "registered at the second try";
    hotKeys.refused.insert(QStringLiteral("shortcutAddTask"));
    window->shortcutRecorded(window->addTodoShortcutView(), keys);
    // Clearing registers nothing, so the message left by the refusal just before has to go, even
    // though the service would still refuse.
    window->shortcutRecorded(window->addTodoShortcutView(), std::nullopt);
    EXPECT_TRUE(window->addTodoShortcutStatus()->isHidden()) << "a cleared shortcut failed nothing";
}

} // namespace
