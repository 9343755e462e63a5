#include "textwidth.h"

#include <QCoreApplication>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QTextLayout>
#include <QVector>

#include <climits>
#include <cmath>
#include <memory>

int LineExtent::height() const
{
    return int(std::ceil(ascent + descent));
}

namespace {

// Qt's item sizing lays a line out this wide: nothing wraps.
constexpr int unboundedLineWidth = INT_MAX / 256;

} // namespace

LineExtent shapedExtent(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    LineExtent extent;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(unboundedLineWidth);
        extent.width = qMax(extent.width, line.naturalTextWidth());
        extent.ascent = qMax(extent.ascent, line.ascent());
        extent.descent = qMax(extent.descent, line.descent());
    }
    layout.endLayout();
    return extent;
}

namespace {

// The font the layout draws text's first glyph with.
QRawFont fontOfFirstGlyph(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine().setLineWidth(unboundedLineWidth);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return runs.isEmpty() ? QRawFont() : runs.first().rawFont();
}

bool isIdeograph(char16_t c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

bool isChinesePunctuation(char16_t c)
{
    return (c >= 0x3001 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF65) || (c >= 0xFFE0 && c <= 0xFFEE);
}

enum CharClass : quint8 {
    Unknown = 0,
    Uniform,      // drawn from the Chinese font with the shared advance
    Primary,      // a Latin or common character of the font's first face
    Unmeasured,   // anything else: the text is shaped in full
};

// Script state as Qt's itemiser carries it from one character to the next:
// common characters (digits, punctuation) take the script before them, or
// the first one after them at the start of a text.
enum Script { NoScript, Han, Latin };

struct Piece
{
    qreal width;
    qreal ascent;
    qreal descent;
};

// Advances and classes of one font, filled as characters are met.
class FontWidths
{
public:
    explicit FontWidths(const QFont &font);
    bool measure(const QString &text, LineExtent *extent);

private:
    CharClass classify(char16_t c);
    static Script scriptOf(char16_t c);
    bool measurePiece(const QString &text, int start, int end, Script before, Piece *piece);

    QFont font;
    bool usable = false;
    QRawFont primaryFont;
    QRawFont chineseFont;
    qreal ideographAdvance = 0;   // the advance the Chinese font's ideographs share
    qreal latinAdvance = 0;       // of "a" alone
    LineExtent ideographLine;     // a line of ideographs only
    QChar neutralMark;            // a common character of the shared advance, if any
    QVector<quint8> classes;
    QHash<QString, Piece> pieces;
};

FontWidths::FontWidths(const QFont &f)
    : font(f), classes(0x10000, Unknown)
{
    const QString sample = QStringLiteral("一中文字年月日国家报告合同通知体检发票租赁房屋审计的是");
    primaryFont = fontOfFirstGlyph(QStringLiteral("a"), font);
    chineseFont = fontOfFirstGlyph(sample.left(1), font);
    if (!primaryFont.isValid() || !chineseFont.isValid() || chineseFont == primaryFont)
        return;
    for (const QChar c : sample) {
        if (primaryFont.supportsCharacter(c) || !chineseFont.supportsCharacter(c))
            return;
    }
    ideographLine = shapedExtent(sample.left(1), font);
    ideographAdvance = ideographLine.width;
    latinAdvance = shapedExtent(QStringLiteral("a"), font).width;
    // One advance for all: each sample ideograph alone and the whole sample,
    // which would show kerning between them.
    for (const QChar c : sample) {
        if (shapedExtent(QString(c), font).width != ideographAdvance)
            return;
    }
    if (shapedExtent(sample, font).width != ideographAdvance * sample.size())
        return;
    usable = ideographAdvance > 0;
    for (const QChar c : {QChar(0xFF0C), QChar(0x3001), QChar(0x3002)}) {
        if (classify(c.unicode()) == Uniform) {
            neutralMark = c;
            break;
        }
    }
}

CharClass FontWidths::classify(char16_t c)
{
    quint8 &known = classes[c];
    if (known != Unknown)
        return CharClass(known);
    const QChar ch(c);
    CharClass kind = Unmeasured;
    const QChar::Category category = ch.category();
    const QChar::Direction direction = ch.direction();
    const bool plain = !ch.isSurrogate() && category != QChar::Mark_NonSpacing
        && category != QChar::Mark_SpacingCombining && category != QChar::Mark_Enclosing
        && category != QChar::Other_Control && category != QChar::Other_Format
        && category != QChar::Other_PrivateUse && category != QChar::Other_NotAssigned
        && category != QChar::Separator_Line && category != QChar::Separator_Paragraph
        && (c == 0x20 || !ch.isSpace())
        && (direction == QChar::DirL || direction == QChar::DirEN || direction == QChar::DirES
            || direction == QChar::DirET || direction == QChar::DirCS || direction == QChar::DirWS
            || direction == QChar::DirON);
    if (plain) {
        if (isIdeograph(c)) {
            if (chineseFont.supportsCharacter(ch) && !primaryFont.supportsCharacter(ch))
                kind = Uniform;
        } else if (isChinesePunctuation(c) && !primaryFont.supportsCharacter(ch)) {
            // Punctuation varies in width from font to font: measured once,
            // alone and between ideographs.
            const QString ideograph = QStringLiteral("一");
            if (chineseFont.supportsCharacter(ch) && shapedExtent(QString(ch), font).width == ideographAdvance
                && shapedExtent(ideograph + ch + ideograph, font).width == 3 * ideographAdvance)
                kind = Uniform;
        } else if ((ch.script() == QChar::Script_Latin || ch.script() == QChar::Script_Common)
                   && primaryFont.supportsCharacter(ch)) {
            kind = Primary;
        }
    }
    known = kind;
    return kind;
}

Script FontWidths::scriptOf(char16_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
        return Han;
    case QChar::Script_Latin:
        return Latin;
    default:
        return NoScript;
    }
}

// The piece text[start, end) of Primary characters, shaped in a context that
// gives it the script it has in the whole text and keeps its trailing spaces
// inside the line; the context's own characters come from other fonts than
// the piece's, so they neither kern nor combine with it.
bool FontWidths::measurePiece(const QString &text, int start, int end, Script before, Piece *piece)
{
    const bool trailingSpace = text.at(end - 1) == QLatin1Char(' ');
    if (trailingSpace && end == text.size())
        return false;   // left out of the line by Qt; shaped in full
    Script own = NoScript;
    for (int i = start; i < end && own == NoScript; ++i)
        own = scriptOf(text.at(i).unicode());
    Script after = NoScript;
    if (before == NoScript && own == NoScript) {
        // Leading common characters take the first script after them.
        for (int i = end; i < text.size() && after == NoScript; ++i)
            after = scriptOf(text.at(i).unicode());
    }

    QString context;
    qreal added = 0;
    const auto addIdeograph = [&] {
        context += QStringLiteral("一");
        added += ideographAdvance;
    };
    const auto addNeutral = [&] {
        context += neutralMark;
        added += ideographAdvance;
    };
    const auto addLatin = [&] {
        context += QLatin1Char('a');
        added += latinAdvance;
    };
    if (before == Han) {
        addIdeograph();
    } else if (before == Latin) {
        if (neutralMark.isNull())
            return false;
        addLatin();
        addNeutral();
    }
    context += QStringView(text).mid(start, end - start);
    if (after == Han) {
        addIdeograph();
    } else if (after == Latin) {
        if (neutralMark.isNull())
            return false;
        addNeutral();
        addLatin();
    } else if (trailingSpace) {
        // Keeps the spaces inside the line without giving them a script.
        if (before == NoScript && own == NoScript) {
            if (neutralMark.isNull())
                return false;
            addNeutral();
        } else {
            addIdeograph();
        }
    }

    const auto found = pieces.constFind(context);
    if (found != pieces.constEnd()) {
        *piece = found.value();
        return true;
    }
    const LineExtent shaped = shapedExtent(context, font);
    *piece = {shaped.width - added, shaped.ascent, shaped.descent};
    if (pieces.size() > 50000)
        pieces.clear();
    pieces.insert(context, *piece);
    return true;
}

bool FontWidths::measure(const QString &text, LineExtent *extent)
{
    if (!usable || text.isEmpty())
        return false;
    const int n = text.size();
    LineExtent total;
    Script state = NoScript;
    bool chinese = false;
    for (int i = 0; i < n;) {
        const char16_t c = text.at(i).unicode();
        const CharClass kind = classify(c);
        if (kind == Unmeasured)
            return false;
        if (kind == Uniform) {
            total.width += ideographAdvance;
            chinese = true;
            const Script script = scriptOf(c);
            if (script != NoScript)
                state = script;
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < n && classify(text.at(end).unicode()) == Primary)
            ++end;
        if (end < n && classify(text.at(end).unicode()) == Unmeasured)
            return false;
        Piece piece;
        if (!measurePiece(text, i, end, state, &piece))
            return false;
        total.width += piece.width;
        total.ascent = qMax(total.ascent, piece.ascent);
        total.descent = qMax(total.descent, piece.descent);
        for (int k = i; k < end; ++k) {
            const Script script = scriptOf(text.at(k).unicode());
            if (script != NoScript)
                state = script;
        }
        i = end;
    }
    if (chinese) {
        total.ascent = qMax(total.ascent, ideographLine.ascent);
        total.descent = qMax(total.descent, ideographLine.descent);
    }
    *extent = total;
    return true;
}

// The fonts measured so far. Released with the application object, while
// the font engines it holds are still there.
struct FontCache
{
    QHash<QString, std::shared_ptr<FontWidths>> fonts;
    QFont lastFont;
    FontWidths *last = nullptr;
};

FontCache *&fontCache()
{
    static FontCache *cache = nullptr;
    return cache;
}

void releaseFontCache()
{
    delete fontCache();
    fontCache() = nullptr;
}

FontWidths *widthsFor(const QFont &font)
{
    FontCache *&cache = fontCache();
    if (!cache) {
        cache = new FontCache;
        qAddPostRoutine(releaseFontCache);
    }
    // Comparing fonts is cheap; their keys are strings made anew each time.
    if (cache->last && font == cache->lastFont)
        return cache->last;
    std::shared_ptr<FontWidths> &entry = cache->fonts[font.key()];
    if (!entry)
        entry = std::make_shared<FontWidths>(font);
    cache->lastFont = font;
    cache->last = entry.get();
    return cache->last;
}

} // namespace

bool fastLineExtent(const QString &text, const QFont &font, LineExtent *extent)
{
    return widthsFor(font)->measure(text, extent);
}

LineExtent lineExtent(const QString &text, const QFont &font)
{
    LineExtent extent;
    if (fastLineExtent(text, font, &extent))
        return extent;
    return shapedExtent(text, font);
}
