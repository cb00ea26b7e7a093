#include "platform/SingleInstance.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <future>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

using Request = SingleInstance::Request;
using Kind = Request::Kind;

using Delivery = SingleInstance::Delivery;

TEST(SingleInstanceMessageTest, RoundTrip)
{
    const Request requests[] = {
        {Kind::Reopen, {}},
        {Kind::AddTask, QStringLiteral("Buy milk \u2013 \"2 l\"\nand bread")},
        {Kind::AddTask, {}},
        {Kind::OpenFile, QStringLiteral("/home/user/Quilora backup.qdb")},
    };
    for (const Request &request : requests)
        EXPECT_EQ(SingleInstance::decode(SingleInstance::encode(request)), request);
}

TEST(SingleInstanceMessageTest, RejectsMalformedMessages)
{
    const QByteArray messages[] = {
        "",
        "not json",
        "[]",
        R"({"argument":"x"})",
        R"({"kind":"delete-everything","argument":"x"})",
        R"({"kind":7})",
        R"({"kind":"add-task","argument":7})",
        R"({"kind":"open","argument":"relative/path.qdb"})",
        R"({"kind":"open"})",
        R"({"kind":"open","argument":"/tmp/a\u0000b"})",
        R"({"kind":"add-task","argument":"a)",
        QByteArray(R"({"kind":"add-task","argument":")")
            + QByteArray(SingleInstance::MaxMessageSize, 'a') + "\"}",
    };
    for (const QByteArray &message : messages)
        EXPECT_FALSE(SingleInstance::decode(message).has_value()) << message.left(80).constData();
    EXPECT_TRUE(SingleInstance::decode(R"({"kind":"reopen","extra":[1,2]})").has_value())
        << "unknown keys are ignored";
}

class SingleInstanceTest : public ::testing::Test
{
protected:
    // The second instance runs in its own thread: its hand-over blocks, while the first one
    // answers from this thread's event loop.
    Delivery sendFromAnotherThread(const Request &request, int answerTimeoutMs = 60000)
    {
        auto second = std::async(std::launch::async, [this, request, answerTimeoutMs] {
            SingleInstance instance(path);
            return instance.send(request, nullptr, 5000, answerTimeoutMs);
        });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            20000));
        return second.get();
    }

    // Sends raw bytes as a peer and returns what came back once the instance closed the line.
    QByteArray exchangeRaw(const QByteArray &bytes)
    {
        QLocalSocket socket;
        socket.connectToServer(path);
        EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }));
        socket.write(bytes);
        EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
        return socket.readAll();
    }

    static QByteArray framed(const QByteArray &payload)
    {
        char header[4];
        qToBigEndian(quint32(payload.size()), header);
        return QByteArray(header, 4) + payload;
    }

    // Timers of the instance that are running now.
    static int runningTimers(const SingleInstance &instance)
    {
        int running = 0;
        for (const QTimer *timer : instance.findChildren<QTimer *>())
            running += timer->isActive() ? 1 : 0;
        return running;
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("instance.socket"));
    SingleInstance first{path};
};

TEST_F(SingleInstanceTest, FirstListensSecondHandsOver)
{
    ASSERT_TRUE(first.listen());
    QSignalSpy spy(&first, &SingleInstance::requestReceived);

    const Request requests[] = {
        {Kind::AddTask, QStringLiteral("Buy milk")},
        {Kind::Reopen, {}},
        {Kind::OpenFile, QStringLiteral("/tmp/backup.qdb")},
    };
    for (const Request &request : requests) {
        spy.clear();
        EXPECT_EQ(sendFromAnotherThread(request), Delivery::Accepted);
        ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 1; }));
        EXPECT_EQ(spy.at(0).at(0).value<Request>(), request);
    }
}

