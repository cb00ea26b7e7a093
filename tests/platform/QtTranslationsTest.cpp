// Qt's own dialogs in the desktop's language, from the catalogs Debian installs with Qt.
#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Looks in Qt's own translations folder for the base catalog, so "de" means qtbase_de.qm. The
// German tests ask first and skip where the file is absent, since the translator they need comes
// from it.
bool catalogInstalled(const QString &language)
{
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        .exists(QStringLiteral("qtbase_%1.qm").arg(language));
}

// Deleter for the tests' unique_ptr. The translator leaves the application before it is deleted,
// so German does not linger into a later test that expects English. A unique_ptr holding null
// never calls it.
struct Removed {
    void operator()(QTranslator *translator) const
    {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
};

TEST(QtTranslationsTest, GermanDialogsUnderAGermanLocale)
{
    if (!catalogInstalled(QStringLiteral("de")))
        GTEST_SKIP() << "Qt's German catalog is not installed (Debian's qt6-translations-l10n has it)";
    const std::unique_ptr<QTranslator, Removed> translator(
        QtTranslations::install(QLocale(QStringLiteral("de_DE")), nullptr));
    ASSERT_TRUE(translator);
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Drucken"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(QCoreApplication::translate("Quilora", "Quit"), QStringLiteral("Quit"))
        << "the program's own texts stay as they are";
}

TEST(QtTranslationsTest, AustrianGermanFallsBackToGerman)
{
    if (!catalogInstalled(QStringLiteral("de")))
        GTEST_SKIP() << "Qt's German catalog is not installed";
    // Only qtbase_de.qm was checked for, so the Austrian locale has to be served by the catalog of
    // the plain language.
    const std::unique_ptr<QTranslator, Removed> translator(
        QtTranslations::install(QLocale(QStringLiteral("de_AT")), nullptr));
    ASSERT_TRUE(translator);
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Drucken"));
}

TEST(QtTranslationsTest, TheCLocaleKeepsQtsEnglish)
{
    // No assertion on the pointer: with or without a translator, only the English text counts.
    const std::unique_ptr<QTranslator, Removed> translator(QtTranslations::install(QLocale::c(), nullptr));
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Print"));
}

} // namespace
