/*
 * Checks the text one UTF-16 unit at a time and writes each control as at least four hex digits:
 * 0x61c becomes "⟨U+061C⟩".
 */
#include "displaytext.h"

bool isBidiControl(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069) || u == 0x200e || u == 0x200f
           || u == 0x061c;
}

QString visibleBidiControls(const QString &text)
{
    QString shown;
    for (const QChar c : text) {
        if (isBidiControl(c))
            shown += QStringLiteral("⟨U+%1⟩").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}
