#pragma once

#include "app/QuiloraAppDelegate.h"
#include "listwindow/TodoItemRow.h"
#include "listwindow/TodoListWindow.h"
#include "app/TodoUIController.h"
#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoDataController.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/HotKeyService.h"
#include "platform/Plist.h"
#include "platform/WakeMonitor.h"
#include "ProgramHarness.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace shelltest {

// A list window that only records what it was asked to do.
class FakeListWindow : public QObject, public TodoListWindow
{
public:
    explicit FakeListWindow(const std::shared_ptr<TodoListData> &list) { setData(list); }

    QObject *object() override { return this; }
    std::shared_ptr<TodoListData> data() const override { return m_list.lock(); }
    void setData(const std::shared_ptr<TodoListData> &list) override
    {
        m_list = list;
        if (list)
            list->setGuiObject(this);
    }
    void closeWindow() override
    {
        onScreen = false;
        ++closes;
    }
    bool isActiveNote() const override { return activeNote == this; }
    void makeKeyAndOrderFront() override
    {
        activeNote = this;
        ++keys;
    }
    void activateWindow(bool unroll) override
    {
        ++activations;
        if (const auto list = data()) {
            list->setIsVisible(true);
            if (unroll)
                list->setIsRolledUp(false);
        }
        show();
        makeKeyAndOrderFront();
    }
    void display() override { ++displays; }
    qsizetype rowCount() const override
    {
        const auto list = data();
        return list ? list->allTodos().size() : 0;
    }
    void scrollToItem(qsizetype index) override { scrolledTo = index; }
    void saveScreenAndFrame() override { ++frameSaves; }
    bool hasRow(const QObject *row) const override { return rows.contains(row); }
    void selectSingleItem(QObject *row) override
    {
        ++selections;
        selectedRow = row;
    }
    void setFirstKeyShiftSelectedIndex(qsizetype index) override { anchor = index; }
    void endEditing() override
    {
        ++editsEnded;
        if (editsEndedSink)
            ++*editsEndedSink;
    }

    void show() override
    {
        if (const auto list = data())
            list->setIsVisible(true);
        onScreen = true;
        ++shows;
    }
    void hide() override
    {
        if (const auto list = data())
            list->setIsVisible(false);
        closeWindow();
    }
    void pickupPosition() override { ++pickups; }
    void layoutItems() override { ++layouts; }
    void setupOpacity() override { ++opacities; }
    void reloadTodoData() override
    {
        ++reloads;
        if (onReload)
            onReload();
    }

    QString title() const
    {
        const auto list = data();
        return list ? list->title() : QString();
    }

    static inline FakeListWindow *activeNote = nullptr;

    bool onScreen = false;
    int shows = 0, closes = 0, keys = 0, activations = 0, displays = 0, frameSaves = 0;
    int selections = 0, editsEnded = 0, pickups = 0, layouts = 0, opacities = 0, reloads = 0;
    qsizetype scrolledTo = -1;
    qsizetype anchor = 12345;
    QObject *selectedRow = nullptr;
    int *editsEndedSink = nullptr; // counts on after the window is gone
    QList<const QObject *> rows;
    std::function<void()> onReload; // what a real window does to its rows when it reloads

private:
    std::weak_ptr<TodoListData> m_list;
};

// A todo row that belongs to a fake window.
class FakeRow : public QObject, public TodoItemRow
{
public:
    FakeRow(const std::shared_ptr<TodoData> &todo, FakeListWindow *window)
        : m_todo(todo)
        , m_window(window)
    {
        window->rows.append(this);
    }
    std::shared_ptr<TodoData> data() const override { return m_todo.lock(); }
    TodoListWindow *listWindow() const override { return m_window; }
    bool isTextEditorFocused() const override { return editing; }

    bool editing = false;

private:
    std::weak_ptr<TodoData> m_todo;
    FakeListWindow *m_window;
};

// Records registrations; pressing a shortcut is calling press(id).
class FakeHotKeyService : public HotKeyService
{
public:
    bool registerHotKey(const QString &id, const Shortcut &shortcut, std::function<void()> action) override
    {
        if (refused.contains(id))
            return false;
        registered[id] = {shortcut, std::move(action)};
        return true;
    }
    void unregisterHotKey(const QString &id) override { registered.remove(id); }
    void unregisterAll() override
    {
        registered.clear();
        ++unregisterAllCalls;
    }
    bool isAvailable() const override { return true; }
    QString triggerDescription(const QString &id) const override { return triggers.value(id); }
    void press(const QString &id) { registered.value(id).action(); }

