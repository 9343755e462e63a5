#pragma once
// The extracted text as a reader sees it: the lines that a format wraps
// inside a paragraph joined again, so that a word across a wrap is found.

#include <QString>

// Joins the lines that wrap inside a paragraph: at a soft line break
// (U+2028), and, with newlinesWrap, at a line end that no other line end
// follows or precedes (a blank line ends a paragraph). Between two CJK
// characters the break disappears; after a hyphen between two lower-case
// Latin letters the two parts join ("agree-" "ment"), and the hyphenated
// form is kept at the end of the text so that both are found; anywhere
// else the break becomes a space.
QString joinWrappedLines(const QString &text, bool newlinesWrap);
