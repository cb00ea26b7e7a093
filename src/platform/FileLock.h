#pragma once

#include <QString>

// An advisory lock on a file (flock), held from tryLock() until the object goes or the process
// ends, whichever way it ends. Two processes that lock the same file, through whatever path to
// its folder, exclude each other; the file's content is never touched. The lock file itself must
// be a regular file: a symbolic link in its place is never followed (it could make the program
// create or lock a file of someone else's choosing).
class FileLock
{
public:
    enum class Failure {
        None,
        HeldElsewhere, // another process holds the lock
        CannotOpen,    // the file cannot be made or opened, or is no regular file
    };

    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Makes the file when needed (mode 0600) and takes the lock without waiting. False, with the
    // reason, when another process holds it or the file cannot be used; failure() says which.
    bool tryLock(QString *error);
    bool isLocked() const { return m_fd >= 0; }
    Failure failure() const { return m_failure; }
    QString path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
    Failure m_failure = Failure::None;
};