    struct Entry {
        Shortcut shortcut;
        std::function<void()> action;
    };
    QHash<QString, Entry> registered;
    QHash<QString, QString> triggers; // as a desktop that chooses the keys reports them
    QSet<QString> refused;            // ids whose keys another program holds
    int unregisterAllCalls = 0;
};

using programtest::databaseBytes;
using programtest::readFile;
using programtest::titlesInDatabaseFile;
using programtest::writeFile;

// The shell with fakes around it: a data controller on a temporary folder, the interface
// controller making fake windows, the application delegate, a manual clock and an alert responder
// that records every alert and answers from a queue (the first button when the queue is empty).
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TodoPreferences::setSettingsFilePath(dir.filePath(QStringLiteral("defaults.plist")));
        Clock::setCurrent(&clock);
        FakeListWindow::activeNote = nullptr;

        data = std::make_unique<TodoDataController>();
        data->setDataFolder(dir.filePath(QStringLiteral("data")));
        data->setRecoveryFolders({dir.filePath(QStringLiteral("recovery"))});
        data->setTutorialPath(dir.filePath(QStringLiteral("no-tutorial.rtf")));
        ui = std::make_unique<TodoUIController>();
        ui->setWindowFactory([this](const std::shared_ptr<TodoListData> &list) {
            auto window = std::make_unique<FakeListWindow>(list);
            made.append(window.get());
            return std::unique_ptr<TodoListWindow>(std::move(window));
        });
        ui->setActivation({[this] { return active; },
                           [this] {
                               ++appActivations;
                               active = true;
                           }});
        delegate = std::make_unique<QuiloraAppDelegate>();
        delegate->setDataController(data.get());
        delegate->setUIController(ui.get());
        delegate->setHotKeyService(&hotKeys);
        // A bus that is not connected: no wake notifications, no system bus needed.
        wake = std::make_unique<WakeMonitor>(QDBusConnection(QStringLiteral("none")));
        delegate->setWakeMonitor(wake.get());

        alert::setPresenter([this](const alert::Request &request) {
            alerts.append(request.message);
            startingDuringAlerts.append(delegate && delegate->starting());
            if (onAlert)
                onAlert(request);
            return alert::Response{answers.isEmpty() ? alert::FirstButton : answers.takeFirst(), false};
        });
    }

    void TearDown() override
    {
        alert::setPresenter({});
        delegate.reset();
        ui.reset();
        data.reset();
        wake.reset();
        Clock::setCurrent(nullptr);
        TodoPreferences::setSettingsFilePath(QString());
        endQuitLeftForTheNextLoop();
    }

    // A quit the delegate asked for (a signal, say) ends every event loop; with none running, as
    // in these tests, Qt keeps it for the next, so every modal box later in this process would
    // return at once. Only the application's own exec() clears it.
    static void endQuitLeftForTheNextLoop()
    {
        QEventLoop probe;
        QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
        if (probe.exec() != -1)
            return;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    QString databasePath() const { return data->databasePath(); }
    void writeDatabase(const QStringList &titles, int defaultIndex = 0)
    {
        QDir().mkpath(data->dataFolder());
        ASSERT_TRUE(writeFile(databasePath(), databaseBytes(titles, defaultIndex)));
    }
    // Titles of the registered windows' lists, in registry order.
    QStringList windowTitles() const
    {
        QStringList titles;
        for (TodoListWindow *window : ui->listWindows())
            titles.append(window->data() ? window->data()->title() : QStringLiteral("<none>"));
        return titles;
    }
    FakeListWindow *fake(qsizetype index) const
    {
        return static_cast<FakeListWindow *>(ui->listWindow(index));
    }
    FakeListWindow *windowTitled(const QString &title) const
    {
        for (TodoListWindow *window : ui->listWindows())
            if (window->data() && window->data()->title() == title)
                return static_cast<FakeListWindow *>(window);
        return nullptr;
    }
    // Start-up as the application runs it, optionally with a file handed over first.
    void start(const std::optional<QString> &handedOver = std::nullopt)
    {
        ASSERT_TRUE(delegate->makeDataFolder());
        if (handedOver)
            delegate->openDatabaseFile(*handedOver);
        delegate->startUp();
    }

    QTemporaryDir dir;
    ManualClock clock;
    std::unique_ptr<TodoDataController> data;
    std::unique_ptr<TodoUIController> ui;
    std::unique_ptr<QuiloraAppDelegate> delegate;
    std::unique_ptr<WakeMonitor> wake;
    FakeHotKeyService hotKeys;
    QList<FakeListWindow *> made;
    bool active = true;
    int appActivations = 0;

    QStringList alerts;
    QList<bool> startingDuringAlerts;
    QList<int> answers;
    std::function<void(const alert::Request &)> onAlert;
};

} // namespace shelltest
