#include "platform/SingleInstance.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <QtEndian>
#include <QThread>
#include <future>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

using Request = SingleInstance::Request;
using Kind = Request::Kind;

QString uniqueName()
{
    return QStringLiteral("quilora-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

TEST(SingleInstanceArgumentsTest, RequestFromArguments)
{
    const struct {
        QStringList arguments;
        Request request;
    } cases[] = {
        {{"quilora"}, {Kind::Reopen, {}}},
        {{"quilora", "--add-task", "Buy milk"}, {Kind::AddTask, "Buy milk"}},
        {{"quilora", "--add-task=Buy milk"}, {Kind::AddTask, "Buy milk"}},
        {{"quilora", "--add-task", ""}, {Kind::AddTask, ""}},
        {{"quilora", "--add-task"}, {Kind::Reopen, {}}},
        {{"quilora", "--add-task", "--help"}, {Kind::AddTask, "--help"}},
        {{"quilora", "backup.qdb"}, {Kind::OpenFile, "/home/user/backup.qdb"}},
        {{"quilora", "../x/backup.qdb"}, {Kind::OpenFile, "/home/x/backup.qdb"}},
        {{"quilora", "/tmp/a.qdb", "/tmp/b.qdb"}, {Kind::OpenFile, "/tmp/b.qdb"}},
        {{"quilora", "--unknown", "-x"}, {Kind::Reopen, {}}},
        {{"quilora", "--", "-dash.qdb"}, {Kind::OpenFile, "/home/user/-dash.qdb"}},
        {{"quilora", "/tmp/a.qdb", "--add-task", "t"}, {Kind::AddTask, "t"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SingleInstance::requestFromArguments(c.arguments, QStringLiteral("/home/user")),
                  c.request)
            << qPrintable(c.arguments.join(u' '));
    }
}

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
    SingleInstance::Role startSecond(const Request &request)
    {
        auto second = std::async(std::launch::async, [this, request] {
            SingleInstance instance(name);
            return instance.start(request);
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
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        socket.connectToServer(name);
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

    QString name = uniqueName();
    SingleInstance first{name};
};

TEST_F(SingleInstanceTest, FirstListensSecondHandsOver)
{
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    QSignalSpy spy(&first, &SingleInstance::requestReceived);

    const Request requests[] = {
        {Kind::AddTask, QStringLiteral("Buy milk")},
        {Kind::Reopen, {}},
        {Kind::OpenFile, QStringLiteral("/tmp/backup.qdb")},
    };
    for (const Request &request : requests) {
        spy.clear();
        EXPECT_EQ(startSecond(request), SingleInstance::Role::HandedOver);
        ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 1; }));
        EXPECT_EQ(spy.at(0).at(0).value<Request>(), request);
    }
}

TEST_F(SingleInstanceTest, SecondListenFailsWhileFirstRuns)
{
    ASSERT_TRUE(first.listen());
    SingleInstance second(name);
    EXPECT_FALSE(second.listen());
}

TEST_F(SingleInstanceTest, NameIsFreeAgainWhenFirstEnds)
{
    {
        SingleInstance gone(name);
        ASSERT_TRUE(gone.listen());
    }
    EXPECT_TRUE(first.listen()) << "an abstract name leaves nothing stale behind";
}

TEST_F(SingleInstanceTest, NobodyListeningMeansNoHandOver)
{
    EXPECT_FALSE(first.send({Kind::Reopen, {}}, 1000));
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
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name);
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
        socket->setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        socket->connectToServer(name);
        if (i % 2 == 0)
            socket->write(halfSent);
        flood.push_back(std::move(socket));
        QCoreApplication::processEvents();
        ASSERT_LE(first.connectionCount(), SingleInstance::MaxConnections);
    }
    QCoreApplication::processEvents();
    EXPECT_LE(first.connectionCount(), SingleInstance::MaxConnections);

    EXPECT_EQ(startSecond({Kind::AddTask, QStringLiteral("after the flood")}), SingleInstance::Role::HandedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 1; }));
    EXPECT_EQ(spy.at(0).at(0).value<Request>().argument, QStringLiteral("after the flood"));
    EXPECT_TRUE(first.isListening());
}

// When the system refuses to accept (no descriptor left), Qt closes the listener; the instance
// listens again once descriptors are free, so a later launch still hands over.
TEST_F(SingleInstanceTest, ListenerClosedByAFailedAcceptListensAgain)
{
    ASSERT_TRUE(first.listen());
    QLocalSocket peer;
    peer.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    peer.connectToServer(name);
    ASSERT_TRUE(peer.waitForConnected(5000));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit exhausted = saved;
    exhausted.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &exhausted), 0);
    // The pending peer makes the server try to accept, which fails for want of a descriptor.
    QTest::qWait(200);
    const bool stopped = !first.isListening();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_TRUE(stopped) << "the failed accept closed the listener";

    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isListening(); }, 20000));
    QSignalSpy spy(&first, &SingleInstance::requestReceived);
    EXPECT_EQ(startSecond({Kind::Reopen, {}}), SingleInstance::Role::HandedOver);
    EXPECT_TRUE(QTest::qWaitFor([&] { return spy.count() == 1; }));
}

// The answer goes out as soon as the request is read, even when carrying it out then holds the
// instance far longer than the sender would wait.
TEST_F(SingleInstanceTest, AnswerIsSentBeforeTheRequestIsCarriedOut)
{
    ASSERT_TRUE(first.listen());
    bool carriedOut = false;
    QObject::connect(&first, &SingleInstance::requestReceived, [&carriedOut] {
        QThread::msleep(1500); // a long piece of work on the event loop's thread
        carriedOut = true;
    });
    auto second = std::async(std::launch::async, [this] {
        SingleInstance instance(name);
        return instance.send({Kind::AddTask, QStringLiteral("slow")}, 5000, 1000);
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    EXPECT_TRUE(second.get()) << "answered within the sender's second";
    EXPECT_TRUE(QTest::qWaitFor([&] { return carriedOut; }));
}

} // namespace
