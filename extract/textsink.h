#pragma once
// Collects the extracted text as UTF-8 and stops at the text limit.

#include "helperlimits.h"

#include <QByteArray>
#include <QString>

class TextSink
{
public:
    // False once the text is over the limit: what fits of the piece is
    // taken, up to a character's start, and nothing more after it.
    bool append(const char *utf8, qint64 length)
    {
        if (full)
            return false;
        if (text.size() + length > helperlimits::maxTextBytes) {
            qint64 fits = helperlimits::maxTextBytes - text.size();
            while (fits > 0 && isContinuation(utf8[fits]))
                --fits;
            text.append(utf8, int(fits));
            full = true;
            return false;
        }
        text.append(utf8, int(length));
        return true;
    }
    bool append(const QString &part)
    {
        const QByteArray utf8 = part.toUtf8();
        return append(utf8.constData(), utf8.size());
    }
    bool isFull() const { return full; }
    const QByteArray &utf8() const { return text; }
    // The text made over (textlines.h), cut at the limit again at a
    // character's start if it grew.
    void replace(const QString &made)
    {
        text = made.toUtf8();
        if (text.size() <= helperlimits::maxTextBytes)
            return;
        int end = int(helperlimits::maxTextBytes);
        while (end > 0 && isContinuation(text[end]))
            --end;
        text.truncate(end);
        full = true;
    }

private:
    static bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

    QByteArray text;
    bool full = false;
};
