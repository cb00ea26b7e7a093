#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

class QLocalSocket;
class QSocketNotifier;
class QTimer;

// One running instance per data folder. The instance that holds the database lock listens on a
// local socket in a folder only this user can reach; a later launch hands its request over and
// exits. Only peers of the same user are listened to, and every message is checked before it
// becomes a request. Nothing runs while no peer is connected: no timer polls the listener.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    struct Request {
        enum class Kind { Reopen, AddTask, OpenFile };
        Kind kind = Kind::Reopen;
        QString argument; // the task's text, or the file's absolute path
        bool operator==(const Request &other) const = default;
    };

    enum class Delivery {
        Accepted,   // the running instance took the request
        NoListener, // nobody listens at the socket (no instance runs, or it is not ready yet)
        Refused,    // a listener was reached but did not take the request
    };

    static constexpr qsizetype MaxMessageSize = 1024 * 1024;
    // Peers served at once; a further one replaces the one waiting longest, so a flood of idle
    // connections can neither exhaust the descriptors nor hold more than this many messages.
    static constexpr int MaxConnections = 16;
    // After an accept the system refused (no descriptor left, say), accepting is tried again this
    // soon; the peer waits in the queue meanwhile.
    static constexpr int AcceptRetryMs = 1000;

    explicit SingleInstance(const QString &socketPath, QObject *parent = nullptr);
    // Stops listening and removes the socket this instance made.
    ~SingleInstance() override;

    QString socketPath() const { return m_path; }

    // Listens at the socket path. Only for the holder of the database lock: whatever socket is
    // found there was left by an instance that ended, and is replaced. False, with the reason,
    // when the path cannot be used (too long, or taken by something that is no socket).
    bool listen(QString *error = nullptr);
    bool isListening() const { return m_listener >= 0; }
    // Whether accepting is paused after a failed accept (a retry is due).
    bool isAcceptPaused() const;
    // Sends the request to the listening instance and waits for its acknowledgement. The running
    // instance answers once it has read the request, but it may still be starting (reading a large
    // database), so the answer is waited for longer than the connection. The reason of anything
    // but acceptance goes to *reason.
    Delivery send(const Request &request, QString *reason = nullptr, int timeoutMs = 5000,
                  int answerTimeoutMs = 60000) const;
    // The peers connected now.
    int connectionCount() const { return int(m_connections.size()); }
    // For the end of the program: stops listening, refuses what still arrives on connections
    // open now, and returns the requests accepted but not yet delivered (which are not delivered
    // any more), for the quit to carry out before its last save.
    QList<Request> close();

    // The socket's file name for a data folder: named by the folder's canonical path, so the
    // folder reached through a symbolic link is the same instance, and another data folder (another
    // HOME, a test) another one.
    static QString socketName(const QString &dataFolder);
    // Where the instance of the data folder listens: in a folder of the user's runtime folder
    // ($XDG_RUNTIME_DIR/quilora, made 0700) when that is the user's alone, else in the data folder.
    // A folder found taken by someone else is named in the log, with its effect.
    static QString socketPathFor(const QString &dataFolder, const QString &runtimeFolder);
    static QByteArray encode(const Request &request);
    static std::optional<Request> decode(const QByteArray &message);

signals:
    // Delivered from the event loop after the sender has been answered.
    void requestReceived(const SingleInstance::Request &request);

private:
    void acceptConnections();
    void adopt(int descriptor);
    void readFrom(QLocalSocket *socket);
    void stopListening();
    void deliverNext();

    QString m_path;
    int m_listener = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_acceptRetry = nullptr; // runs only after a failed accept
    // The socket file made here (device, inode), removed at the end only when it is still ours.
    quint64 m_socketDevice = 0;
    quint64 m_socketInode = 0;
    std::deque<QPointer<QLocalSocket>> m_connections; // oldest first
    std::deque<Request> m_undelivered; // accepted, waiting for the event loop
    bool m_closed = false;
};

Q_DECLARE_METATYPE(SingleInstance::Request)
