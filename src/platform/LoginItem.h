#pragma once

#include <QString>
#include <QStringList>

// Starting the program at login: an XDG autostart entry named "quilora.desktop" in the user's
// autostart folder. Disabling removes the entry, or hides it with "Hidden=true" when a system-wide
// entry of the same name would otherwise still start the program.
class LoginItem
{
public:
    // The running program (by its command when that is what PATH finds), the user's autostart
    // folder under QStandardPaths::ConfigLocation and the system-wide ones of XDG_CONFIG_DIRS.
    LoginItem();
    LoginItem(const QString &executable, const QString &userAutostartDir,
              const QStringList &systemAutostartDirs);

    QString entryPath() const;
    // Whether the entry that takes effect (the user's, else a system-wide one) starts the program.
    bool isEnabled() const;
    // Writes or removes the entry; false (with a warning logged) when the file cannot be changed.
    bool setEnabled(bool enabled);

    static QString fileName() { return QStringLiteral("quilora.desktop"); }
    // What the entry runs: "quilora" when the program PATH finds by that name (`onPath`, empty for
    // none) is the executable itself, so an update in place keeps working; else its absolute path.
    static QString commandFor(const QString &executable, const QString &onPath);
    // One argument of an Exec line, quoted and escaped for a desktop entry's string value.
    static QString execArgument(const QString &argument);
    // The entry's text.
    static QByteArray entryText(const QString &executable, bool hidden);

private:
    bool systemEntryExists() const;

    QString m_executable;
    QString m_userDir;
    QStringList m_systemDirs;
};
