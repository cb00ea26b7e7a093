/*
 * Lets a second launch hand its request to the instance already running, over a Unix socket.
 * send() writes a four-byte length and a JSON payload and waits for a one-byte answer. On the
 * other side listen() makes the socket, acceptConnections() takes peers, adopt() checks that they
 * belong to the same user, and readFrom() decodes and answers. Accepted requests wait in
 * m_undelivered until deliverNext() emits them from the event loop or close() returns them to the
 * caller. listen() replaces a socket it finds at the path, so the caller must hold the database
 * lock first.
 */
#include "SingleInstance.h"

#include "FolderKey.h"
#include "PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int HeaderSize = 4; // big-endian payload length
// Counted from the moment a connection is adopted, not from its last byte.
constexpr int PeerTimeoutMs = 5000;
// The answer is one of these two bytes; send() takes anything but Accepted as a refusal.
constexpr char Accepted = '\x01';
constexpr char Refused = '\x00';

QString localized(const char *text)
{
    return QCoreApplication::translate("Quilora", text);
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The user at the other end of a connected socket; none when the system does not say.
std::optional<uid_t> peerUser(qintptr descriptor)
{
    // The kernel recorded these credentials for the connection; they are not something the peer
    // states in its message.
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 || getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

// Strictly smaller, because the path needs a terminating zero: with the 108 bytes of sun_path on
// Linux, 107 still fit. An empty path is turned down too.
bool fitsSocketAddress(const QByteArray &native)
{
    return native.size() > 0 && size_t(native.size()) < sizeof(sockaddr_un::sun_path);
}

// Whether a runtime folder is the user's alone, as the desktop makes it.
bool isPrivateRuntimeFolder(const QString &folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return false;
    // lstat does not follow a symbolic link, so a link to a folder fails the S_ISDIR test. No bit
    // may be set for group or others: mode 0700 passes, 0750 does not.
    struct stat status {};
    return ::lstat(QFile::encodeName(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

// These words go over the socket, and decode() compares against the same ones; change both
// together.
QString kindName(SingleInstance::Request::Kind kind)
{
    switch (kind) {
    case SingleInstance::Request::Kind::AddTask: return QStringLiteral("add-task");
    case SingleInstance::Request::Kind::OpenFile: return QStringLiteral("open");
    case SingleInstance::Request::Kind::Reopen: break;
    }
    return QStringLiteral("reopen");
}

void setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

} // namespace

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent)
    : QObject(parent)
    , m_path(socketPath)
{
    // Lets Request travel through queued signal connections.
    qRegisterMetaType<SingleInstance::Request>();
}

SingleInstance::~SingleInstance()
{
    stopListening();
}

QString SingleInstance::socketName(const QString &dataFolder)
{
    return QStringLiteral("instance-%1.socket").arg(folderKey(dataFolder));
}

// Prefers the runtime folder and falls back to the data folder when the runtime folder is not
// private, the path would not fit a socket address, or the subfolder cannot be made. Both sides
// have to arrive at the same path to meet. The fallback's length is not checked here; listen()
// does that and reports it.
QString SingleInstance::socketPathFor(const QString &dataFolder, const QString &runtimeFolder)
{
    const QString name = socketName(dataFolder);
    const QString inData = QDir(dataFolder).filePath(name);
    if (!isPrivateRuntimeFolder(runtimeFolder))
        return inData;
    const QString folder = QDir(runtimeFolder).filePath(QStringLiteral("quilora"));
    const QString path = QDir(folder).filePath(name);
    if (!fitsSocketAddress(QFile::encodeName(path)))
        return inData;
    QString error;
    if (!privatefiles::makeOwnFolder(folder, &error)) {
        qWarning("Warning! The folder of the instance socket is taken: %s. Launches hand over through "
                 "the data folder instead; a Quilora started before this happened cannot be reached.",
                 qUtf8Printable(error));
        return inData;
    }
    return path;
}

bool SingleInstance::listen(QString *error)
{
    if (isListening())
        return true;
    const QByteArray native = QFile::encodeName(m_path);
    if (!fitsSocketAddress(native)) {
        setReason(error, localized("the socket path %1 is too long").arg(QDir::toNativeSeparators(m_path)));
        return false;
    }
    // Left by an instance that ended (this process holds the database lock, so none runs): gone.
    // Anything but a socket is not ours to remove.
    struct stat found {};
    if (::lstat(native.constData(), &found) == 0) {
        if (!S_ISSOCK(found.st_mode)) {
            setReason(error, localized("%1 is taken by something that is not a socket").arg(QDir::toNativeSeparators(m_path)));
            return false;
        }
        if (found.st_uid != ::getuid())
            qWarning("Warning! The instance socket %s was made by another user (uid %u); it is replaced",
                     qUtf8Printable(m_path), unsigned(found.st_uid));
        ::unlink(native.constData());
    }
    // Non-blocking, because acceptConnections() calls accept4 until nothing is left and would
    // otherwise hang there. Close-on-exec keeps the listener out of programs started from this
    // one.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        setReason(error, systemError(errno));
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the length was checked above, so the copied path stays
    // terminated.
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    struct stat made {};
    // The order matters: the mode is narrowed to 0600 before listen(), and until then nobody can
    // connect. The last call notes which file was made.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::chmod(native.constData(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0
        || ::lstat(native.constData(), &made) != 0) {
        // Saved first, since close() may overwrite errno.
        const int code = errno;
        ::close(fd);
        setReason(error, localized("cannot listen at %1 (%2)").arg(QDir::toNativeSeparators(m_path), systemError(code)));
        return false;
    }
    m_listener = fd;
    // Device and inode together identify the file, so stopListening() can tell it from a later one
    // at the same path.
    m_socketDevice = quint64(made.st_dev);
    m_socketInode = quint64(made.st_ino);
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
    return true;
}

// The timer exists only after a first failed accept, hence the null test.
bool SingleInstance::isAcceptPaused() const
{
    return m_acceptRetry && m_acceptRetry->isActive();
}

// May be called repeatedly: close() and the destructor both do so, and the second call returns at
// once. Connections already adopted stay open; after close(), readFrom() answers them with a
// refusal.
void SingleInstance::stopListening()
{
    if (m_listener < 0)
        return;
    // The notifier goes before its descriptor is closed, so it never watches a closed or reused
    // number.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_acceptRetry)
        m_acceptRetry->stop();
    ::close(m_listener);
    m_listener = -1;
    // Only the socket made here: another instance may have replaced it meanwhile.
    const QByteArray native = QFile::encodeName(m_path);
    struct stat status {};
    if (::lstat(native.constData(), &status) == 0 && quint64(status.st_dev) == m_socketDevice
        && quint64(status.st_ino) == m_socketInode)
        ::unlink(native.constData());
}

void SingleInstance::acceptConnections()
{
    while (m_listener >= 0) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            adopt(fd);
            continue;
        }
        const int code = errno;
        // These concern a single attempt or a single peer; the next one in the queue may be fine.
        if (code == EINTR || code == ECONNABORTED || code == EPROTO)
            continue;
        // The queue is empty, the normal way out.
        if (code == EAGAIN || code == EWOULDBLOCK)
            return;
        // No descriptor or memory left: the peer stays queued, and the listener, which would
        // report it again at once, rests until a retry a moment later (the only timer here).
        qWarning("Warning! Cannot accept a hand-over (%s); trying again in %d ms",
                 qUtf8Printable(systemError(code)), AcceptRetryMs);
        m_notifier->setEnabled(false);
        if (!m_acceptRetry) {
            m_acceptRetry = new QTimer(this);
            m_acceptRetry->setSingleShot(true);
            m_acceptRetry->setInterval(AcceptRetryMs);
            connect(m_acceptRetry, &QTimer::timeout, this, [this] {
                if (!m_notifier)
                    return;
                // Enabled before the attempt: if accepting fails again, acceptConnections()
                // switches the notifier off and starts the timer anew.
                m_notifier->setEnabled(true);
                acceptConnections();
            });
        }
        m_acceptRetry->start();
        return;
    }
}

