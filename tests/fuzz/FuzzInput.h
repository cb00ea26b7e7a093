#pragma once

// What every fuzz target starts with: Qt's messages silenced (damaged input makes the readers warn
// on every run, and printing that slows the fuzzer down) and the input as bytes, not copied.

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

namespace fuzzing {

inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// The input; the first call silences Qt's messages.
inline QByteArray input(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    Q_UNUSED(installed);
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

// For targets whose code needs an application object: made once, messages silenced first.
inline void application(const char *name)
{
    static int argc = 1;
    static QByteArray programName(name);
    static char *argv[] = {programName.data(), nullptr};
    static QCoreApplication *app = (qInstallMessageHandler(quiet), new QCoreApplication(argc, argv));
    Q_UNUSED(app);
}

} // namespace fuzzing
