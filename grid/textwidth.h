#pragma once

#include <QFont>
#include <QString>

// The extent of one line of text as QTextLayout gives it: the natural width
// (trailing spaces left out, as Qt's item sizing leaves them out) and the
// line's ascent and descent, in Qt's own 1/64-pixel steps.
struct LineExtent
{
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
    int height() const;
};

// The same extent that shaping the whole text with QTextLayout would give,
// computed from cached advances: every ideograph of a Chinese font whose
// ideographs share one advance counts that advance, and the pieces between
// them (digits, Latin letters) are shaped once each and remembered. Text the
// cache cannot make exact (combining marks, surrogate pairs, right-to-left
// text, tabs and other controls, line breaks, trailing spaces, characters of
// other fonts) is refused: false, and the caller shapes it in full.
bool fastLineExtent(const QString &text, const QFont &font, LineExtent *extent);

// The extent of text as QTextLayout gives it, shaped in full: the widest of
// its lines, the highest ascent and descent.
LineExtent shapedExtent(const QString &text, const QFont &font);

// The extent of text (one line, or the widest of its lines) as QTextLayout
// gives it: the fast way when it can, else by shaping it in full.
LineExtent lineExtent(const QString &text, const QFont &font);
