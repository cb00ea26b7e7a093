#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QTimer;

// One running instance per user. The first process listens on an abstract-namespace local socket
// named after the user (so no socket file can go stale); a later process hands its request over
// and exits. Only peers of the same user are listened to, and every message is checked before it
// becomes a request.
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

    enum class Role {
        Primary,    // listening: this process is the running instance
        HandedOver, // the running instance took the request; this process should exit
        Failed,     // the name is taken, but the holder did not take the request
    };

    static constexpr qsizetype MaxMessageSize = 1024 * 1024;
    // Peers served at once; a further one replaces the one waiting longest, so a flood of idle
    // connections can neither exhaust the descriptors nor hold more than this many messages.
    static constexpr int MaxConnections = 16;
    // A listener that stopped (the system refused a connection, say) is started again this soon.
    static constexpr int RelistenIntervalMs = 1000;

    explicit SingleInstance(const QString &serverName = defaultServerName(),
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // Listens, or hands the request over when another instance listens already.
    Role start(const Request &request);
    bool listen();
    bool isListening() const;
    // Sends the request to the listening instance and waits for its acknowledgement. The running
    // instance answers once it has read the request, but it may still be starting (reading a large
    // database), so the answer is waited for longer than the connection.
    bool send(const Request &request, int timeoutMs = 5000, int answerTimeoutMs = 60000) const;
    // The peers connected now.
    int connectionCount() const { return int(m_connections.size()); }

    static QString defaultServerName();
    // From the process arguments (the program first): "--add-task TEXT", a file path (made
    // absolute against workingDir), or nothing (reopen). Unknown options are ignored.
    static Request requestFromArguments(const QStringList &arguments, const QString &workingDir);
    static QByteArray encode(const Request &request);
    static std::optional<Request> decode(const QByteArray &message);

signals:
    // Delivered from the event loop after the sender has been answered.
    void requestReceived(const SingleInstance::Request &request);

private:
    void acceptConnection();
    void readFrom(QLocalSocket *socket);
    void keepListening();

    QString m_name;
    QLocalServer *m_server = nullptr;
    QTimer *m_watch = nullptr;
    std::deque<QPointer<QLocalSocket>> m_connections; // oldest first
};

Q_DECLARE_METATYPE(SingleInstance::Request)
