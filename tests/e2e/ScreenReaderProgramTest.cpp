// A screen reader's user working the notes by keyboard: what AT-SPI tells it, event by event, while
// the keys move through the rows, expand a todo and complete one; and the names of every control.
#include "ProgramHarness.h"

#include "model/TodoData.h"
#include "model/TodoListData.h"

#include <QDBusMessage>

using namespace programtest;

namespace {

// What a screen reader hears: the events the program sends on the accessibility bus, each with the
// object it concerns as it was when the event came.
class AccessibilityEventLog : public QObject
{
    Q_OBJECT
public:
    struct Event {
        QString member;    // "Focus", "StateChanged", ...
        QString signature; // of the signal's arguments
        QString detail;    // the first argument: "focused", "checked", ...
        int value = 0;     // the second: 1 when a state was set
        atspi::Node object;
    };

    // Asks the registry for the events, so that the program (which asks the registry what anyone
    // listens to) sends them; before the program starts.
    explicit AccessibilityEventLog(const QDBusConnection &bus) : m_bus(bus)
    {
        for (const char *event : {"focus:", "object:state-changed:", "object:children-changed:",
                                  "object:selection-changed:", "object:active-descendant-changed:",
                                  "object:property-change:"}) {
            atspi::call(m_bus, QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
                        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"),
                        {QString::fromLatin1(event)});
        }
        const std::pair<const char *, const char *> subscriptions[] = {
            {"org.a11y.atspi.Event.Focus", "Focus"},
            {"org.a11y.atspi.Event.Object", "StateChanged"},
            {"org.a11y.atspi.Event.Object", "ChildrenChanged"},
            {"org.a11y.atspi.Event.Object", "SelectionChanged"},
            {"org.a11y.atspi.Event.Object", "ActiveDescendantChanged"},
            {"org.a11y.atspi.Event.Object", "PropertyChange"},
        };
        for (const auto &[interface, member] : subscriptions)
            m_bus.connect(QString(), QString(), QString::fromLatin1(interface), QString::fromLatin1(member), this,
                          SLOT(received(QDBusMessage)));
    }

    QList<Event> events;

    // The focus events since the index given, as "name" (Focus and the state "focused" set alike
    // announce the object).
    QList<const Event *> focusEvents(qsizetype from = 0) const
    {
        QList<const Event *> found;
        for (qsizetype i = from; i < events.size(); ++i) {
            const Event &e = events.at(i);
            if (e.member == u"Focus" || (e.member == u"StateChanged" && e.detail == u"focused" && e.value == 1))
                found.append(&e);
        }
        return found;
    }
    const Event *lastFocusOn(const QString &name, qsizetype from) const
    {
        const auto found = focusEvents(from);
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            if ((*it)->object.name == name)
                return *it;
        return nullptr;
    }

private slots:
    void received(const QDBusMessage &message)
    {
        Event event;
        event.member = message.member();
        event.signature = message.signature();
        const QVariantList arguments = message.arguments();
        event.detail = arguments.value(0).toString();
        event.value = arguments.value(1).toInt();
        // Read at once: what a screen reader says is the object as the event finds it.
        int budget = 1;
        event.object = atspi::read(m_bus, message.service(), message.path(), budget);
        events.append(event);
    }

private:
    QDBusConnection m_bus;
};

class ScreenReaderProgramTest : public X11ProgramTest
{
protected:
    // The accessibility bus with the event log listening, then the program; skipped without AT-SPI.
    bool startListening()
    {
        QString reason;
        if (!startAccessibilityBus(&reason)) {
            m_skipReason = reason;
            return false;
        }
        eventLog = std::make_unique<AccessibilityEventLog>(*accessibilityBus());
        startProgram();
        return true;
    }
    // Where a node is drawn on the screen, by its Component interface.
    QRect extents(const atspi::Node &node)
    {
        const QDBusMessage reply = atspi::call(*accessibilityBus(), node.bus, node.path,
                                               QStringLiteral("org.a11y.atspi.Component"),
                                               QStringLiteral("GetExtents"), {uint(0)});
        if (reply.arguments().isEmpty())
            return {};
        int x = 0, y = 0, w = 0, h = 0;
        const QDBusArgument box = reply.arguments().first().value<QDBusArgument>();
        box.beginStructure();
        box >> x >> y >> w >> h;
        box.endStructure();
        return QRect(x, y, w, h);
    }
    // Waits for a focus event on the named object after the index given.
    const AccessibilityEventLog::Event *waitForFocusOn(const QString &name, qsizetype from)
    {
        (void)QTest::qWaitFor([&] { return eventLog->lastFocusOn(name, from) != nullptr; }, EventTimeoutMs);
        return eventLog->lastFocusOn(name, from);
    }
    QString heard(qsizetype from) const
    {
        QStringList lines;
        lines << QStringLiteral("program: ") + const_cast<ScreenReaderProgramTest *>(this)->output();
        for (qsizetype i = from; i < eventLog->events.size(); ++i) {
            const auto &e = eventLog->events.at(i);
            lines << QStringLiteral("%1 %2 %3 [%4] %5 \"%6\" (%7)")
                         .arg(e.member, e.detail, QString::number(e.value), e.signature, e.object.role,
                              e.object.name, e.object.description);
        }
        return lines.join(u'\n');
    }

