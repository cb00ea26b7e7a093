// A stand-in for a file-sync client (Syncthing, Nextcloud, Dropbox) keeping two folders the same,
// for tests of two programs that each sync through a folder of their own: a file that changed on
// one side is copied to the other (replaced whole, as such clients do); a file deleted on one side
// is deleted on the other; a file that changed on both sides since they were last the same is a
// conflict: the newer one wins in both folders and the other is kept beside it as a conflict copy
// ("name.sync-conflict-<date>-<time>-COPIER.ext"). It looks every `intervalMs` while the event loop
// runs, and can be paused (a computer offline, a client that has not caught up).
#pragma once

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <cstdio>

namespace programtest {

class FolderCopier
{
public:
    FolderCopier(const QString &first, const QString &second, int intervalMs = 200)
        : m_folders{first, second}
    {
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
        m_timer.start();
    }

    void setPaused(bool paused) { m_paused = paused; }
    bool isPaused() const { return m_paused; }
    int conflictCopiesMade() const { return m_conflicts; }
    int filesCopied() const { return m_copies; }

    // One look at both folders.
    void step()
    {
        if (m_paused)
            return;
        QSet<QString> names;
        for (const QString &folder : m_folders)
            for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                if (!name.startsWith(QLatin1String(TempPrefix)))
                    names.insert(name);
        for (const QString &name : std::as_const(names))
            settle(name);
    }

private:
    static constexpr const char *TempPrefix = ".copier-";

    QString path(int side, const QString &name) const { return QDir(m_folders[side]).filePath(name); }

    static QByteArray hashOf(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
    }

    // Replaces a file whole, as sync clients do (written beside it, then renamed over it).
    bool copy(const QString &from, const QString &to)
    {
        QFile source(from);
        if (!source.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = source.readAll();
        const QString temp = QFileInfo(to).dir().filePath(QLatin1String(TempPrefix) + QFileInfo(to).fileName());
        QFile out(temp);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            return false;
        // Keep the time the file was written, as sync clients do.
        out.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
        out.close();
        ++m_copies;
        return ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(to).constData()) == 0;
    }

    static QString conflictName(const QString &name)
    {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
        const int dot = int(name.lastIndexOf(QLatin1Char('.')));
        const QString stem = dot > 0 ? name.left(dot) : name;
        const QString ext = dot > 0 ? name.mid(dot) : QString();
        return stem + QStringLiteral(".sync-conflict-") + stamp + QStringLiteral("-COPIER") + ext;
    }

    void settle(const QString &name)
    {
        const QByteArray hashes[2] = {hashOf(path(0, name)), hashOf(path(1, name))};
        const QByteArray base = m_synced.value(name);
        if (hashes[0] == hashes[1]) {
            if (hashes[0].isEmpty())
                m_synced.remove(name);
            else
                m_synced.insert(name, hashes[0]);
            return;
        }
        const bool changed[2] = {hashes[0] != base, hashes[1] != base};
        int winner = changed[0] ? 0 : 1;
        if (changed[0] && changed[1]) {
            // Changed on both sides: the newer one wins, the other becomes a conflict copy.
            if (hashes[0].isEmpty() || hashes[1].isEmpty()) {
                winner = hashes[0].isEmpty() ? 1 : 0;
            } else {
                winner = QFileInfo(path(0, name)).lastModified() >= QFileInfo(path(1, name)).lastModified() ? 0 : 1;
                const int loser = 1 - winner;
                const QString copyName = conflictName(name);
                if (copy(path(loser, name), path(loser, copyName)) && copy(path(loser, copyName), path(winner, copyName)))
                    ++m_conflicts;
            }
        }
        const int other = 1 - winner;
        if (hashes[winner].isEmpty()) {
            QFile::remove(path(other, name));
            m_synced.remove(name);
            return;
        }
        if (copy(path(winner, name), path(other, name)))
            m_synced.insert(name, hashes[winner]);
    }

    QString m_folders[2];
    QHash<QString, QByteArray> m_synced; // the content both sides had when last the same
    QTimer m_timer;
    bool m_paused = false;
    int m_conflicts = 0;
    int m_copies = 0;
};

} // namespace programtest