// Owns the descriptor from here on and closes it itself when no QLocalSocket takes it over. The
// user is checked before a single byte is read.
void SingleInstance::adopt(int descriptor)
{
    const auto peer = peerUser(descriptor);
    if (!peer || *peer != ::getuid()) {
        qWarning("Warning! Refused a hand-over from another user");
        ::close(descriptor);
        return;
    }
    auto *socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Sockets deleted since the last call have left null pointers. They must go before the loop
    // below, which uses the front entry without a test and should count live connections only.
    std::erase_if(m_connections, [](const QPointer<QLocalSocket> &p) { return p.isNull(); });
    // Entries are in order of arrival, so the longest-standing connection makes room for the new
    // one.
    while (int(m_connections.size()) >= MaxConnections) {
        QLocalSocket *oldest = m_connections.front();
        m_connections.pop_front();
        oldest->abort();
        oldest->deleteLater();
    }
    m_connections.emplace_back(socket);
    // Room for exactly one message of the largest size. With less, readFrom() would wait for ever
    // for the rest of such a message.
    socket->setReadBufferSize(HeaderSize + MaxMessageSize);
    // A peer that connects and then stalls must not hold on for ever.
    QTimer::singleShot(PeerTimeoutMs, socket, [socket] {
        // The socket is the timer's context, so this does not run once the socket is gone.
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
    // Data may have come in before readyRead was connected, and no signal would follow for it.
    readFrom(socket);
}

// NoListener means that no instance of this user was reached; Refused means that one was, or that
// the request is too large to send. Silence after connecting therefore counts as Refused.
SingleInstance::Delivery SingleInstance::send(const Request &request, QString *reason, int timeoutMs,
                                              int answerTimeoutMs) const
{
    const QByteArray payload = encode(request);
    if (payload.size() > MaxMessageSize) {
        setReason(reason, localized("the request is too large to hand over"));
        return Delivery::Refused;
    }
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(timeoutMs)) {
        setReason(reason, socket.errorString());
        return Delivery::NoListener;
    }
    // Checked before anything is written, so another user's process never sees the request.
    const auto peer = peerUser(socket.socketDescriptor());
    if (!peer || *peer != ::getuid()) {
        const QString who = peer ? localized("another user (uid %1)").arg(*peer) : localized("an unknown user");
        qWarning("Warning! The instance socket %s is held by %s, not by a Quilora of this user: nothing "
                 "is handed to it, and this launch takes its place if it can lock the database",
                 qUtf8Printable(m_path), qUtf8Printable(who));
        setReason(reason, localized("the socket is held by %1").arg(who));
        return Delivery::NoListener;
    }
    char header[HeaderSize];
    // A payload of 300 bytes gives the header 00 00 01 2C.
    qToBigEndian(quint32(payload.size()), header);
    socket.write(header, HeaderSize);
    socket.write(payload);
    while (socket.bytesToWrite() > 0) {
        // The timeout applies to each wait, not to the whole transfer.
        if (!socket.waitForBytesWritten(timeoutMs)) {
            setReason(reason, localized("the running Quilora did not read the request (%1)").arg(socket.errorString()));
            return Delivery::Refused;
        }
    }
    // The answer may already have arrived during the writes; waiting for more data would then run
    // into the timeout.
    if (socket.bytesAvailable() < 1 && !socket.waitForReadyRead(answerTimeoutMs)) {
        setReason(reason, localized("the running Quilora did not answer (%1)").arg(socket.errorString()));
        return Delivery::Refused;
    }
    char answer = Refused;
    const bool accepted = socket.getChar(&answer) && answer == Accepted;
    socket.disconnectFromServer();
    if (!accepted)
        setReason(reason, localized("the running Quilora refused the request"));
    return accepted ? Delivery::Accepted : Delivery::Refused;
}

// Runs on every readyRead and keeps no partial state: until the whole message is buffered it
// returns and leaves the bytes where they are.
void SingleInstance::readFrom(QLocalSocket *socket)
{
    if (socket->property("answered").toBool())
        return;
    if (socket->bytesAvailable() < HeaderSize)
        return;
    char header[HeaderSize];
    // Only peeked, so that the next call finds the header again if the payload is incomplete.
    socket->peek(header, HeaderSize);
    const quint32 size = qFromBigEndian<quint32>(header);
    // Tested before waiting for the payload, which could never fit the read buffer.
    if (size > quint32(MaxMessageSize)) {
        qWarning("Warning! Refused a hand-over message of %u bytes", size);
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < HeaderSize + qint64(size))
        return;
    socket->skip(HeaderSize);
    const std::optional<Request> request = decode(socket->read(size));
    // One connection carries one request; bytes after it are ignored.
    socket->setProperty("answered", true);
    // Once closed, the program is ending: what it took now would be lost.
    socket->putChar(request && !m_closed ? Accepted : Refused);
    // Sent now, not at the next turn of the event loop: carrying the request out may take long.
    socket->flush();
    socket->disconnectFromServer();
    if (!request) {
        qWarning("Warning! Refused a malformed hand-over message");
        return;
    }
    if (m_closed) {
        qWarning("Warning! Refused a hand-over that came while quitting");
        return;
    }
    // Answered first: whatever the request leads to (a modal alert, say) must not keep the
    // sender waiting. Kept here until delivered, so that a quit can still take it.
    m_undelivered.push_back(*request);
    QMetaObject::invokeMethod(this, &SingleInstance::deliverNext, Qt::QueuedConnection);
}

void SingleInstance::deliverNext()
{
    if (m_undelivered.empty())
        return; // taken by a quit
    // Copied and removed before the signal goes out: a receiver may open a nested event loop or
    // call close(), and neither may meet this request again.
    const Request request = m_undelivered.front();
    m_undelivered.pop_front();
    emit requestReceived(request);
}

// Returns requests whose senders were already told Accepted, so the caller has to deal with them.
// deliverNext() calls still queued find an empty list.
QList<SingleInstance::Request> SingleInstance::close()
{
    m_closed = true;
    stopListening();
    QList<Request> taken(m_undelivered.begin(), m_undelivered.end());
    m_undelivered.clear();
    return taken;
}

// Opening /tmp/a.txt becomes {"argument":"/tmp/a.txt","kind":"open"}.
QByteArray SingleInstance::encode(const Request &request)
{
    QJsonObject object{{QStringLiteral("kind"), kindName(request.kind)},
                       {QStringLiteral("argument"), request.argument}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Gives no value for anything that is not a well-formed request, which readFrom() answers with
// Refused. Extra members of the object are ignored.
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
    // The argument may be absent and is then empty, but one of another type, null included, is
    // refused.
    if (!kind.isString() || !(argument.isString() || argument.isUndefined()))
        return std::nullopt;
    Request request;
    request.argument = argument.toString();
    // No file name can hold a null character, and C functions would cut the text off there.
    if (request.argument.contains(QChar(0)))
        return std::nullopt;
    if (kind.toString() == u"reopen") {
        // Drops any argument sent along; this relies on a default Request being a Reopen.
        request = {};
    } else if (kind.toString() == u"add-task") {
        request.kind = Request::Kind::AddTask;
    } else if (kind.toString() == u"open") {
        request.kind = Request::Kind::OpenFile;
        // A relative path would be resolved against this process's working folder, not the
        // sender's.
        if (!QDir::isAbsolutePath(request.argument))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return request;
}
