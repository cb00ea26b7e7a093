#include "ShellTestSupport.h"

#include "model/TodoDefaultAppearance.h"

#include <QMimeData>

using namespace shelltest;

namespace {

// ---- Placement of new lists -----------------------------------------------------------------

struct FrameCase {
    // Becomes the last part of the test's name, so two cases in one suite cannot share it.
    const char *name;
    QRectF visible;
    // Zero-based slot number: 0 is the first slot and 13 the fourteenth.
    int n;
    // True gives a frame 62 high, false one 120 high. The height also decides the rows: 875 / 120
    // leaves room for 7, so slot 7 already starts the second column.
    bool automaticHeight;
    // y grows upwards and is the frame's lower edge, so the top slot of an 875 high screen sits at
    // 875 - 62 = 813.
    QRectF expected;
};

class FrameForNewListTest : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(FrameForNewListTest, SlotOnTheGrid)
{
    const FrameCase &c = GetParam();
    EXPECT_EQ(TodoUIController::frameForNewList(c.visible, c.n, c.automaticHeight), c.expected);
}

// A visible frame of 1440 x 875 has 14 rows of 62 and 5 columns of 250.
const QRectF Screen(0, 0, 1440, 875);
// Shows that slots are measured from the visible frame's own origin. Slot 15 is column 1, row 1: x
// = 100 + 250 = 350, and y = 40 + 875 - 2 * 62 = 791.
const QRectF ShiftedScreen(100, 40, 1440, 875);
// Slots run down a column, then on to the next column to the right. Slot 69 is column 4, row 13,
// so x = 1000 and y = 875 - 14 * 62 = 7; slot 70 wraps to the start. A screen too small for one
// frame still counts as one row and one column, and the frame hangs from its top edge: 50 - 62 =
// -12. An empty rectangle works the same way and gives -120.
INSTANTIATE_TEST_SUITE_P(
    Slots, FrameForNewListTest,
    ::testing::Values(
        FrameCase{"First", Screen, 0, true, {0, 813, 250, 62}},
        FrameCase{"Fourteenth_LastOfFirstColumn", Screen, 13, true, {0, 7, 250, 62}},
        FrameCase{"Fifteenth_TopOfSecondColumn", Screen, 14, true, {250, 813, 250, 62}},
        FrameCase{"SeventyFirst_BackToTopLeft", Screen, 70, true, {0, 813, 250, 62}},
        FrameCase{"Seventieth_LastSlot", Screen, 69, true, {1000, 7, 250, 62}},
        FrameCase{"FixedHeight_First", Screen, 0, false, {0, 755, 250, 120}},
        FrameCase{"FixedHeight_EighthStartsSecondColumn", Screen, 7, false, {250, 755, 250, 120}},
        FrameCase{"ShiftedOrigin", ShiftedScreen, 15, true, {350, 791, 250, 62}},
        FrameCase{"TinyScreen_OneSlot", QRectF(0, 0, 100, 50), 0, true, {0, -12, 250, 62}},
        FrameCase{"TinyScreen_EveryListInTheOneSlot", QRectF(0, 0, 100, 50), 5, true, {0, -12, 250, 62}},
        FrameCase{"NoScreen", QRectF(), 3, false, {0, -120, 250, 120}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Colour samples -------------------------------------------------------------------------

struct SampleCase {
    const char *name;
    // Modes 1 to 6 yield samples; the cases for 0 and 7 expect no result.
    qint64 mode;
    // Background of the current window, or empty when there is none. In these cases it changes the
    // result in mode 5 alone; modes 1 and 6 are given one and ignore it.
    std::optional<ColorInt> current;
    // Empty means the mode is unknown, which is a different answer from an empty list of colours.
    std::optional<QList<ColorInt>> expected;
};

class ColorSamplesTest : public ::testing::TestWithParam<SampleCase>
{
};

TEST_P(ColorSamplesTest, Samples)
{
    const SampleCase &c = GetParam();
    // Each case asks for six samples and passes 0x123456 as the user's own colour, which shows up
    // in mode 6 alone.
    EXPECT_EQ(TodoUIController::backgroundColorSamples(c.mode, 6, c.current, 0x123456), c.expected);
}

// The result of mode 1 and the base for modes 5 and 6. A colour put in front pushes out the last
// one, 0xE7FFD0, so the length stays six. If the current colour is already among them, as 0x262626
// is, the order is left alone and it is not moved forward.
const QList<ColorInt> FirstSix = {0xFDF498, 0x262626, 0xFFFFFF, 0xFFC425, 0x00353D, 0xE7FFD0};
INSTANTIATE_TEST_SUITE_P(
    Modes, ColorSamplesTest,
    ::testing::Values(
        SampleCase{"All", 1, 0x71B2FB, FirstSix},
        SampleCase{"Pastel", 2, std::nullopt, QList<ColorInt>{0xFFFFFF, 0xCDECFF, 0xE7FFD0, 0xF6FFC9, 0xFFF2D3, 0xFFE6E6}},
        SampleCase{"Bright", 3, std::nullopt, QList<ColorInt>{0x71B2FB, 0xFFC425, 0xFCFD76, 0x8EC127, 0xFFB1B1, 0xFF4E50}},
        SampleCase{"Dark", 4, std::nullopt, QList<ColorInt>{0x262626, 0x2B2645, 0x182733, 0x29302B, 0x293E59, 0x00353D}},
        SampleCase{"Mixed_SeventhColourGoesFirst", 5, 0x71B2FB,
                   QList<ColorInt>{0x71B2FB, 0xFDF498, 0x262626, 0xFFFFFF, 0xFFC425, 0x00353D}},
        SampleCase{"Mixed_SecondColourIsAmongThem", 5, 0x262626, FirstSix},
        SampleCase{"Mixed_NoCurrentWindow", 5, std::nullopt, FirstSix},
        SampleCase{"UserColourFirst", 6, 0x71B2FB,
                   QList<ColorInt>{0x123456, 0xFDF498, 0x262626, 0xFFFFFF, 0xFFC425, 0x00353D}},
        SampleCase{"UnknownMode", 7, std::nullopt, std::nullopt},
        SampleCase{"ModeZero", 0, std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Registry -------------------------------------------------------------------------------

class RegistryTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The 1 is an index and makes Alpha the default list. The titles are deliberately not in
        // alphabetical order, so window order and sorted order can be told apart.
        writeDatabase({"beta", "Alpha", "gamma"}, 1);
        start();
        // A fatal failure here keeps the test body from running, so the tests can look windows up
        // by title without checking.
        ASSERT_EQ(windowTitles(), (QStringList{"beta", "Alpha", "gamma"}));
    }
};

TEST_F(RegistryTest, SortedByOpenThenTitle)
{
    // By title alone Alpha would come first; hiding it must send it to the end, because open lists
    // outrank closed ones.
    windowTitled("Alpha")->data()->setIsVisible(false);
    QStringList order;
    for (TodoListWindow *window : ui->windowsSortedByOpenCloseAZ())
        order.append(window->data()->title());
    EXPECT_EQ(order, (QStringList{"beta", "gamma", "Alpha"}));
}

TEST_F(RegistryTest, ListForNewTodos)
{
    EXPECT_EQ(ui->selectListWindowForNewTask(), windowTitled("Alpha"));
    // Having no default is a legal state. The choice then falls to beta, the first window in the
    // registry.
    ui->setDefaultListWindow(nullptr);
    EXPECT_EQ(ui->defaultListWindow(), nullptr);
    EXPECT_EQ(ui->selectListWindowForNewTask(), windowTitled("beta"));
    ui->setDefaultListWindow(windowTitled("gamma"));
    // The default is stored in the database, not just in the controller.
    EXPECT_EQ(data->database()->defaultList()->title(), QStringLiteral("gamma"));
}

TEST_F(RegistryTest, ListForNewTodosWithNoListsMakesOne)
{
    ui->clearListWindows();
    ASSERT_EQ(ui->listWindowCount(), 0);
    EXPECT_TRUE(data->database()->lists().isEmpty());

    TodoListWindow *window = ui->selectListWindowForNewTask();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ui->listWindowCount(), 1);
    EXPECT_EQ(data->database()->lists().size(), 1);
    // The expected frame is worked out after the window was made. It still matches because this
    // route does not advance the grid, so the next free slot is the one just used.
    EXPECT_EQ(window->data()->lastUsedFrame(), ui->frameForNewList());
    EXPECT_EQ(static_cast<FakeListWindow *>(window)->frameSaves, 1);
    EXPECT_EQ(ui->newListWindowsCreated(), 0) << "only the new-list commands advance the grid";
    // Named and coloured as a new list is.
    const auto list = window->data();
    EXPECT_EQ(list->title(), QStringLiteral("To-do List #1"));
    const ColorInt background = TodoDefaultAppearance::colorForNewList(data->preferences());
    EXPECT_EQ(list->backgroundColor(), background);
    // Without this, the comparison above would also pass if both sides were -1.
    EXPECT_NE(list->backgroundColor(), ColorInt(-1));
    EXPECT_EQ(list->fontColor(), TodoDefaultAppearance::textColorForBackground(background));
}

TEST_F(RegistryTest, DeletingTheCurrentListLeavesNoCurrentWindowAndEndsEditing)
{
    FakeListWindow *alpha = windowTitled("Alpha");
    // Fetched before the deletion, since the window cannot be asked for its list afterwards.
    const auto list = alpha->data();
    FakeRow row(list->allTodos().first(), alpha);
    row.editing = true;
    int editsEnded = 0;
    // Counts into a local variable, because the window's own counter cannot be read once the
    // window is deleted.
    alpha->editsEndedSink = &editsEnded;
    ui->setCurrentWindow(alpha);
    ui->setCurrentTodoItem(&row);
    ui->hideAllListWindows(true); // remembers alpha as the window to bring back

    ui->deleteList(*list, false);

    EXPECT_EQ(ui->currentWindow(), nullptr);
    EXPECT_EQ(ui->lastCurrentWindow(), nullptr);
    EXPECT_EQ(ui->currentTodoItem(), nullptr);
    EXPECT_EQ(editsEnded, 1);
    EXPECT_EQ(windowTitles(), (QStringList{"beta", "gamma"}));
    EXPECT_EQ(data->database()->todoListWithGuid(list->guid()), nullptr);
    EXPECT_TRUE(data->isDelayedSavePending());
    ui->showAllListWindows(); // the deleted window is not brought back
}

TEST_F(RegistryTest, ClearRemovesEveryListLastFirst)
{
    QStringList closedOrder;
    for (FakeListWindow *window : made)
        QObject::connect(window, &QObject::destroyed, [&closedOrder, title = window->title()] {
            // The title was copied when connecting: by the time destroyed is emitted, the window's
            // own class has already been torn down and can no longer be asked.
            closedOrder.append(title);
        });
    ui->clearListWindows();
    EXPECT_EQ(ui->listWindowCount(), 0);
    EXPECT_TRUE(data->database()->lists().isEmpty());
    // Read straight after the call with no event loop in between, so the windows must be destroyed
    // within clearListWindows itself, not by a deferred delete.
    EXPECT_EQ(closedOrder, (QStringList{"gamma", "Alpha", "beta"}));
}

// ---- Current todo ---------------------------------------------------------------------------

TEST_F(RegistryTest, CurrentTodo)
{
    FakeListWindow *alpha = windowTitled("Alpha");
    FakeListWindow *beta = windowTitled("beta");
    FakeRow first(alpha->data()->allTodos().first(), alpha);
    FakeRow second(beta->data()->allTodos().first(), beta);
    // Beta is current while the first row belongs to Alpha, which shows that selection goes to the
    // row's own window and not to the current one.
    ui->setCurrentWindow(beta);

    ui->setCurrentTodoItem(&first);
    EXPECT_EQ(ui->currentTodoItem(), &first);
    EXPECT_EQ(alpha->selectedRow, &first);

    // The same row again does nothing.
    const int selections = alpha->selections;
    ui->setCurrentTodoItem(&first);
    EXPECT_EQ(alpha->selections, selections);

    // Moving on from an edited row ends its edit and resets its window's anchor.
    first.editing = true;
    // The old and new rows live in different windows, so ending the edit has to reach back to
    // Alpha rather than act on the window being moved to.
    ui->setCurrentTodoItem(&second);
    EXPECT_EQ(alpha->editsEnded, 1);
    EXPECT_EQ(alpha->anchor, TodoListWindow::NotFound);
    EXPECT_EQ(beta->selectedRow, &second);

    // An object that is not a row is ignored.
    QObject other;
    ui->setCurrentTodoItem(&other);
    EXPECT_EQ(ui->currentTodoItem(), &second);

    // None: the current window deselects everything; a row not being edited ends nothing.
    ui->deactivateCurrentItem();
    EXPECT_EQ(ui->currentTodoItem(), nullptr);
    EXPECT_EQ(beta->selectedRow, nullptr);
    EXPECT_EQ(beta->editsEnded, 0);
    EXPECT_EQ(beta->anchor, TodoListWindow::NotFound);
}

TEST_F(RegistryTest, CurrentTodoIsAWeakLink)
{
    FakeListWindow *alpha = windowTitled("Alpha");
    {
        FakeRow row(alpha->data()->allTodos().first(), alpha);
        // The row dies at the end of this block while still current. The controller must then
        // report none instead of a dangling pointer.
        ui->setCurrentTodoItem(&row);
    }
    EXPECT_EQ(ui->currentTodoItem(), nullptr);
}

// ---- All lists at once ----------------------------------------------------------------------

TEST_F(RegistryTest, HideAllKeepsFloatingListsUnlessAsked)
{
    FakeListWindow *floating = windowTitled("gamma");
    floating->data()->setIsFloating(true);
    ui->hideAllListWindows(false);
    EXPECT_TRUE(ui->listsHidden());
    EXPECT_FALSE(windowTitled("beta")->onScreen);
    EXPECT_TRUE(floating->onScreen);
    EXPECT_TRUE(windowTitled("beta")->data()->isVisible()) << "the lists' own flags stay";

    ui->showAllListWindows();
    // The lists were shown again first, so this call starts from the same state as the first hide
    // and differs only in its argument.
    ui->hideAllListWindows(true);
    EXPECT_FALSE(floating->onScreen);
}

TEST_F(RegistryTest, ShowAllBringsBackTheCurrentWindow)
{
    FakeListWindow *beta = windowTitled("beta");
    windowTitled("gamma")->data()->setIsVisible(false);
    // Closed by hand so that the window is off screen before the hide, matching its list's flag.
    windowTitled("gamma")->closeWindow();
    ui->setCurrentWindow(beta);
    ui->hideAllListWindows(false);
    // The hide has already remembered beta. Clearing the current window and the active note means
    // only that memory can bring beta back to the front.
    ui->setCurrentWindow(nullptr);
    FakeListWindow::activeNote = nullptr;
    active = false;
    const int activations = appActivations;

    ui->showAllListWindows();
    EXPECT_FALSE(ui->listsHidden());
    EXPECT_EQ(appActivations, activations + 1);
    EXPECT_TRUE(beta->onScreen);
    EXPECT_TRUE(windowTitled("Alpha")->onScreen);
    EXPECT_FALSE(windowTitled("gamma")->onScreen) << "a hidden list stays hidden";
    EXPECT_TRUE(beta->isActiveNote());
}

TEST_F(RegistryTest, Toggle)
{
    FakeListWindow *floating = windowTitled("gamma");
    floating->data()->setIsFloating(true);

    // Active: hides, leaving floating lists.
    ui->showHideAllListWindows(false);
    EXPECT_TRUE(ui->listsHidden());
    EXPECT_TRUE(floating->onScreen);

    // Hidden: shows.
    ui->showHideAllListWindows(false);
    EXPECT_FALSE(ui->listsHidden());
    EXPECT_TRUE(windowTitled("beta")->onScreen);

    // From another active program: everything comes to the front, floating lists included.
    active = false;
    // Third state: lists are shown but another program is in front. The floating window is closed
    // once and shown again, so its count rises by one although it ends on screen.
    const int floatingCloses = floating->closes;
    const int activations = appActivations;
    ui->showHideAllListWindows(false);
    EXPECT_FALSE(ui->listsHidden());
    EXPECT_EQ(floating->closes, floatingCloses + 1);
    EXPECT_TRUE(floating->onScreen);
    EXPECT_TRUE(windowTitled("beta")->onScreen);
    EXPECT_EQ(appActivations, activations + 1);
}

TEST_F(RegistryTest, ListsOnScreen)
{
    // Both conditions are needed: the app is active and the lists are not hidden. Each is switched
    // off in turn below.
    EXPECT_TRUE(ui->areListsOnScreen());
    active = false;
    EXPECT_FALSE(ui->areListsOnScreen());
    active = true;
    ui->hideAllListWindows(false);
    EXPECT_FALSE(ui->areListsOnScreen());
}

TEST_F(ShellTest, FirstDisplay)
{
    writeDatabase({"one", "two"}, 1);
    // Starts in the background, so the activation checked below must come from the first display
    // itself.
    active = false;
    start();
    EXPECT_FALSE(ui->listsHidden());
    EXPECT_TRUE(fake(0)->onScreen);
    EXPECT_TRUE(fake(1)->onScreen);
    EXPECT_TRUE(fake(1)->isActiveNote()) << "the default list's window";
    // Only a lower bound, so startup may activate the app more than once.
    EXPECT_GE(appActivations, 1);
}

TEST_F(ShellTest, FirstDisplayWithHideAfterStart)
{
    auto db = std::make_shared<QuiloraData>();
    db->createNewTodoList()->setTitle(QStringLiteral("one"));
    QVariantMap dictionary = db->saveToDictionary();
    // toMap returns a copy, so the changed preferences have to be put back into the dictionary
    // before it is written.
    QVariantMap prefs = dictionary.value(QStringLiteral("preferences")).toMap();
    prefs.insert(QStringLiteral("hideAfterStart"), true);
    dictionary.insert(QStringLiteral("preferences"), prefs);
    // The file is written by hand before start(), because the setting has to be in place when
    // startup decides whether to show the lists.
    QDir().mkpath(data->dataFolder());
    ASSERT_TRUE(writeFile(databasePath(), plist::writeBinary(dictionary)));
    active = false;

    start();
    ASSERT_TRUE(data->preferences()->hideAfterStart());
    ASSERT_EQ(ui->listWindowCount(), 1);
    EXPECT_TRUE(ui->listsHidden());
    EXPECT_FALSE(fake(0)->onScreen);
    // Zero shows, not merely off screen at the end: the window must not appear briefly and then
    // vanish.
    EXPECT_EQ(fake(0)->shows, 0);
    EXPECT_EQ(appActivations, 0);
    // Hiding at startup leaves the list's own flag set, which is what lets the later reopen show
    // it.
    EXPECT_TRUE(fake(0)->data()->isVisible());

    // A second launch brings them back.
    EXPECT_FALSE(delegate->reopen());
    EXPECT_FALSE(ui->listsHidden());
    EXPECT_TRUE(fake(0)->onScreen);
}

// ---- Services -------------------------------------------------------------------------------

TEST_F(ShellTest, DefaultTextColour)
{
    auto db = data->database();
    const auto list = db->createNewTodoList();
    list->setFontColor(0x112233);
    list->setBackgroundColor(0xFFFFFF);
    const auto todo = list->addNewSubtodo(nullptr, nullptr);

    struct Case {
        bool completed, urgent, gray;
        ColorInt background, own;
        QColor expected;
    };
    const Case cases[] = {
        {false, false, true, 0xFFFFFF, kColorNotSet, QColor(0x11, 0x22, 0x33)},
        {false, false, true, 0xFFFFFF, 0x445566, QColor(0x44, 0x55, 0x66)},
        {true, true, true, 0xFFFFFF, 0x445566, QColor(128, 128, 128)},
        {true, false, false, 0xFFFFFF, 0x445566, QColor(0x44, 0x55, 0x66)},
        {false, true, true, 0xFFFFFF, 0x445566, QColor(255, 0, 0)},
        {true, true, false, 0xFF2020, kColorNotSet, QColor(255, 255, 0)},
    };
    for (const Case &c : cases) {
        todo->setIsCompleted(c.completed);
        todo->setIsUrgent(c.urgent);
        todo->setFontColor(c.own);
        list->setBackgroundColor(c.background);
        data->preferences()->setMakeCompletedTaskGray(c.gray);
        EXPECT_EQ(ui->defaultTextColorForTodo(*todo), c.expected)
            << c.completed << c.urgent << c.gray << std::hex << c.background;
    }
}

TEST_F(ShellTest, PastedTextBecomesTheFirstTodoOfTheList)
{
    writeDatabase({"one"});
    start();
    FakeListWindow *window = fake(0);
    const auto list = window->data();
    list->setFontColor(0x336699);

    QMimeData text;
    text.setText(QStringLiteral("Buy milk"));
    ui->userPasteTasks(text, window);

    ASSERT_EQ(list->rootTodos().size(), 2);
    const auto todo = list->rootTodos().first();
    EXPECT_EQ(todo->textAsString(), QStringLiteral("Buy milk"));
    EXPECT_EQ(todo->text().formatAt(0).foreground, QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(window->reloads, 1);
    EXPECT_EQ(window->activations, 1);
    EXPECT_TRUE(data->isDelayedSavePending());

    QMimeData nothing;
    ui->userPasteTasks(nothing, window);
    EXPECT_EQ(list->rootTodos().size(), 2);
}

TEST_F(ShellTest, ListFromItsDictionaryGetsAShownWindow)
{
    writeDatabase({"one"});
    start();
    // A separate database, so the list reaches the running one only through its dictionary. The
    // guid must survive the trip.
    auto source = std::make_shared<QuiloraData>();
    const auto list = source->createNewTodoList();
    list->setTitle(QStringLiteral("Synced"));
    list->addNewSubtodo(nullptr, nullptr)->setTextAsString(QStringLiteral("x"));

    const auto made = ui->newListFromDictionary(list->saveToDictionary());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->guid(), list->guid());
    EXPECT_EQ(made->allTodos().size(), 1);
    EXPECT_EQ(windowTitles(), (QStringList{"one", "Synced"}));
    EXPECT_TRUE(windowTitled("Synced")->onScreen);
}

TEST_F(ShellTest, ScreenChangesReplaceEveryWindow)
{
    writeDatabase({"one", "two"});
    start();
    fake(1)->data()->setIsVisible(false);
    // Taken after start(), so whatever startup did to these counters does not matter.
    const int before0 = fake(0)->pickups, before1 = fake(1)->pickups;
    delegate->screensChanged();
    EXPECT_EQ(fake(0)->pickups, before0 + 1);
    EXPECT_EQ(fake(1)->pickups, before1 + 1) << "hidden lists too";
}

TEST_F(ShellTest, BecomingActiveLaysOutVisibleLists)
{
    writeDatabase({"one", "two"});
    start();
    fake(1)->data()->setIsVisible(false);
    const int before0 = fake(0)->layouts, before1 = fake(1)->layouts;
    delegate->applicationActivated();
    EXPECT_EQ(fake(0)->layouts, before0 + 1);
    // Unlike a screen change, activation skips hidden lists: this count must not move.
    EXPECT_EQ(fake(1)->layouts, before1);
}

} // namespace
