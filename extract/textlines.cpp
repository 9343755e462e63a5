/*
 * Rewrites the text in one pass over its code points, copying all but the breaks that wrap and
 * deciding each of those by the character last written and the one that follows. Text without a
 * candidate break returns as it came. Hyphenated forms are collected on the side and put on a last
 * line of their own.
 */
#include "textlines.h"

#include <QStringList>
#include <QVector>

namespace {

constexpr uint softBreak = 0x2028;

bool isCjk(uint c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return true;
    default:
        // CJK punctuation, and the full-width forms.
        return (c >= 0x3000 && c <= 0x303f) || (c >= 0xff00 && c <= 0xffef);
    }
}

bool isLowerLatin(uint c)
{
    return c >= 'a' && c <= 'z';
}

bool isWordChar(uint c)
{
    return QChar::isLetterOrNumber(c);
}

} // namespace

QString joinWrappedLines(const QString &text, bool newlinesWrap)
{
    if (!text.contains(QChar(softBreak)) && !(newlinesWrap && text.contains(QLatin1Char('\n'))))
        return text;
    const QVector<uint> in = text.toUcs4();
    QVector<uint> out;
    out.reserve(in.size());
    QStringList hyphenated;
    for (int i = 0; i < in.size(); ++i) {
        const uint c = in[i];
        // The neighbours are looked up in the input, so both line ends of a blank line stay.
        const bool lineEnd = c == '\n' && newlinesWrap && (i == 0 || in[i - 1] != '\n')
                             && (i + 1 == in.size() || in[i + 1] != '\n');
        if (c != softBreak && !lineEnd) {
            out << c;
            continue;
        }
        // The 0 at either end of the text matches no rule below, so a break there becomes a space.
        const uint before = out.isEmpty() ? 0 : out.last();
        const uint after = i + 1 < in.size() ? in[i + 1] : 0;
        if (isCjk(before) && isCjk(after))
            continue;
        // For "agree-", break, "ment": the hyphen is dropped, start walks back to "a" and end
        // forward past "t", which gives "agree-ment" for the list. The loop then copies "ment" as
        // usual, and out reads "agreement".
        if (before == '-' && out.size() >= 2 && isLowerLatin(out[out.size() - 2]) && isLowerLatin(after)) {
            out.removeLast();
            int start = out.size();
            while (start > 0 && isWordChar(out[start - 1]))
                --start;
            int end = i + 1;
            while (end < in.size() && isWordChar(in[end]))
                ++end;
            hyphenated << QString::fromUcs4(out.constData() + start, out.size() - start) + QLatin1Char('-')
                              + QString::fromUcs4(in.constData() + i + 1, end - i - 1);
            continue;
        }
        out << ' ';
    }
    QString joined = QString::fromUcs4(out.constData(), out.size());
    if (!hyphenated.isEmpty())
        joined += QLatin1Char('\n') + hyphenated.join(QLatin1Char(' ')) + QLatin1Char('\n');
    return joined;
}
