/*
 * Switches the program's start at login on and off through desktop entries in the autostart
 * folders. The user's folder is looked at first, then the system ones in order, and the first
 * entry found decides isEnabled(). setEnabled() changes only the user's folder: where a system
 * entry exists, switching off writes a hidden user entry that overrides it, and otherwise it just
 * removes the user's own.
 */
#include "LoginItem.h"

#include "DesktopEntryId.h"
#include "SaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Gives the first value of the key within the main group, and an empty string if there is none.
// Keys in other groups, such as an action's own Exec, are passed over.
QString entryValue(const QByteArray &text, const QByteArray &key)
{
    bool inMainGroup = false;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        // Only the first "=" splits the line, so "Exec = env A=1 quilora" gives "env A=1 quilora".
        // A line that starts with "=" has no key and is skipped.
        if (eq > 0 && line.left(eq).trimmed() == key)
            return QString::fromUtf8(line.mid(eq + 1).trimmed());
    }
    return {};
}

} // namespace

LoginItem::LoginItem()
    : m_executable(commandFor(QCoreApplication::applicationFilePath(),
                              QStandardPaths::findExecutable(QStringLiteral("quilora"))))
{
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::ConfigLocation);
    const QString user = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    // The standard locations include the user's own folder. Left in, the user's entry would pass
    // for a system one, and switching off would write a hidden entry instead of removing it.
    dirs.removeAll(user);
    m_userDir = user + QStringLiteral("/autostart");
    for (const QString &dir : std::as_const(dirs))
        m_systemDirs.append(dir + QStringLiteral("/autostart"));
}

LoginItem::LoginItem(const QString &executable, const QString &userAutostartDir,
                     const QStringList &systemAutostartDirs)
    : m_executable(executable)
    , m_userDir(userAutostartDir)
    , m_systemDirs(systemAutostartDirs)
{
}

QString LoginItem::entryPath() const
{
    return m_userDir + u'/' + fileName();
}

bool LoginItem::isEnabled() const
{
    // The user's entry overrides a system-wide one of the same name.
    QString path = entryPath();
    // If no folder has the entry, the path ends as the last one tried, and the failed open below
    // reports the item as off.
    for (qsizetype i = 0; i < m_systemDirs.size() && !QFile::exists(path); ++i)
        path = m_systemDirs.at(i) + u'/' + fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.read(64 * 1024);
    // An entry without a command starts nothing.
    return !entryValue(text, "Exec").isEmpty() && entryValue(text, "Hidden") != u"true"
        && entryValue(text, "X-GNOME-Autostart-enabled") != u"false";
}

bool LoginItem::setEnabled(bool enabled)
{
    // An entry that is already gone counts as success.
    if (!enabled && !systemEntryExists()) {
        if (!QFile::exists(entryPath()) || QFile::remove(entryPath()))
            return true;
        qWarning("Warning! Cannot remove the autostart entry %s", qPrintable(entryPath()));
        return false;
    }
    if (!QDir().mkpath(m_userDir)) {
        qWarning("Warning! Cannot create the autostart folder %s", qPrintable(m_userDir));
        return false;
    }
    // QSaveFile writes to a temporary file, so the old entry stays whole until the commit.
    QSaveFile file(entryPath());
    QString error;
    const bool written = file.open(QIODevice::WriteOnly) && file.write(entryText(m_executable, !enabled)) >= 0
        ? savefile::commit(file, &error)
        : (error = file.errorString(), false);
    if (!written) {
        qWarning("Warning! Cannot write the autostart entry %s: %s", qPrintable(entryPath()), qPrintable(error));
        return false;
    }
    return true;
}

// Gives the bare command name when the one found on the PATH is, with links resolved, the running
// program; otherwise the path as it was given. canonicalFilePath() is empty for a missing file, so
// the check of `self` keeps two empty results from matching.
QString LoginItem::commandFor(const QString &executable, const QString &onPath)
{
    const QString self = QFileInfo(executable).canonicalFilePath();
    if (!onPath.isEmpty() && !self.isEmpty() && QFileInfo(onPath).canonicalFilePath() == self)
        return QStringLiteral("quilora");
    return executable;
}

bool LoginItem::systemEntryExists() const
{
    for (const QString &dir : m_systemDirs) {
        if (QFile::exists(dir + u'/' + fileName()))
            return true;
    }
    return false;
}

// Works in three passes whose order matters: quoting, doubling "%", then the key file's escapes,
// which must also double the backslashes that quoting added. So /opt/a b$c becomes "/opt/a b\$c"
// and finally "/opt/a b\\$c", both with their quotes.
QString LoginItem::execArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#`()");
    // An empty argument needs quotes, or it would vanish from the command line.
    bool needsQuotes = argument.isEmpty();
    for (QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);

    QString exec;
    if (needsQuotes) {
        exec += u'"';
        for (QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                exec += u'\\';
            exec += c;
        }
        exec += u'"';
    } else {
        exec = argument;
    }
    exec.replace(u'%', QStringLiteral("%%")); // field codes

    // The Exec value is itself a string value of the key file, with its own escapes.
    QString value;
    for (QChar c : std::as_const(exec)) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        default: value += c;
        }
    }
    return value;
}

// A hidden entry still carries its command; the Hidden key alone makes isEnabled() read it as off.
QByteArray LoginItem::entryText(const QString &executable, bool hidden)
{
    QByteArray text = "[Desktop Entry]\n"
                      "Type=Application\n"
                      "Name=Quilora\n"
                      "Comment=Keep to-do lists on your desktop like sticky notes\n"
                      "Icon=" + DesktopEntryId::id().toUtf8() + "\n"
                      "Exec=" + execArgument(executable).toUtf8() + "\n"
                      "Terminal=false\n";
    if (hidden)
        text += "Hidden=true\n";
    return text;
}
