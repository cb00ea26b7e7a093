#pragma once

#include "ScopedTimeZone.h"

// Shared pieces of the record tests: a captured log, a fixed time zone, a manual clock, a model
// delegate and a view that record what the model asks of them.

#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoDataController.h"
#include "model/TodoGUIObject.h"
#include "model/TodoListData.h"
#include "model/TodoModelDelegate.h"
#include "model/TodoPreferences.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/RichText.h"
#include "TreeLinks.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ctime>
#include <memory>

namespace recordtest {

// Collects qWarning and friends while alive.
class LogCapture
{
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handler)) { s_active = this; }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    const QStringList &lines() const { return m_lines; }
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : m_lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (s_active)
            s_active->m_lines.append(message);
    }
    QtMessageHandler m_previous;
    QStringList m_lines;
    static inline LogCapture *s_active = nullptr;
};

using testsupport::ScopedTimeZone;

// Answers every alert at once with a chosen button and keeps what was asked.
struct AlertResponder {
    AlertResponder()
    {
        alert::setPresenter([this](const alert::Request &request) {
            requests.append(request);
            return alert::Response{answer, false};
        });
    }
    ~AlertResponder() { alert::setPresenter({}); }
    QStringList messages() const
    {
        QStringList result;
        for (const auto &r : requests)
            result << r.message;
        return result;
    }
    QList<alert::Request> requests;
    int answer = alert::FirstButton;
};

// Installs a manual clock for the lifetime of the object.
class ScopedManualClock
{
public:
    ScopedManualClock() { Clock::setCurrent(&clock); }
    ~ScopedManualClock() { Clock::setCurrent(nullptr); }
    ManualClock clock;
};

// Records the calls the model makes into the shell; installed while alive.
class RecordingDelegate : public TodoModelDelegate
{
public:
    RecordingDelegate() { TodoModelDelegate::setCurrent(this); }
    ~RecordingDelegate() override { TodoModelDelegate::setCurrent(nullptr); }

    QColor defaultTextColorForTodo(const TodoData &) const override { return textColor; }
    void setupCompletedForTodo(TodoData &, bool completed) override
    {
        calls << QStringLiteral("setupCompleted:%1").arg(completed);
    }
    void setupPriorityForTodo(TodoData &, bool urgent) override
    {
        calls << QStringLiteral("setupPriority:%1").arg(urgent);
    }
    void moveTodoUnderParent(TodoData &, const QString &parentGuid) override
    {
        calls << QStringLiteral("moveUnder:") + parentGuid;
    }
    void updateUpcomingEvents() override { calls << QStringLiteral("updateUpcomingEvents"); }
    void sortTodosInListWindow(TodoListData &) override { calls << QStringLiteral("sort"); }
    void refreshOptionsPanelForTodo(TodoData &) override { calls << QStringLiteral("refreshOptions"); }
    void markTodoChanged(TodoData &) override { calls << QStringLiteral("markTodoChanged"); }
    void markListChanged(TodoListData &) override { calls << QStringLiteral("markListChanged"); }

    QColor textColor = QColor(0x12, 0x34, 0x56);
    QStringList calls;
};

// A view (row or window) that records what it is asked to do.
class RecordingView : public QObject, public TodoGUIObject
{
public:
    void setupFromData() override { calls << QStringLiteral("setupFromData"); }
    void changeFontTo(const std::optional<QFont> &font) override
    {
        calls << QStringLiteral("changeFontTo:") + (font ? font->family() : QStringLiteral("none"));
    }
    void setIgnoreTextChanges(bool ignore) override { calls << QStringLiteral("ignore:%1").arg(ignore); }
    void recolorText(const QColor &color) override { calls << QStringLiteral("recolor:") + color.name(); }
    void setupTodoText() override { calls << QStringLiteral("setupTodoText"); }
    void setupComments() override { calls << QStringLiteral("setupComments"); }
    void setupReminder() override { calls << QStringLiteral("setupReminder"); }
    void setupDueDate() override { calls << QStringLiteral("setupDueDate"); }
    void setupRepeating() override { calls << QStringLiteral("setupRepeating"); }
    void setupTitle() override { calls << QStringLiteral("setupTitle"); }
    void setupFloating() override { calls << QStringLiteral("setupFloating"); }
    void setupOpacity() override { calls << QStringLiteral("setupOpacity"); }
    void setupRolledUp() override { calls << QStringLiteral("setupRolledUp"); }
    void setupFontColor() override { calls << QStringLiteral("setupFontColor"); }
    void setupBackgroundColor() override { calls << QStringLiteral("setupBackgroundColor"); }
    void setupBackgroundImage() override { calls << QStringLiteral("setupBackgroundImage"); }
    void pickupPosition() override { calls << QStringLiteral("pickupPosition"); }
    void show() override { calls << QStringLiteral("show"); }
    void hide() override { calls << QStringLiteral("hide"); }
    void reloadTodoData() override { calls << QStringLiteral("reloadTodoData"); }
    void layoutItems() override { calls << QStringLiteral("layoutItems"); }

    QStringList calls;
};

// A database with one list, for tests that need todos placed in a tree.
struct ListFixture {
    std::shared_ptr<QuiloraData> db = std::make_shared<QuiloraData>();
    std::shared_ptr<TodoListData> list = db->createNewTodoList();

    // A todo of the list, appended under the parent (or at the top level).
    std::shared_ptr<TodoData> add(const QString &text, const std::shared_ptr<TodoData> &parent = nullptr)
    {
        auto todo = db->createNewTodo();
        todo->setTextAsString(text);
        treelinks::append(todo, list, parent);
        return todo;
    }
};

// A data controller on a temporary data folder with preferences of its own, in UTC at a fixed
// time. The last backup is recent, so loading writes no backup beside the database.
class ControllerFolderTest : public ::testing::Test
{
protected:
    ScopedTimeZone zone{"UTC"};
    ScopedManualClock time;
    QTemporaryDir dir;
    std::unique_ptr<TodoDataController> controller;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TodoPreferences::setSettingsFilePath(dir.filePath("defaults.plist"));
        TodoPreferences::setDefaultsValue(Clock::current().now(), QStringLiteral("LastBackupTime"));
        controller = std::make_unique<TodoDataController>();
        controller->setDataFolder(dir.path());
    }
    void TearDown() override
    {
        controller.reset();
        TodoPreferences::setSettingsFilePath(QString());
    }
    QuiloraData &db() { return *controller->database(); }
};

// A text whose first two characters are bold: one run of formatting for the RTF to carry.
inline RichText formatted(const QString &text)
{
    RichText result(text);
    result.modifyFormat(0, 2, [](RichTextFormat &format) { format.bold = true; });
    return result;
}

} // namespace recordtest
