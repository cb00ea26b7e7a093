#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int HeaderSize = 4; // big-endian payload length
constexpr int PeerTimeoutMs = 5000;
constexpr char Accepted = '\x01';
constexpr char Refused = '\x00';

// Abstract sockets carry no file permissions, so the other end's user is checked explicitly.
bool peerIsSameUser(const QLocalSocket &socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0 || getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}

QString kindName(SingleInstance::Request::Kind kind)
{
    switch (kind) {
    case SingleInstance::Request::Kind::AddTask: return QStringLiteral("add-task");
    case SingleInstance::Request::Kind::OpenFile: return QStringLiteral("open");
    case SingleInstance::Request::Kind::Reopen: break;
    }
    return QStringLiteral("reopen");
}

} // namespace

SingleInstance::SingleInstance(const QString &serverName, QObject *parent)
    : QObject(parent)
    , m_name(serverName)
{
    qRegisterMetaType<SingleInstance::Request>();
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
    return QStringLiteral("quilora-%1").arg(getuid());
}

SingleInstance::Role SingleInstance::start(const Request &request)
{
    if (listen())
        return Role::Primary;
    if (send(request))
        return Role::HandedOver;
    qWarning("Warning! Another process holds the instance name %s but did not take the request",
             qPrintable(m_name));
    return Role::Failed;
}

bool SingleInstance::listen()
{
    if (isListening())
        return true;
    if (m_server) {
        m_server->deleteLater();
        m_server = nullptr;
    }
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    server->setMaxPendingConnections(MaxConnections);
    if (!server->listen(m_name)) {
        if (server->serverError() != QAbstractSocket::AddressInUseError)
            qWarning("Warning! Cannot listen as %s: %s", qPrintable(m_name),
                     qPrintable(server->errorString()));
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    // Qt closes a server for good when accepting fails (no descriptor left, say) and tells no
    // one, so the listener is looked after: a later launch must still find this instance.
    if (!m_watch) {
        m_watch = new QTimer(this);
        m_watch->setInterval(RelistenIntervalMs);
        connect(m_watch, &QTimer::timeout, this, &SingleInstance::keepListening);
        m_watch->start();
    }
    return true;
}

void SingleInstance::keepListening()
{
    if (!m_server || isListening())
        return;
    qWarning("Warning! The instance listener stopped (%s); listening again",
             qPrintable(m_server->errorString()));
    listen();
}

bool SingleInstance::isListening() const
{
    // A server Qt closed after a failed accept still says it listens, but has no socket.
    return m_server && m_server->isListening() && m_server->socketDescriptor() >= 0;
}

bool SingleInstance::send(const Request &request, int timeoutMs, int answerTimeoutMs) const
{
    const QByteArray payload = encode(request);
    if (payload.size() > MaxMessageSize) {
        qWarning("Warning! The request is too large to hand over");
        return false;
    }
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs) || !peerIsSameUser(socket))
        return false;
    char header[HeaderSize];
    qToBigEndian(quint32(payload.size()), header);
    socket.write(header, HeaderSize);
    socket.write(payload);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
    }
    if (socket.bytesAvailable() < 1 && !socket.waitForReadyRead(answerTimeoutMs))
        return false;
    char answer = Refused;
    const bool accepted = socket.getChar(&answer) && answer == Accepted;
    socket.disconnectFromServer();
    return accepted;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server ? m_server->nextPendingConnection() : nullptr) {
        // Owned here: a server that is replaced must not take its peers with it.
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(*socket)) {
            qWarning("Warning! Refused a hand-over from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        std::erase_if(m_connections, [](const QPointer<QLocalSocket> &p) { return p.isNull(); });
        while (int(m_connections.size()) >= MaxConnections) {
            QLocalSocket *oldest = m_connections.front();
            m_connections.pop_front();
            oldest->abort();
            oldest->deleteLater();
        }
        m_connections.emplace_back(socket);
        socket->setReadBufferSize(HeaderSize + MaxMessageSize);
        // A peer that connects and then stalls must not hold on for ever.
        QTimer::singleShot(PeerTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    if (socket->property("answered").toBool())
        return;
    if (socket->bytesAvailable() < HeaderSize)
        return;
    char header[HeaderSize];
    socket->peek(header, HeaderSize);
    const quint32 size = qFromBigEndian<quint32>(header);
    if (size > quint32(MaxMessageSize)) {
        qWarning("Warning! Refused a hand-over message of %u bytes", size);
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < HeaderSize + qint64(size))
        return;
    socket->skip(HeaderSize);
    const std::optional<Request> request = decode(socket->read(size));
    socket->setProperty("answered", true);
    socket->putChar(request ? Accepted : Refused);
    // Sent now, not at the next turn of the event loop: carrying the request out may take long.
    socket->flush();
    socket->disconnectFromServer();
    if (!request) {
        qWarning("Warning! Refused a malformed hand-over message");
        return;
    }
    // Answered first: whatever the request leads to (a modal alert, say) must not keep the
    // sender waiting.
    QMetaObject::invokeMethod(
        this, [this, r = *request] { emit requestReceived(r); }, Qt::QueuedConnection);
}

SingleInstance::Request SingleInstance::requestFromArguments(const QStringList &arguments,
                                                             const QString &workingDir)
{
    Request request;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (!optionsEnded && arg == u"--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == u"--add-task") {
            if (i + 1 < arguments.size())
                return {Request::Kind::AddTask, arguments.at(i + 1)};
        } else if (!optionsEnded && arg.startsWith(u"--add-task=")) {
            return {Request::Kind::AddTask, arg.section(u'=', 1)};
        } else if (!optionsEnded && arg.startsWith(u'-')) {
            continue;
        } else if (!arg.isEmpty()) {
            request = {Request::Kind::OpenFile,
                       QFileInfo(QDir(workingDir), arg).absoluteFilePath()};
        }
    }
    return request;
}

QByteArray SingleInstance::encode(const Request &request)
{
    QJsonObject object{{QStringLiteral("kind"), kindName(request.kind)},
                       {QStringLiteral("argument"), request.argument}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SingleInstance::Request> SingleInstance::decode(const QByteArray &message)
{
    if (message.size() > MaxMessageSize)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue kind = object.value(u"kind");
    const QJsonValue argument = object.value(u"argument");
    if (!kind.isString() || !(argument.isString() || argument.isUndefined()))
        return std::nullopt;
    Request request;
    request.argument = argument.toString();
    if (request.argument.contains(QChar(0)))
        return std::nullopt;
    if (kind.toString() == u"reopen") {
        request = {};
    } else if (kind.toString() == u"add-task") {
        request.kind = Request::Kind::AddTask;
    } else if (kind.toString() == u"open") {
        request.kind = Request::Kind::OpenFile;
        if (!QDir::isAbsolutePath(request.argument))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return request;
}