    std::unique_ptr<AccessibilityEventLog> eventLog;
    QString m_skipReason;
};

// The database of the keys' walk: a plain todo, a collapsed one with a sub-todo, and one due with a
// reminder.
QByteArray tripDatabase()
{
    auto db = std::make_shared<QuiloraData>();
    const auto list = db->createNewTodoList();
    list->setTitle(QStringLiteral("Trip"));
    list->setLastUsedFrame(QRectF(100, 250, 320, 320));
    const auto water = list->addNewSubtodo(nullptr, nullptr);
    water->setTextAsString(QStringLiteral("Water the plants"));
    const auto plan = list->addNewSubtodo(nullptr, water);
    plan->setTextAsString(QStringLiteral("Plan the trip"));
    const auto book = list->addNewSubtodo(plan, nullptr);
    book->setTextAsString(QStringLiteral("Book the train"));
    plan->setIsCollapsed(true);
    const auto rent = list->addNewSubtodo(nullptr, plan);
    rent->setTextAsString(QStringLiteral("Pay the rent"));
    const QDateTime due = QDateTime::currentDateTimeUtc().addDays(20);
    rent->setHasDueDate(true);
    rent->setDueDate(due);
    rent->setIsReminderEnabled(true);
    rent->setReminderTime(due.addDays(-1));
    db->setDefaultList(list);
    return plist::writeBinary(db->saveToDictionary());
}

TEST_F(ScreenReaderProgramTest, EveryRowTheKeysReachIsAnnouncedWithItsLevelAndState)
{
    writeDatabase(tripDatabase());
    if (!startListening())
        GTEST_SKIP() << qPrintable(m_skipReason);
    const auto tree = waitForAccessibleTree([](const atspi::Node &t) {
        return t.find(atspi::RowRole, QStringLiteral("Water the plants"));
    });
    ASSERT_TRUE(tree) << "the program never appeared on the accessibility bus\n" << qPrintable(output());
    const QRect first = extents(*tree->find(atspi::RowRole, QStringLiteral("Water the plants")));
    ASSERT_TRUE(first.isValid());

    // A click on the row, then the keys one by one; each lands the screen reader on a row, read as
    // the event finds it. (The todo with a due date comes first: the list sorts by due date.)
    const auto step = [&](const QString &keys, const QString &row) {
        const qsizetype mark = eventLog->events.size();
        if (keys.isEmpty())
            click(first.center());
        else
            key(keys);
        const auto *event = waitForFocusOn(row, mark);
        EXPECT_TRUE(event) << qPrintable(keys) << " to " << qPrintable(row) << "\n" << qPrintable(heard(mark));
        if (event) {
            EXPECT_EQ(event->object.role, atspi::RowRole);
            EXPECT_TRUE(event->object.has(atspi::Focused) && event->object.has(atspi::Selected)) << qPrintable(row);
        }
        return event ? event->object : atspi::Node();
    };
    EXPECT_EQ(step({}, QStringLiteral("Water the plants")).description, QStringLiteral("not completed"));
    const atspi::Node plan = step(QStringLiteral("Down"), QStringLiteral("Plan the trip"));
    EXPECT_TRUE(plan.has(atspi::Expandable) && plan.has(atspi::Collapsed));
    step(QStringLiteral("Up"), QStringLiteral("Water the plants"));
    const atspi::Node rent = step(QStringLiteral("Up"), QStringLiteral("Pay the rent"));
    EXPECT_TRUE(rent.description.contains(QLatin1String("due "))) << qPrintable(rent.description);
    EXPECT_TRUE(rent.description.contains(QLatin1String("reminder "))) << qPrintable(rent.description);
    step(QStringLiteral("Down"), QStringLiteral("Water the plants"));
    step(QStringLiteral("Down"), QStringLiteral("Plan the trip"));
    // Right shows the sub-todo: the row is announced again, expanded.
    EXPECT_TRUE(step(QStringLiteral("Right"), QStringLiteral("Plan the trip")).has(atspi::Expanded));
    EXPECT_EQ(step(QStringLiteral("Down"), QStringLiteral("Book the train")).description,
              QStringLiteral("not completed, level 2 under Plan the trip"));
    key(QStringLiteral("space"));

    // Space completed it: the screen reader hears the check.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (const auto &e : std::as_const(eventLog->events))
            if (e.member == u"StateChanged" && e.detail == u"checked" && e.value == 1 && e.object.name == u"Book the train")
                return true;
        return false;
    }, EventTimeoutMs)) << qPrintable(heard(0));
    EXPECT_TRUE(waitForDatabase([](const QuiloraData &db) {
        for (const auto &todo : db.todos())
            if (todo->textAsString() == u"Book the train")
                return todo->isCompleted();
        return false;
    }, 60000));

    // Every signal about the rows is one AT-SPI clients take.
    for (const auto &e : std::as_const(eventLog->events)) {
        if (e.object.role == atspi::RowRole || e.object.role == u"tree") {
            EXPECT_TRUE(e.signature.startsWith(QLatin1String("siiv")))
                << qPrintable(e.member) << " " << qPrintable(e.signature) << " on " << qPrintable(e.object.name);
        }
    }
}

