// plisttool: converts property lists between the binary and XML forms and prints the change
// digest of a file's root value.
//
//   plisttool convert IN OUT --to binary|xml
//   plisttool digest IN

#include "platform/Plist.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

namespace {

int failWith(const QString &message)
{
    std::fprintf(stderr, "plisttool: %s\n", qPrintable(message));
    return 1;
}

int usage()
{
    return failWith(QStringLiteral("usage: plisttool convert IN OUT --to binary|xml | plisttool digest IN"));
}

std::optional<QVariant> readFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QString reason;
    std::optional<QVariant> value = plist::read(file.readAll(), &reason);
    if (!value)
        *error = QStringLiteral("%1: %2").arg(path, reason);
    return value;
}

int convert(const QStringList &args)
{
    if (args.size() != 4 || args[2] != u"--to" || (args[3] != u"binary" && args[3] != u"xml"))
        return usage();
    QString error;
    const std::optional<QVariant> value = readFile(args[0], &error);
    if (!value)
        return failWith(error);
    const QByteArray bytes =
        plist::write(*value, args[3] == u"binary" ? plist::Format::Binary : plist::Format::Xml);
    if (bytes.isEmpty())
        return failWith(QStringLiteral("%1: the value cannot be written in that form").arg(args[0]));
    QSaveFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return failWith(QStringLiteral("%1: %2").arg(args[1], out.errorString()));
    return 0;
}

// The change digest: MD5 of the root value's binary property-list form.
int digest(const QStringList &args)
{
    if (args.size() != 1)
        return usage();
    QString error;
    const std::optional<QVariant> value = readFile(args[0], &error);
    if (!value)
        return failWith(error);
    const QByteArray md5 =
        QCryptographicHash::hash(plist::writeBinary(*value), QCryptographicHash::Md5);
    std::printf("%s\n", md5.toHex().constData());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == u"convert")
        return convert(args);
    if (command == u"digest")
        return digest(args);
    return usage();
}
