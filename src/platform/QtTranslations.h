#pragma once

#include <QLocale>
#include <QObject>

class QTranslator;

// Qt's own translations (its dialogs: print, files, colours, fonts, message box buttons) for the
// desktop's language, from the folder Qt installs them in. The program's own texts are not
// among them.
namespace QtTranslations {

// Installs the translator of Qt's catalog for the locale, owned by `parent` (the application);
// none when the language has no catalog (English needs none).
QTranslator *install(const QLocale &locale, QObject *parent);

} // namespace QtTranslations