// Every control a person works in the preferences window, on every tab, has a name; the tabs are
// page tabs and the window a frame, as the notes are.
TEST_F(ScreenReaderProgramTest, ThePreferencesWindowNamesEveryControl)
{
    writeDatabase(tripDatabase());
    if (!startListening())
        GTEST_SKIP() << qPrintable(m_skipReason);
    const QString note = waitForWindows(QStringLiteral("^Trip$")).value(0);
    ASSERT_FALSE(note.isEmpty()) << qPrintable(output());
    const auto notes = waitForAccessibleTree([](const atspi::Node &t) { return t.role == u"frame"; }, StartTimeoutMs,
                                             QStringLiteral("Trip"));
    ASSERT_TRUE(notes) << "the note is no frame";

    run({"windowfocus", "--sync", note});
    key(QStringLiteral("ctrl+comma"));
    ASSERT_TRUE(waitForWindowGeometry(QStringLiteral("^Preferences$")).isValid());
    const auto prefs = waitForAccessibleTree([](const atspi::Node &t) {
        return t.findAll([](const atspi::Node &n) { return n.role == u"page tab"; }).size() == 6;
    }, StartTimeoutMs, QStringLiteral("Preferences"));
    ASSERT_TRUE(prefs) << "the preferences' tabs are no page tabs\n" << qPrintable(output());
    EXPECT_EQ(prefs->role, QStringLiteral("frame"));
    EXPECT_FALSE(prefs->findAll([](const atspi::Node &n) { return n.role == u"page tab list"; }).isEmpty());

    static const QStringList controls{"push button", "check box", "radio button", "combo box", "text", "slider",
                                      "spin button", "page tab", "toggle button", "password text"};
    // A combo box's own parts (its list, an editable one's field) are named by the box.
    QStringList listed;
    const std::function<void(const atspi::Node &)> walk = [&](const atspi::Node &n) {
        if (controls.contains(n.role) && n.name.trimmed().isEmpty())
            listed << n.role + u' ' + n.path;
        if (n.role != u"combo box")
            for (const atspi::Node &child : n.children)
                walk(child);
    };
    walk(*prefs);
    EXPECT_TRUE(listed.isEmpty()) << qPrintable(listed.join(u'\n'));
}

} // namespace

#include "ScreenReaderProgramTest.moc"
