// Times plisttool, the program as run from the shell, on a generated database of 100 lists x
// 1,000 todos (the binary file the program writes, and its XML form), against Python's plistlib
// doing the same work on the same files in the same run. Each line gives our time as a fraction
// of plistlib's ("0.08x plistlib": ours takes 8% of its time).
//
//   bench_plisttool [DATABASE]   a database file to use instead of generating one (only read)
//
// PLISTTOOL names another build of plisttool to time (an earlier one, for a before and after).

#include "model/QuiloraData.h"
#include "model/TodoDataController.h"
#include "platform/Plist.h"
#include "platform/PlistTranscode.h"

#include "BenchSupport.h"
#include "GeneratedDatabase.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int kLists = 100;
constexpr int kRuns = 3;

QString toolPath()
{
    const QString other = qEnvironmentVariable("PLISTTOOL");
    return other.isEmpty() ? QStringLiteral(QUILORA_BIN_DIR "/plisttool") : other;
}

// Wall time of a program run, start-up included; nothing when it fails.
std::optional<double> runMs(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return double(timer.nsecsElapsed()) / 1e6;
}

std::optional<double> medianMs(int runs, const std::function<std::optional<double>()> &run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const std::optional<double> ms = run();
        if (!ms)
            return std::nullopt;
        times.push_back(*ms);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// plistlib loading a file and writing it in a form, or its binary form's MD5, as one program.
QStringList pythonArguments(const QString &in, const QString &out, const char *what)
{
    const QString script = QStringLiteral(
        "import hashlib, plistlib, sys\n"
        "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "if sys.argv[3] == 'digest':\n"
        "    print(hashlib.md5(plistlib.dumps(d, fmt=plistlib.FMT_BINARY)).hexdigest())\n"
        "else:\n"
        "    plistlib.dump(d, open(sys.argv[2], 'wb'), fmt=plistlib.FMT_XML if sys.argv[3] == 'xml' "
        "else plistlib.FMT_BINARY)\n");
    return {QStringLiteral("-c"), script, in, out, QString::fromLatin1(what)};
}

QString ms(const std::optional<double> &value)
{
    return value ? QStringLiteral("%1 ms").arg(*value, 0, 'f', 0) : QStringLiteral("failed");
}

QString ratio(const std::optional<double> &ours, const std::optional<double> &theirs)
{
    return ours && theirs && *theirs > 0 ? QStringLiteral("%1x plistlib").arg(*ours / *theirs, 0, 'f', 3)
                                         : QStringLiteral("n/a");
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString tool = toolPath();
    if (!QFileInfo::exists(tool)) {
        std::printf("bench_plisttool: %s is not built\n", qPrintable(tool));
        return 1;
    }
    QTemporaryDir dir;
    QString database;
    if (app.arguments().size() > 1) {
        database = app.arguments().at(1);
    } else {
        bench::usePreferencesIn(dir);
        TodoDataController controller;
        controller.setDataFolder(dir.path());
        generated::generate(*controller.database(), kLists);
        if (!controller.saveDatabase()) {
            std::printf("bench_plisttool: could not save the generated database\n");
            return 1;
        }
        database = controller.databasePath();
    }
    const QString xml = dir.filePath(QStringLiteral("database.xml"));
    const QString out = dir.filePath(QStringLiteral("out"));
    if (!runMs(tool, {QStringLiteral("convert"), database, xml, QStringLiteral("--to"), QStringLiteral("xml")})) {
        std::printf("bench_plisttool: plisttool could not convert %s\n", qPrintable(database));
        return 1;
    }
    std::printf("plisttool on a generated database (%.1f MB binary, %.1f MB XML), %d runs (median) against one of "
                "plistlib right after:\n",
                double(QFileInfo(database).size()) / 1e6, double(QFileInfo(xml).size()) / 1e6, kRuns);

    struct Case
    {
        const char *name;
        QString in;
        QStringList tool;
        const char *python;
    };
    const Case cases[] = {
        {"convert binary to binary", database, {QStringLiteral("convert"), database, out, QStringLiteral("--to"), QStringLiteral("binary")}, "binary"},
        {"digest of the binary file", database, {QStringLiteral("digest"), database}, "digest"},
        {"convert binary to XML", database, {QStringLiteral("convert"), database, out, QStringLiteral("--to"), QStringLiteral("xml")}, "xml"},
        {"convert XML to binary", xml, {QStringLiteral("convert"), xml, out, QStringLiteral("--to"), QStringLiteral("binary")}, "binary"},
        {"digest of the XML file", xml, {QStringLiteral("digest"), xml}, "digest"},
    };
    bool sameBytes = true;
    for (const Case &c : cases) {
        const std::optional<double> ours = medianMs(kRuns, [&] { return runMs(tool, c.tool); });
        // The written file must be what the value read and written gives.
        if (c.tool.first() == u"convert") {
            const std::optional<QVariant> value = plist::read(contents(c.in));
            const plist::Format format = c.tool.last() == u"xml" ? plist::Format::Xml : plist::Format::Binary;
            sameBytes = sameBytes && value && contents(out) == plist::write(*value, format);
        }
        const std::optional<double> python = runMs(QStringLiteral("python3"), pythonArguments(c.in, out, c.python));
        std::printf("  %-28s ours %s, plistlib %s: %s\n", c.name, qPrintable(ms(ours)), qPrintable(ms(python)),
                    qPrintable(ratio(ours, python)));
        std::fflush(stdout);
    }
    std::printf("  written files are what the value read and written gives: %s\n", sameBytes ? "yes" : "NO");

    // Inside one process, without start-up or files: the value read and written against the
    // conversion from the object table.
    const QByteArray bytes = contents(database);
    QElapsedTimer timer;
    timer.start();
    QByteArray written;
    if (const std::optional<QVariant> value = plist::read(bytes))
        written = plist::writeBinary(*value);
    const double readWriteMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const QByteArray converted = plist::convert(bytes, plist::Format::Binary);
    const double convertMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("  in one process, binary to binary: read and write the value %.0f ms, convert %.0f ms (%s)\n",
                readWriteMs, convertMs, converted == written ? "same bytes" : "DIFFERENT BYTES");
    return sameBytes && converted == written ? 0 : 1;
}
