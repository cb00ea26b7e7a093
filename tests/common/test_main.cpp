#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

// Every test executable shares this entry point: an offscreen QApplication (fonts, colours and
// widgets need one) and the test mode of QStandardPaths, so no test touches the user's own files.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quilora"));
    return RUN_ALL_TESTS();
}
