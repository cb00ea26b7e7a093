#pragma once

#include "RichText.h"

#include <QString>

// A rich text as a stand-alone HTML page, for documents a browser shows (the help): each line a
// paragraph, a line that is bold and large throughout a heading, fixed-pitch families as code.
namespace RichTextHtml {

QString page(const RichText &text, const QString &title);

} // namespace RichTextHtml
