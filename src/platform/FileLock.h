#pragma once

#include <QString>

// An advisory lock on a file (flock), held from tryLock() until the object goes or the process
// ends, whichever way it ends. Two processes that lock the same file, through whatever path,
// exclude each other; the file's content is never touched.
class FileLock
{
public:
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Makes the file when needed and takes the lock without waiting. False, with the reason,
    // when another process holds it or the file cannot be opened.
    bool tryLock(QString *error);
    bool isLocked() const { return m_fd >= 0; }
    QString path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
