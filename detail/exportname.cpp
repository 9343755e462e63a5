#include "exportname.h"

#include <QRegularExpression>

bool isCreatableFileName(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
#ifdef Q_OS_WIN
    // Win32 strips a trailing dot or space, so "a.txt." would write "a.txt".
    if (fileName.endsWith(QLatin1Char('.')) || fileName.endsWith(QLatin1Char(' ')))
        return false;
    // ":" names an alternate data stream; the others are refused or wildcards.
    for (const QChar c : fileName) {
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c))
            return false;
    }
    // Device names, with any extension, open the device instead of a file.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]) *(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return !device.match(fileName).hasMatch();
#else
    return true;
#endif
}
