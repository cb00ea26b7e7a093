#include "TodoItemSettingsHost.h"

#include <QTextDocument>

void TodoItemSettingsHost::setDocumentText(QTextDocument &document, const RichText &text)
{
    document.setPlainText(text.text());
}

RichText TodoItemSettingsHost::documentText(const QTextDocument &document)
{
    return RichText(document.toPlainText());
}