// The socket is the user's alone, and goes with its instance.
TEST_F(SingleInstanceTest, SocketIsPrivateAndRemovedAtTheEnd)
{
    {
        SingleInstance instance(path);
        ASSERT_TRUE(instance.listen());
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
        EXPECT_TRUE(S_ISSOCK(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

// The lock holder listens: a socket left by an instance that ended (killed, say) is replaced, while
// anything that is no socket is left alone and reported.
TEST_F(SingleInstanceTest, StaleSocketIsReplacedOtherFilesAreNot)
{
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(stale, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(stale); // bound, never listening: what a killed instance leaves

    EXPECT_EQ(first.send({Kind::Reopen, {}}), Delivery::NoListener);
    ASSERT_TRUE(first.listen());
    EXPECT_EQ(sendFromAnotherThread({Kind::Reopen, {}}), Delivery::Accepted);

    const QString other = dir.filePath(QStringLiteral("taken.socket"));
    ASSERT_TRUE(QDir().mkdir(other));
    SingleInstance blocked(other);
    QString error;
    EXPECT_FALSE(blocked.listen(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("not a socket"))) << error.toStdString();
    EXPECT_TRUE(QFileInfo(other).isDir());
}

TEST_F(SingleInstanceTest, NobodyListeningMeansNoHandOver)
{
    QString reason;
    EXPECT_EQ(first.send({Kind::Reopen, {}}, &reason, 1000), Delivery::NoListener);
    EXPECT_FALSE(reason.isEmpty());
}

// The socket's place: a folder of the runtime folder when that is the user's alone, else the data
// folder; one name per data folder, however it is reached.
TEST(SingleInstancePlaceTest, SocketPathFollowsTheRuntimeFolder)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QFile::link(data, dir.filePath(QStringLiteral("linked"))));
    EXPECT_EQ(SingleInstance::socketName(data), SingleInstance::socketName(dir.filePath(QStringLiteral("linked"))));
    EXPECT_NE(SingleInstance::socketName(data), SingleInstance::socketName(dir.path()));

    const QString runtime = dir.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString inRuntime = SingleInstance::socketPathFor(data, runtime);
    EXPECT_EQ(inRuntime, runtime + QStringLiteral("/quilora/") + SingleInstance::socketName(data));
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(runtime + QStringLiteral("/quilora")).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    const QString inData = QDir(data).filePath(SingleInstance::socketName(data));
    EXPECT_EQ(SingleInstance::socketPathFor(data, QString()), inData) << "no runtime folder";
    const QString open = dir.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther));
    EXPECT_EQ(SingleInstance::socketPathFor(data, open), inData) << "a runtime folder others can reach";
    const QString taken = dir.filePath(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkpath(taken));
    ASSERT_TRUE(QFile::setPermissions(taken, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(QFile::link(open, taken + QStringLiteral("/quilora")));
    EXPECT_EQ(SingleInstance::socketPathFor(data, taken), inData) << "its folder replaced by a link";
}

TEST_F(SingleInstanceTest, MalformedPeersAreRefused)
{
    ASSERT_TRUE(first.listen());
    QSignalSpy spy(&first, &SingleInstance::requestReceived);

    EXPECT_EQ(exchangeRaw(framed("{\"kind\":\"format-disk\"}")), QByteArray(1, '\0'));
    EXPECT_EQ(exchangeRaw(framed("\xff\xfe garbage")), QByteArray(1, '\0'));
    EXPECT_EQ(exchangeRaw(QByteArray("\x7f\xff\xff\xff", 4) + "{}"), QByteArray())
        << "an oversized length is cut off before anything is read";

    // A well-formed request still works afterwards.
    EXPECT_EQ(exchangeRaw(framed(SingleInstance::encode({Kind::AddTask, "ok"}))), QByteArray(1, '\1'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 1; }));
    EXPECT_EQ(spy.at(0).at(0).value<Request>(), (Request{Kind::AddTask, "ok"}));
}

TEST_F(SingleInstanceTest, MessageArrivingInPiecesIsAssembled)
{
    ASSERT_TRUE(first.listen());
    QSignalSpy spy(&first, &SingleInstance::requestReceived);
    QLocalSocket socket;
    socket.connectToServer(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }));
    const QByteArray bytes = framed(SingleInstance::encode({Kind::AddTask, "pieces"}));
    for (char byte : bytes) {
        socket.write(&byte, 1);
        socket.flush();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 1; }));
    EXPECT_EQ(spy.at(0).at(0).value<Request>().argument, QStringLiteral("pieces"));
}

// Idle and half-sent peers by the hundred: the instance holds a bounded number of them (each
// newcomer replaces the one waiting longest) and a real hand-over still gets through.
TEST_F(SingleInstanceTest, FloodOfIdlePeersNeitherStopsNorFillsTheInstance)
{
    ASSERT_TRUE(first.listen());
    QSignalSpy spy(&first, &SingleInstance::requestReceived);
    std::vector<std::unique_ptr<QLocalSocket>> flood;
    const QByteArray halfSent = framed(QByteArray(SingleInstance::MaxMessageSize, 'x')).left(64 * 1024);
    for (int i = 0; i < 200; ++i) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(path);
        if (i % 2 == 0)
            socket->write(halfSent);
        flood.push_back(std::move(socket));
        QCoreApplication::processEvents();
        ASSERT_LE(first.connectionCount(), SingleInstance::MaxConnections);
    }
    QCoreApplication::processEvents();
    EXPECT_LE(first.connectionCount(), SingleInstance::MaxConnections);

    EXPECT_EQ(sendFromAnotherThread({Kind::AddTask, QStringLiteral("after the flood")}), Delivery::Accepted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 1; }));
    EXPECT_EQ(spy.at(0).at(0).value<Request>().argument, QStringLiteral("after the flood"));
    EXPECT_TRUE(first.isListening());
}

