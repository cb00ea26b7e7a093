#pragma once

#include <QString>
#include <QVariantMap>

// Modal warnings that the user can switch off with a do-not-show-again box, or that appear only
// once. Which ones are switched off is remembered in the settings ("HVWarningsDictionary":
// warning name -> boolean, true = switched off). Callers go on with their action only when
// showWarning answers the first button (1000); when shouldDisplayWarning says no, they go on
// without asking.
class SwitchableWarnings
{
public:
    SwitchableWarnings() = delete;

    // The options of one warning, under the keys "message", "infoText", "defaultsName",
    // "canCancel", "shouldDisplayDoNotShowAgain" and "displayOnce".
    static QVariantMap optionsWithMessage(const QString &message, const QString &infoText,
                                          const QString &defaultsName, bool canCancel,
                                          bool doNotShowAgainCheckBox, bool shouldDisplayOnce);

    // False only when the warning is remembered as switched off; a missing or wrong-typed entry
    // shows the warning.
    static bool shouldDisplayWarning(const QString &name);

    // Runs the alert ("OK", and "Cancel" when it can be cancelled) and answers its result code.
    // A ticked box switches the warning off whichever button was pressed; a show-once warning is
    // switched off by being shown.
    static int showWarning(const QVariantMap &options);

    static void disableWarning(const QString &name);
    // Every remembered warning shows again; the names stay in the dictionary.
    static void resetAllWarnings();

    // A copy of the stored dictionary; empty when it is missing or not a dictionary.
    static QVariantMap defaultsWarningsMutableCopy();

    static const QString DefaultsKey; // "HVWarningsDictionary"
};
