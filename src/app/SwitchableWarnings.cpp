/*
 * Builds a warning as a map of options, shows it as a modal alert and remembers by name which
 * warnings are switched off. A caller asks shouldDisplayWarning first, because showWarning shows
 * the alert without looking at the remembered flag. Each change reads the whole stored dictionary,
 * alters a copy and writes it back, so the entries of other warnings are kept.
 */
#include "SwitchableWarnings.h"

#include "model/TodoCustomDictionary.h"

#include "model/TodoPreferences.h"
#include "platform/Alert.h"

#include <QCoreApplication>

const QString SwitchableWarnings::DefaultsKey = QStringLiteral("HVWarningsDictionary");

namespace {

const QString kMessage = QStringLiteral("message");
const QString kInfoText = QStringLiteral("infoText");
const QString kDefaultsName = QStringLiteral("defaultsName");
const QString kCanCancel = QStringLiteral("canCancel");
const QString kShowBox = QStringLiteral("shouldDisplayDoNotShowAgain");
const QString kDisplayOnce = QStringLiteral("displayOnce");

// Only numbers count as flags, so a damaged entry reads as "not set".
bool flagValue(const QVariant &value)
{
    // The type is tested first because toBool alone would take a string such as "yes" as true. The
    // flags written here are booleans, so this relies on isNumber accepting them.
    return TodoCustomDictionary::isNumber(value) && value.toBool();
}

QString stringValue(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

void storeWarnings(const QVariantMap &warnings)
{
    TodoPreferences::setDefaultsValue(warnings, SwitchableWarnings::DefaultsKey);
}

} // namespace

QVariantMap SwitchableWarnings::optionsWithMessage(const QString &message, const QString &infoText,
                                           const QString &defaultsName, bool canCancel,
                                           bool doNotShowAgainCheckBox, bool shouldDisplayOnce)
{
    return {
        {kMessage, message},
        {kInfoText, infoText},
        {kDefaultsName, defaultsName},
        {kCanCancel, canCancel},
        {kShowBox, doNotShowAgainCheckBox},
        {kDisplayOnce, shouldDisplayOnce},
    };
}

QVariantMap SwitchableWarnings::defaultsWarningsMutableCopy()
{
    const QVariant stored = TodoPreferences::getDefaultsValueForKey(DefaultsKey);
    if (stored.metaType().id() != QMetaType::QVariantMap)
        return {};
    return stored.toMap();
}

bool SwitchableWarnings::shouldDisplayWarning(const QString &name)
{
    return !flagValue(defaultsWarningsMutableCopy().value(name));
}

int SwitchableWarnings::showWarning(const QVariantMap &options)
{
    const bool showBox = flagValue(options.value(kShowBox));

    alert::Request request;
    request.style = alert::Style::Warning;
    request.message = stringValue(options.value(kMessage));
    request.informativeText = stringValue(options.value(kInfoText));
    // OK has to stay the first button, since callers go on only when they get the first button's
    // code.
    request.buttons = {QCoreApplication::translate("Quilora", "OK")};
    if (flagValue(options.value(kCanCancel)))
        request.buttons.append(QCoreApplication::translate("Quilora", "Cancel"));
    request.showSuppressionBox = showBox;

    const alert::Response response = alert::run(request);

    const QString name = stringValue(options.value(kDefaultsName));
    // The suppression answer counts only if the box was offered; a show-once warning needs no
    // tick.
    if ((showBox && response.suppressed) || flagValue(options.value(kDisplayOnce)))
        disableWarning(name);
    return response.code;
}

void SwitchableWarnings::disableWarning(const QString &name)
{
    QVariantMap warnings = defaultsWarningsMutableCopy();
    warnings.insert(name, true);
    storeWarnings(warnings);
}

void SwitchableWarnings::resetAllWarnings()
{
    QVariantMap warnings = defaultsWarningsMutableCopy();
    // Entries of a wrong type become a proper false here too.
    for (auto it = warnings.begin(); it != warnings.end(); ++it)
        it.value() = false;
    storeWarnings(warnings);
}
