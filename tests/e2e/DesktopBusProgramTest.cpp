// What the program tells the desktop over its session bus, read back from a private bus: the
// launcher badge's count (com.canonical.Unity.LauncherEntry) and, with a tray host that speaks
// the StatusNotifier protocol, the menu the tray shows (com.canonical.dbusmenu).
#include "ProgramHarness.h"

#include "model/TodoData.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

using namespace programtest;

namespace {

// The counts of the launcher-entry signals, in the order they came.
class LauncherEntrySignals : public QObject
{
    Q_OBJECT
public:
    QList<qint64> counts;
public slots:
    void update(const QString &, const QVariantMap &properties)
    {
        // Each signal adds one number, so the last element is the latest count announced. A signal
        // without a "count" property adds 0, because an invalid QVariant converts to 0.
        counts.append(properties.value(QStringLiteral("count")).toLongLong());
    }
};

// A tray host as the desktops that speak the StatusNotifier protocol run one: it takes the
// program's item when the program registers it.
class StatusNotifierWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
public:
    // Tells a client that asks before it puts up its icon that there is a tray to show it.
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredItems() const { return items; }
    QStringList items;
public slots:
    // The string is kept exactly as it was sent. The test then uses it as the bus name to call, so
    // it relies on a program that registers by service name and not by object path.
    void RegisterStatusNotifierItem(const QString &service) { items.append(service); }
    void RegisterStatusNotifierHost(const QString &) {}
signals:
    void StatusNotifierItemRegistered(const QString &service);
};

// One entry of an exported menu, with its entries.
struct MenuNode {
    int id = 0;
    QString label;
    QList<MenuNode> children;

    // The pointer leads into this node's own children, so it dies when the node is destroyed or
    // assigned anew. Null when no direct child shows that label; deeper entries are not searched.
    const MenuNode *child(const QString &shown) const;
};

// What a tray shows of a dbusmenu label: "_" marks the mnemonic and "__" stands for "_".
QString shownLabel(const QString &label)
{
    QString shown;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label.at(i) == u'_') {
            // The second underscore of a pair is consumed here, or the next round would take it
            // for a mark of its own: "a__b" gives "a_b", while "_File" gives "File". A lone
            // underscore at the very end is dropped too.
            if (i + 1 < label.size() && label.at(i + 1) == u'_')
                shown += u'_', ++i;
            continue;
        }
        shown += label.at(i);
    }
    return shown;
}

// Compares labels as shown, so callers need not know where the mnemonic sits. Of two entries with
// the same label the first is returned.
const MenuNode *MenuNode::child(const QString &shown) const
{
    for (const MenuNode &entry : children)
        if (shownLabel(entry.label) == shown)
            return &entry;
    return nullptr;
}

// Reads one menu entry and, by recursion, everything under it. The argument is a cursor over the
// message: the id, the properties and the children must be read in exactly this order.
MenuNode readLayout(const QDBusArgument &argument)
{
    MenuNode node;
    QVariantMap properties;
    argument.beginStructure();
    argument >> node.id >> properties;
    // An entry without a label, such as a separator, gets an empty string.
    node.label = properties.value(QStringLiteral("label")).toString();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant entry;
        argument >> entry;
        // Each child comes wrapped in a variant that holds the same structure again, still
        // undecoded, so it is unpacked to its own QDBusArgument before the recursion.
        node.children.append(readLayout(qvariant_cast<QDBusArgument>(entry.variant())));
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

class DesktopBusProgramTest : public X11ProgramTest
{
protected:
    void SetUp() override
    {
        X11ProgramTest::SetUp();
        // A skip or a fatal failure in the base class only returns from its own SetUp, so it has
        // to be checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString address = startSessionBus();
        if (address.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed or did not start";
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, busName()));
        ASSERT_TRUE(bus->isConnected());
    }
    void TearDown() override
    {
        // The fixture's handle goes first: the named connection closes only when no
        // QDBusConnection refers to it any more. After a skipped SetUp the pointer is null and
        // this does nothing.
        bus.reset();
        QDBusConnection::disconnectFromBus(busName());
        X11ProgramTest::TearDown();
    }
    // The fixture's address keeps the name the same from SetUp to TearDown.
    QString busName() const { return QStringLiteral("quilora-e2e-") + QString::number(quintptr(this)); }

    // The exported menu's entries under an entry, brought up to date as before it opens.
    std::optional<MenuNode> menuLayout(const QString &service, const QString &path, int parent)
    {
        QDBusMessage aboutToShow = QDBusMessage::createMethodCall(service, path, QStringLiteral("com.canonical.dbusmenu"),
                                                                  QStringLiteral("AboutToShow"));
        aboutToShow << parent;
        // The reply is not looked at, but the blocking call makes sure the program has handled the
        // request before the layout is read.
        bus->call(aboutToShow, QDBus::Block, EventTimeoutMs);
        QDBusMessage getLayout = QDBusMessage::createMethodCall(service, path, QStringLiteral("com.canonical.dbusmenu"),
                                                                QStringLiteral("GetLayout"));
        // The depth -1 asks for all levels below the parent, and the empty list for all
        // properties.
        getLayout << parent << -1 << QStringList();
        const QDBusMessage reply = bus->call(getLayout, QDBus::Block, EventTimeoutMs);
        // A good reply holds the layout's revision first and the layout second, hence the two
        // arguments.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
            return std::nullopt;
        return readLayout(qvariant_cast<QDBusArgument>(reply.arguments().at(1)));
    }

    std::unique_ptr<QDBusConnection> bus;
};

