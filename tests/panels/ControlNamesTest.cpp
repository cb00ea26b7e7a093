// Every control of the panels has a name a screen reader can say.
#include "AccessibleNames.h"

#include "panels/ShortcutRecorder.h"
#include "panels/TodoAlarmWindow.h"
#include "panels/TodoItemSettingsWindow.h"
#include "panels/TodoListSettingsWindow.h"
#include "panels/TodoReminderWindow.h"

#include <QFormLayout>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TEST(ControlNamesTest, EveryControlOfThePanelsIsNamed)
{
    TodoItemSettingsWindow options;
    TodoListSettingsWindow listSettings;
    TodoAlarmWindow alarm;
    TodoReminderWindow reminder;
    const std::pair<const char *, QWidget *> panels[] = {
        {"options", &options}, {"list settings", &listSettings}, {"alarm", &alarm}, {"reminder", &reminder}};
    for (const auto &[name, panel] : panels) {
        // Each panel is queried as built, without being shown. The check below does not stop the
        // loop, so one run lists the unnamed controls of all four panels.
        const QStringList unnamed = unnamedControls(QAccessible::queryAccessibleInterface(panel));
        EXPECT_TRUE(unnamed.isEmpty()) << name << ":\n" << qPrintable(unnamed.join(u'\n'));
    }
}

TEST(ControlNamesTest, AShortcutRecorderIsAButtonNamedByItsLabelThatTellsItsShortcut)
{
    QWidget form;
    auto *layout = new QFormLayout(&form);
    auto *recorder = new ShortcutRecorder;
    // Given a text, addRow makes a label whose buddy is the recorder; the accessible name expected
    // below comes from that label. It also hands the recorder, created without a parent, to the
    // form, which deletes it.
    layout->addRow(QStringLiteral("Add a to-do:"), recorder);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(recorder);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->role(), QAccessible::PushButton);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Add a to-do:"));
    EXPECT_EQ(face->text(QAccessible::Description), recorder->text());
    // The same interface is asked again after the change, so the description has to follow the
    // recorder's current text and not one kept from the first query.
    recorder->setShortcut(Shortcut{});
    EXPECT_EQ(face->text(QAccessible::Description), recorder->text());

    ASSERT_TRUE(face->actionInterface());
    EXPECT_TRUE(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Goes through the accessible action, as a screen reader would, with no mouse or key event.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(recorder->isRecording()) << "pressed, it waits for the keys";
}

} // namespace
