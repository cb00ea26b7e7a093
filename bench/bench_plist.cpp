// Times the property-list codec on a database shaped like 100 lists of 1,000 todos with their
// 29-key records, and Python's plistlib on the same file for comparison.

#include "platform/Plist.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

QString guid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Only index, the creation time and the random identifier vary between the records of a list.
// Index 21, for example, is completed an hour after creation (21 % 3 = 0), has priority 10 (21 % 7
// = 0) and was modified 21 * 7 = 147 ms after creation.
QVariantMap todoRecord(const QString &listGuid, int index, const QDateTime &created)
{
    const QString text = QStringLiteral("Todo number %1 with some words to make it realistic").arg(index);
    // A QByteArray, so the text goes into the property list as data and not as a string. The
    // sentence is plain ASCII, so toLatin1() loses nothing.
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639\n{\\fonttbl\\f0\\fswiss\\fcharset0 "
                           "Helvetica;}\n{\\colortbl;\\red255\\green255\\blue255;}\n\\f0\\fs24 \\cf0 "
                           + text.toLatin1() + "}";
    // Property lists have no null, so dates that are not set hold this far-off one and every
    // record keeps all its keys.
    const QDateTime never = plist::distantFuture();
    return {
        {QStringLiteral("text"), rtf},
        {QStringLiteral("comments"), QByteArray()},
        {QStringLiteral("customTextColor"), qint64(-1)},
        {QStringLiteral("completed"), index % 3 == 0},
        {QStringLiteral("priority"), qint64(index % 7 == 0 ? 10 : 0)},
        {QStringLiteral("reminderEnabled"), false},
        {QStringLiteral("reminderTime"), never},
        {QStringLiteral("reminderDaysBeforeDue"), qint64(-1)},
        {QStringLiteral("completionDate"), index % 3 == 0 ? created.addSecs(3600) : never},
        {QStringLiteral("creationDate"), created},
        {QStringLiteral("dueDate"), never},
        {QStringLiteral("hasDueDate"), false},
        {QStringLiteral("lastModified"), created.addMSecs(index * 7)},
        {QStringLiteral("guid"), guid()},
        {QStringLiteral("listGuid"), listGuid},
        {QStringLiteral("parentGuid"), QString()},
        {QStringLiteral("repeating"), false},
        {QStringLiteral("repeatingParentGuid"), QString()},
        {QStringLiteral("showBeforeDue"), qint64(-1)},
        {QStringLiteral("repeatingEndDate"), never},
        {QStringLiteral("repeatingStartDate"), never},
        {QStringLiteral("repeatingCount"), qint64(1)},
        {QStringLiteral("repeatEndsByOccurences"), false},
        {QStringLiteral("repeatingCreated"), qint64(0)},
        {QStringLiteral("repeatForever"), true},
        {QStringLiteral("repeatLastOccurenceCreated"), created},
        {QStringLiteral("repeatRule"), QString()},
        {QStringLiteral("collapsed"), false},
        {QStringLiteral("rememberedNeighbours"), QVariantList()},
    };
}

QVariantMap database(int lists, int todosPerList)
{
    QVariantMap db{{QStringLiteral("Quilora_version"), QStringLiteral("2.0")},
                   {QStringLiteral("window_count"), qint64(lists)},
                   {QStringLiteral("preferences"), QVariantMap{{QStringLiteral("maximumTodoLevel"), qint64(-1)}}}};
    const QDateTime base(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    for (int l = 0; l < lists; ++l) {
        const QString listGuid = guid();
        QVariantMap list{{QStringLiteral("guid"), listGuid},
                         {QStringLiteral("title"), QStringLiteral("List %1").arg(l)},
                         {QStringLiteral("task_count"), qint64(todosPerList)},
                         {QStringLiteral("frame"), QStringLiteral("{{100, 200}, {300, 400}}")},
                         {QStringLiteral("visible"), true},
                         {QStringLiteral("windowOpacity"), 0.7f}};
        for (int t = 0; t < todosPerList; ++t)
            list.insert(QStringLiteral("task_%1").arg(t),
                        todoRecord(listGuid, t, base.addSecs(qint64(l) * 86400 + t * 61).addMSecs(t % 1000)));
        db.insert(QStringLiteral("window_%1").arg(l), list);
    }
    return db;
}

// The field must include its colon, as in "VmRSS:"; otherwise the colon would stay in front of the
// number and toLong() would give 0. The result is in the file's kB, or -1 when the file cannot be
// opened or has no such line.
long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Reads an XML file into a value and prints the memory that took: the file's bytes and the value
// at the peak, against the process before the file was read.
int readXmlAlone(const QString &path)
{
    const long before = statusKb("VmRSS:");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    QElapsedTimer timer;
    timer.start();
    const std::optional<QVariant> value = plist::read(bytes);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!value)
        return 1;
    // The high-water mark of this process image (ru_maxrss would count the parent's memory at fork).
    const double peakBytes = double(statusKb("VmHWM:") - before) * 1024;
    std::printf("  xml read alone: %.0f ms, peak %.0f MB above the start (the file's bytes and the value), "
                "%.2fx the file's %.0f MB\n",
                ms, peakBytes / 1e6, peakBytes / double(bytes.size()), double(bytes.size()) / 1e6);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Has to come before the database is built: the child would otherwise carry the whole of it,
    // and its peak would say little about reading the file.
    if (app.arguments().size() == 3 && app.arguments().at(1) == QLatin1String("--read-xml"))
        return readXmlAlone(app.arguments().at(2));
    const QVariantMap db = database(100, 1000);
    std::printf("plist: database of 100 lists x 1,000 todos (29 keys each), peak RSS %ld MB after building\n",
                bench::peakRssMb());

    QByteArray binary;
    const double writeBinaryMs = bench::medianMs(5, [&] { binary = plist::writeBinary(db); });
    std::optional<QVariant> back;
    const double readBinaryMs = bench::medianMs(5, [&] { back = plist::read(binary); });
    // Comparing written bytes also catches a value that came back with another type, such as an
    // integer read as a real. The test for an empty result comes first because it may not be
    // dereferenced.
    if (!back || plist::writeBinary(*back) != binary) {
        std::fprintf(stderr, "bench_plist: the database did not read back unchanged\n");
        return 1;
    }
    QByteArray xml;
    // The old document is dropped before the new one is written, so two XML texts are not held at
    // once and the peak memory printed below stays lower. The read does the same with its value,
    // and its time therefore includes freeing the previous one.
    const double writeXmlMs = bench::medianMs(3, [&] { xml = QByteArray(); xml = plist::writeXml(db); });
    const double readXmlMs = bench::medianMs(3, [&] { back.reset(); back = plist::read(xml); });
    if (!back || plist::writeXml(*back) != xml) {
        std::fprintf(stderr, "bench_plist: the XML form did not read back unchanged\n");
        return 1;
    }
    back.reset();

    // value() gives an empty map for a missing key, so renaming the keys in database() would
    // quietly time the digest of nothing.
    const QVariantMap someTodo = db.value(QStringLiteral("window_7")).toMap().value(QStringLiteral("task_7")).toMap();
    // Each pass includes writing the record in binary form as well as hashing it.
    const double digestUs = bench::medianMs(5, [&] {
        for (int i = 0; i < 1000; ++i)
            QCryptographicHash::hash(plist::writeBinary(someTodo), QCryptographicHash::Md5);
    }); // ms per 1,000 = us per digest

    std::printf("  binary: %.1f MB, write %.0f ms, read %.0f ms (median of 5)\n",
                double(binary.size()) / 1e6, writeBinaryMs, readBinaryMs);
    // Bytes / 1,000 / milliseconds is MB per second: 200,000,000 bytes in 1,000 ms give 200.
    std::printf("  xml:    %.1f MB, write %.0f ms (%.0f MB/s), read %.0f ms (%.0f MB/s) (median of 3)\n",
                double(xml.size()) / 1e6, writeXmlMs, double(xml.size()) / 1e3 / writeXmlMs, readXmlMs,
                double(xml.size()) / 1e3 / readXmlMs);
    std::printf("  change digest of one todo record: %.1f us\n", digestUs);
    // Printed before any child starts, and covers everything this process has held so far, the
    // database and both written forms included.
    std::printf("  peak RSS %ld MB\n", bench::peakRssMb());

    // The same file through Python's plistlib, timed inside Python so start-up does not count.
    QTemporaryDir dir;
    // The folder is deleted when dir goes out of scope at the end of main, after both children
    // have been waited for.
    const QString path = dir.filePath(QStringLiteral("db.plist"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(binary) != binary.size())
        return 1;
    // Closing flushes what QFile still buffers; without it a child could read a file cut short.
    // The XML file is closed early for the same reason.
    file.close();
    // The memory of reading the XML form alone: this program again, reading the file in a process
    // of its own and telling its peak against what it held before.
    const QString xmlPath = dir.filePath(QStringLiteral("db.xml"));
    QFile xmlFile(xmlPath);
    if (!xmlFile.open(QIODevice::WriteOnly) || xmlFile.write(xml) != xml.size())
        return 1;
    xmlFile.close();
    QProcess reader;
    reader.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read-xml"), xmlPath});
    // Waits up to five minutes. A child that could not start or ran out of time makes
    // waitForFinished() return false.
    if (reader.waitForFinished(300000) && reader.exitCode() == 0)
        std::printf("%s", reader.readAllStandardOutput().constData());
    else
        std::printf("  xml read alone: failed\n");

    QProcess python;
    // With -c, Python puts "-c" itself in sys.argv[0], so the path is sys.argv[1]. No shell is
    // involved, so the script needs no quoting.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import plistlib, sys, time\n"
                                 "data = open(sys.argv[1], 'rb').read()\n"
                                 "t = time.perf_counter(); v = plistlib.loads(data); r = time.perf_counter() - t\n"
                                 "t = time.perf_counter(); b = plistlib.dumps(v, fmt=plistlib.FMT_BINARY); w = time.perf_counter() - t\n"
                                 "print('  plistlib: binary read %.0f ms, write %.0f ms' % (r * 1000, w * 1000))\n"),
                  path});
    if (python.waitForFinished(300000) && python.exitCode() == 0)
        std::printf("%s", python.readAllStandardOutput().constData());
    else
        std::printf("  plistlib: not available (%s)\n", qPrintable(python.errorString()));
    return 0;
}
