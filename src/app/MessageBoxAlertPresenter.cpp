/*
 * Shows an alert request as a modal QMessageBox and turns the way it was closed into a response
 * code. present() blocks in a nested event loop, so a further alert can open on top of it;
 * openBoxes() records each box for that time, and closeAll() uses the record to end them.
 * install() registers both functions with the alert module.
 */
#include "MessageBoxAlertPresenter.h"
#include "FocusReturn.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

QMessageBox::Icon iconForStyle(alert::Style style)
{
    switch (style) {
    case alert::Style::Informational:
        return QMessageBox::Information;
    case alert::Style::Warning:
        return QMessageBox::Warning;
    case alert::Style::Critical:
        return QMessageBox::Critical;
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a new style is left out.
    return QMessageBox::Warning;
}

// The boxes open now, innermost last.
QList<QPointer<QMessageBox>> &openBoxes()
{
    static QList<QPointer<QMessageBox>> boxes;
    return boxes;
}

bool isCancelTitle(const QString &title)
{
    // Callers may pass the title translated or in plain English, so both count. The comparison is
    // exact, including case.
    return title == QCoreApplication::translate("Quilora", "Cancel") || title == QLatin1String("Cancel");
}

} // namespace

alert::Response MessageBoxAlertPresenter::present(const alert::Request &request)
{
    QMessageBox box;
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setIcon(iconForStyle(request.style));
    box.setWindowTitle(QCoreApplication::applicationName());
    // Texts carry user data (list titles, file names): never read them as markup or links.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.message);
    box.setInformativeText(request.informativeText);
    // Must follow setInformativeText, because Qt creates this label only for a non-empty text;
    // otherwise the search finds null and there is nothing to set.
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);

    QStringList titles = request.buttons;
    if (titles.isEmpty())
        titles.append(QCoreApplication::translate("Quilora", "OK"));

    QAbstractButton *cancelButton = nullptr;
    for (int i = 0; i < titles.size(); ++i) {
        // Roles only steer Return and Escape; the answer comes from the button's position.
        const bool cancel = i > 0 && !cancelButton && isCancelTitle(titles.at(i));
        // The buttons "Delete", "Cancel", "Archive" get the accept, reject and action roles and
        // the codes 1000, 1001 and 1002. A first button titled "Cancel" still accepts, and a
        // second "Cancel" is an ordinary action.
        const auto role = i == 0 ? QMessageBox::AcceptRole
                          : cancel ? QMessageBox::RejectRole : QMessageBox::ActionRole;
        QPushButton *button = box.addButton(titles.at(i), role);
        // The code is stored on the button because Qt may arrange buttons by role, so their place
        // on screen need not match the request.
        button->setProperty(CodeProperty, alert::FirstButton + i);
        if (i == 0)
            box.setDefaultButton(button);
        if (cancel)
            cancelButton = button;
    }
    if (cancelButton)
        box.setEscapeButton(cancelButton);

    QCheckBox *suppression = nullptr;
    if (request.showSuppressionBox) {
        suppression = new QCheckBox(request.suppressionText.isEmpty()
                                        ? QCoreApplication::translate("Quilora", "Do not show this message again")
                                        : request.suppressionText);
        box.setCheckBox(suppression);
    }

    openBoxes().append(&box);
    {
        const FocusReturn focusReturn;
        box.exec();
    }
    openBoxes().removeAll(&box);

    alert::Response response;
    if (QAbstractButton *clicked = box.clickedButton()) {
        response.code = clicked->property(CodeProperty).toInt();
    } else {
        // Closed without a button: never the first (confirming) answer unless it is the only one.
        response.code = cancelButton ? cancelButton->property(CodeProperty).toInt()
                                     : alert::FirstButton + int(titles.size()) - 1;
    }
    response.suppressed = suppression && suppression->isChecked();
    response.dismissed = !box.clickedButton() && alert::isDismissing();
    return response;
}

void MessageBoxAlertPresenter::closeAll()
{
    // done() only asks each box's event loop to end. The present() calls resume after this
    // function returns, so the list does not shrink during the loop.
    for (const QPointer<QMessageBox> &box : std::as_const(openBoxes()))
        if (box)
            box->done(QDialog::Rejected);
}

void MessageBoxAlertPresenter::install()
{
    alert::setPresenter(&MessageBoxAlertPresenter::present);
    alert::setCloser(&MessageBoxAlertPresenter::closeAll);
}