// Nothing runs while nobody is connected; when the system refuses to accept (no descriptor
// left), accepting rests and is tried again a moment later, the one timer of the listener, and
// the waiting peer then gets through.
TEST_F(SingleInstanceTest, NoTimerWhileIdleAndAFailedAcceptIsRetried)
{
    ASSERT_TRUE(first.listen());
    EXPECT_EQ(runningTimers(first), 0) << "listening alone needs no timer";
    QSignalSpy spy(&first, &SingleInstance::requestReceived);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The sender gets its descriptor first; then none is left for the instance to accept with.
    QLocalSocket peer;
    peer.connectToServer(path);
    ASSERT_TRUE(peer.waitForConnected(5000));
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit exhausted = saved;
    exhausted.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &exhausted), 0);
    const bool paused = QTest::qWaitFor([&] { return first.isAcceptPaused(); }, 5000);
    const int timersWhilePaused = runningTimers(first);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_TRUE(paused) << "the failed accept paused accepting";
    EXPECT_EQ(timersWhilePaused, 1) << "one retry is due";
    EXPECT_TRUE(first.isListening());

    peer.write(framed(SingleInstance::encode({Kind::AddTask, QStringLiteral("waited")})));
    peer.flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 1; }, 20000));
    EXPECT_EQ(spy.at(0).at(0).value<Request>().argument, QStringLiteral("waited"));
    EXPECT_FALSE(first.isAcceptPaused());
    EXPECT_EQ(sendFromAnotherThread({Kind::Reopen, {}}), Delivery::Accepted);
    EXPECT_EQ(runningTimers(first), 0) << "no retry is due any more";
}

// The answer goes out as soon as the request is read, even when carrying it out then holds the
// instance far longer than the sender would wait.
TEST_F(SingleInstanceTest, AnswerIsSentBeforeTheRequestIsCarriedOut)
{
    ASSERT_TRUE(first.listen());
    std::shared_future<Delivery> sent;
    bool carriedOut = false;
    bool answeredMeanwhile = false;
    // Carrying the request out holds the event loop's thread until the sender has its answer, or
    // has given up waiting for one: an answer sent only after carrying out would never come.
    QObject::connect(&first, &SingleInstance::requestReceived, [&] {
        answeredMeanwhile = sent.wait_for(std::chrono::seconds(60)) == std::future_status::ready
                            && sent.get() == Delivery::Accepted;
        carriedOut = true;
    });
    sent = std::async(std::launch::async, [this] {
               SingleInstance instance(path);
               return instance.send({Kind::AddTask, QStringLiteral("slow")}, nullptr, 5000, 20000);
           }).share();
    ASSERT_TRUE(QTest::qWaitFor([&] { return carriedOut; }, 90000));
    EXPECT_TRUE(answeredMeanwhile) << "answered while the request was being carried out";
}

// At the end of the program: every accepted request is either delivered or handed back by
// close(), exactly once, and nothing is accepted after it.
TEST_F(SingleInstanceTest, CloseHandsBackWhatWasAcceptedAndAcceptsNoMore)
{
    ASSERT_TRUE(first.listen());
    QList<Request> delivered;
    QObject::connect(&first, &SingleInstance::requestReceived, [&](const Request &r) { delivered.append(r); });
    const QList<Request> sent = {{Kind::AddTask, QStringLiteral("one")}, {Kind::AddTask, QStringLiteral("two")}};
    for (const Request &request : sent)
        ASSERT_EQ(sendFromAnotherThread(request), Delivery::Accepted);
    const QList<Request> handedBack = first.close();
    EXPECT_EQ(delivered + handedBack, sent);
    EXPECT_FALSE(first.isListening());
    EXPECT_NE(sendFromAnotherThread({Kind::AddTask, QStringLiteral("too late")}, 2000), Delivery::Accepted);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered + handedBack, sent) << "nothing delivered after the close";
}

} // namespace

