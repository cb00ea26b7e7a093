// plisttool: converts property lists between the binary and XML forms and prints the change
// digest of a file's root value.
//
//   plisttool convert IN OUT --to binary|xml
//   plisttool digest IN

#include "platform/Plist.h"
#include "platform/LargeMemory.h"
#include "platform/PlistTranscode.h"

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

// Converts the file's value to the form, handing the bytes to the sink as they are made. False,
// with the reason, when the file cannot be read or converted (the sink then has nothing) or the
// sink fails.
bool convertFile(const QString &path, plist::Format format, const plist::Sink &sink, QString *error)
{
    QFile file(path);
    largememory::LargePageFile contents;
    if (!file.open(QIODevice::ReadOnly) || !contents.read(file)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    QString reason;
    if (plist::convert(contents.bytes(), format, sink, &reason))
        return true;
    *error = QStringLiteral("%1: %2").arg(path, reason);
    return false;
}

int convert(const QStringList &args)
{
    if (args.size() != 4 || args[2] != u"--to" || (args[3] != u"binary" && args[3] != u"xml"))
        return usage();
    // The output file is replaced only once the whole conversion has succeeded.
    QSaveFile out(args[1]);
    bool opened = false;
    bool written = true;
    const auto write = [&](QByteArrayView bytes) {
        if (!opened)
            opened = out.open(QIODevice::WriteOnly);
        written = opened && out.write(bytes.data(), bytes.size()) == bytes.size();
        return written;
    };
    QString error;
    const plist::Format format = args[3] == u"binary" ? plist::Format::Binary : plist::Format::Xml;
    if (!convertFile(args[0], format, write, &error) && written)
        return failWith(error);
    if (!written || !out.commit())
        return failWith(QStringLiteral("%1: %2").arg(args[1], out.errorString()));
    return 0;
}

// The change digest: MD5 of the root value's binary property-list form.
int digest(const QStringList &args)
{
    if (args.size() != 1)
        return usage();
    QCryptographicHash md5(QCryptographicHash::Md5);
    const auto hash = [&](QByteArrayView bytes) {
        md5.addData(bytes);
        return true;
    };
    QString error;
    if (!convertFile(args[0], plist::Format::Binary, hash, &error))
        return failWith(error);
    std::printf("%s\n", md5.result().toHex().constData());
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
