#pragma once

#include "platform/Alert.h"

class QMessageBox;

// Shows alert requests as a modal QMessageBox: the buttons in the order requested (the first
// answers 1000 and is the default, a "Cancel" button answers Escape), the do-not-show-again box as
// the box's check box, and the style as its icon. The box stays above floating list windows.
class MessageBoxAlertPresenter
{
public:
    MessageBoxAlertPresenter() = delete;

    static alert::Response present(const alert::Request &request);
    // Ends every box present() shows now, as closed without a button.
    static void closeAll();
    static void install();

    // The code of a button of a box made by present(): its position in the request plus 1000.
    // Tests use the property to find a button by its code.
    static constexpr const char *CodeProperty = "alertCode";
};
