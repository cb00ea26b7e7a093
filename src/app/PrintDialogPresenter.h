#pragma once

#include <functional>

class QPrinter;

// The print dialog behind a seam, like alerts and file dialogs: the application shows Qt's print
// dialog (printer, copies, and the page set-up: paper, orientation, margins); tests answer at once,
// usually by pointing the printer at a PDF file.
namespace printdialog {

// Sets the printer up; false when the user cancelled.
using Presenter = std::function<bool(QPrinter &printer)>;

// Without a presenter the request is logged and answered as cancelled.
bool run(QPrinter &printer);
void setPresenter(Presenter presenter);
// Shows QPrintDialog modally.
bool presentWithDialog(QPrinter &printer);
void install();

} // namespace printdialog