TEST_F(DesktopBusProgramTest, TheLauncherBadgeFollowsATodoAddedByAnotherLaunch)
{
    LauncherEntrySignals received;
    // Connected before the program starts, so that its first count is not missed. The empty
    // service and path accept the signal from whichever sender and object it comes.
    ASSERT_TRUE(bus->connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                             QStringLiteral("Update"), &received, SLOT(update(QString, QVariantMap))));
    writeDatabase(databaseBytes({QStringLiteral("Home"), QStringLiteral("Work")}));
    startProgram();
    // Two shown lists of one open todo each.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.counts.contains(2); }, EventTimeoutMs)) << qPrintable(output());

    EXPECT_EQ(launch({QStringLiteral("--add-task"), QStringLiteral("Buy stamps")}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.counts.isEmpty() && received.counts.last() == 3; },
                                EventTimeoutMs))
        << "the badge counts the added todo at once";
    const auto db = waitForDatabase([](const QuiloraData &d) { return d.todos().size() == 3; });
    ASSERT_NE(db, nullptr) << "the todo is saved";
}

TEST_F(DesktopBusProgramTest, AListTitleWithAnAmpersandShowsAsItIsInTheWindowMenu)
{
    StatusNotifierWatcher watcher;
    // The object is in place before the service name is taken, and both before the program starts,
    // so whoever finds the name also finds the object behind it.
    ASSERT_TRUE(bus->registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                                        | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(bus->registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    auto database = std::make_shared<QuiloraData>();
    for (const QString &title : {QStringLiteral("A & B"), QStringLiteral("Zed")}) {
        const auto list = database->createNewTodoList();
        list->setTitle(title);
        // "A & B" starts closed, so its window can appear later only by being reopened.
        list->setIsVisible(title == QLatin1String("Zed"));
        list->setLastUsedFrame(QRectF(title == QLatin1String("Zed") ? 100 : 450, 300, 250, 250));
        list->addNewSubtodo(nullptr, nullptr)->setTextAsString(title + QStringLiteral(" todo"));
    }
    database->setDefaultList(database->lists().last());
    writeDatabase(plist::writeBinary(database->saveToDictionary()));
    startProgram();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.items.isEmpty(); }, EventTimeoutMs))
        << "the program puts its icon into the tray: " << qPrintable(output());
    const QString item = watcher.items.first();

    // The tray's menu, as the tray host reads it: the Window menu lists the closed list too.
    QDBusMessage menuProperty = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                                               QStringLiteral("Get"));
    menuProperty << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage reply = bus->call(menuProperty, QDBus::Block, EventTimeoutMs);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
    // The property arrives as a variant around an object path. An empty reply ends as an empty
    // path, which the next check catches.
    const QString menuPath = qvariant_cast<QDBusObjectPath>(qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant()).path();
    ASSERT_FALSE(menuPath.isEmpty());

    std::optional<MenuNode> root;
    const MenuNode *window = nullptr;
    // The menu may not be complete when the icon registers, so it is read again until "Window" is
    // there. Each round replaces root, and window must be looked up anew because it points into
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        root = menuLayout(item, menuPath, 0);
        window = root ? root->child(QStringLiteral("Window")) : nullptr;
        return window != nullptr;
    }, EventTimeoutMs)) << "the tray's menu holds the main menu's Window menu";
    const int windowId = window->id;
    std::optional<MenuNode> windowMenu;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Asking for the submenu by its id also announces that this submenu is about to open,
        // which the request for the root did not.
        windowMenu = menuLayout(item, menuPath, windowId);
        return windowMenu && windowMenu->child(QStringLiteral("Zed"));
    }, EventTimeoutMs)) << "the Window menu lists the lists";
    // The expectation above does not stop the test, so this guards the access below.
    ASSERT_TRUE(windowMenu);
    QStringList shown;
    for (const MenuNode &entry : windowMenu->children)
        shown.append(shownLabel(entry.label));
    // In Qt's menu texts a single "&" marks the mnemonic. Exported unescaped as "A _ B", the title
    // would show here as "A", two spaces and "B", and not match.
    EXPECT_TRUE(shown.contains(QStringLiteral("A & B"))) << qPrintable(shown.join(u'|'));
    // The tray menu's own list entries show it as it is too.
    ASSERT_TRUE(root);
    EXPECT_NE(root->child(QStringLiteral("A & B")), nullptr);

    // With the tray's menu exported, the note's own menu still opens its Window menu on screen.
    const QRect zed = waitForWindowGeometry(QStringLiteral("^Zed$"));
    ASSERT_TRUE(zed.isValid());
    // Counted before the click, so that the menus are told apart from windows already open.
    const int before = visibleProgramWindows();
    // A right click in the middle of the title bar, 11 pixels below the window's top edge.
    click(zed.topLeft() + QPoint(zed.width() / 2, 11), 3);
    ASSERT_TRUE(waitForMoreWindowsThan(before)) << "the title bar's menu opens";
    key(QStringLiteral("Up"));
    key(QStringLiteral("Up"));
    key(QStringLiteral("Right"));
    // The note's menu already accounts for one window more than before; the submenu has to add a
    // second.
    EXPECT_TRUE(waitForMoreWindowsThan(before + 1)) << "its Window menu opens beside it";
    // Its last two entries are "A & B" and "Zed": up twice from the first entry.
    key(QStringLiteral("Up"));
    key(QStringLiteral("Up"));
    key(QStringLiteral("Return"));
    EXPECT_EQ(waitForWindows(QStringLiteral("^A & B$")).size(), 1) << "the closed list came back";
}

} // namespace

#include "DesktopBusProgramTest.moc"
