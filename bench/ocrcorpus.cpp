/*
 * Draws pages whose text is known and scores what a reader made of them. knownPage generates text
 * from a seed, cuts it into lines by font metrics and paints them; the lines are kept beside the
 * image, so the reference is exactly what was drawn. measureAccuracy brings reference and reading
 * to the same search form, then counts the words found and the edit distance. Nothing is shared
 * between calls, and the same page number asks for the same text and font each time.
 */
#include "ocrcorpus.h"

#include "contentdata.h"
#include "extractfiles.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QSet>

#include <vector>

namespace bench {

namespace {

// 210 mm / 25.4 × 300 gives 2480 dots, and 297 mm the 3508 below. The margin is 20 / 25.4 × 300,
// about 236, and the character size 12 / 72 × 300 = 50.
constexpr int pageWidth = 2480;    // A4 at 300 dpi
constexpr int pageHeight = 3508;
constexpr int margin = 236;        // 2 cm
constexpr int pixelSize = 50;      // 12 pt at 300 dpi

// The two ranges are the unified ideographs and their Extension A. It looks at one UTF-16 unit, so
// half of a surrogate pair is never Han.
bool isHan(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF);
}

QFont pageFont(const QString &family)
{
    QFont font(family);
    // In pixels rather than points, so that the size doesn't depend on the resolution of the
    // device painted on.
    font.setPixelSize(pixelSize);
    return font;
}

// The generated text cut into lines that fill the width in the font.
QStringList layOut(QString text, const QFont &font, int width, int lines)
{
    const QFontMetrics metrics(font);
    text.replace(QLatin1Char('\n'), QString());
    QStringList out;
    int at = 0;
    // Greedy: each line takes characters until the next would pass the width, with no regard for
    // word boundaries. Fewer lines than asked come back when the text runs out. The width must
    // hold at least one character, or at would not advance and the rest would be empty lines.
    while (out.size() < lines && at < text.size()) {
        int end = at;
        while (end < text.size() && metrics.horizontalAdvance(text.mid(at, end - at + 1)) <= width)
            ++end;
        out << text.mid(at, end - at).trimmed();
        at = end;
    }
    return out;
}

QImage drawn(const QStringList &lines, const QFont &font, const QSize &size, int left, int top, double pitch)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(11811);   // 300 dpi
    page.setDotsPerMeterY(11811);
    QPainter painter(&page);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText at a point places the baseline there; adding the ascent makes top the upper edge of
    // the first line.
    const int ascent = QFontMetrics(font).ascent();
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(left, top + ascent + i * pitch), lines.at(i));
    return page;
}

QString withoutSpaces(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

// The code points of the text (a character outside the BMP is one).
std::vector<uint> codePoints(const QString &text)
{
    const QVector<uint> ucs4 = text.toUcs4();
    return std::vector<uint>(ucs4.begin(), ucs4.end());
}

QString fromCodePoint(uint c)
{
    return QString::fromUcs4(&c, 1);
}

} // namespace

// The font repeats every three numbers and the kind of text every two, so six successive pages
// show each font with both kinds. number must not be negative, as it picks the font by its
// remainder.
KnownPage knownPage(int number, int lines)
{
    static const QStringList families{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                                      QStringLiteral("Noto Serif CJK SC")};
    KnownPage page;
    page.font = families.at(number % families.size());
    const QFont font = pageFont(page.font);
    QString text = attachmentText(100000 + number);
    // Keeps Han characters, the full-width comma and the ideographic full stop; Latin words,
    // digits, spaces and line ends drop out.
    if (number % 2 == 0) {
        QString han;
        for (const QChar c : text)
            if (isHan(c) || c == QChar(0xFF0C) || c == QChar(0x3002))
                han += c;
        text = han;
    }
    page.lines = layOut(text, font, pageWidth - 2 * margin, lines);
    // For 40 lines, (3508 − 472 − 50) / 39 is about 76.6 dots, which spreads them over the page.
    // Few lines are held to 2.4 × 50 = 120 dots, and qMax avoids a division by zero for a single
    // line.
    const double pitch = double(pageHeight - 2 * margin - pixelSize) / double(qMax(1, lines - 1));
    page.image = drawn(page.lines, font, QSize(pageWidth, pageHeight), margin, margin, qMin(pitch, pixelSize * 2.4));
    return page;
}

KnownPage smallNotice()
{
    KnownPage page;
    page.font = QStringLiteral("WenQuanYi Micro Hei");
    QFont font = pageFont(page.font);
    font.setPixelSize(34);
    page.lines = QStringList{QStringLiteral("关于二〇二五年第四季度设备检修的通知"),
                             QStringLiteral("各部门：定于12月20日上午9:00至下午5:00"),
                             QStringLiteral("对办公楼供电线路进行检修，届时暂停供电。"),
                             QStringLiteral("请提前保存文件并关闭电脑、打印机等设备。"),
                             QStringLiteral("联系人：王工，电话 0571-8823 4416"),
                             QStringLiteral("综合管理办公室  2025年12月15日")};
    // Line tops run from 30 in steps of 61.2 to 336, within the height of 420. The image is still
    // clean here; the caller passes it through degraded().
    page.image = drawn(page.lines, font, QSize(900, 420), 40, 30, 34 * 1.8);
    return page;
}

QByteArray degraded(const QImage &page)
{
    return extractfiles::photographed(page);
}

QByteArray png(const QImage &page)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "PNG");
    return bytes;
}

QString searchForm(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

void Accuracy::add(const Accuracy &other)
{
    // Counts are added, not rates, so the error rate of a sum weighs each page by its length.
    referenceChars += other.referenceChars;
    errors += other.errors;
    words2 += other.words2;
    found2 += other.found2;
    words4 += other.words4;
    found4 += other.found4;
}

Accuracy measureAccuracy(const QStringList &known, const QString &recognised, QMap<QString, int> *substitutions)
{
    Accuracy a;
    // Its spaces and line breaks stay in for the word search below, so a word that the reader
    // split by one is not found.
    const QString read = searchForm(recognised);

    // The words: every Han 2- and 4-character substring of each line, once.
    QSet<QString> words2, words4;
    for (const QString &line : known) {
        const QString l = searchForm(line);
        for (int i = 0; i < l.size(); ++i) {
            // Length of the Han run starting at i. A run of five characters gives four 2-character
            // words and two 4-character ones; the sets keep each word once for the whole page.
            int run = 0;
            while (i + run < l.size() && isHan(l.at(i + run)))
                ++run;
            for (int n : {2, 4})
                if (run >= n)
                    (n == 2 ? words2 : words4).insert(l.mid(i, n));
        }
    }
    a.words2 = words2.size();
    a.words4 = words4.size();
    for (const QString &w : words2)
        a.found2 += read.contains(w);
    for (const QString &w : words4)
        a.found4 += read.contains(w);

    // Levenshtein over code points, whitespace ignored, with the table kept
    // for the alignment's substitutions.
    const std::vector<uint> ref = codePoints(withoutSpaces(searchForm(known.join(QString()))));
    const std::vector<uint> hyp = codePoints(withoutSpaces(read));
    a.referenceChars = qint64(ref.size());
    const size_t n = ref.size(), m = hyp.size();
    // A full table of (n + 1) × (m + 1), row i for the first i expected characters, column j for
    // the first j read ones. At 1600 characters each way that is about 10 MB.
    std::vector<int> d((n + 1) * (m + 1));
    const auto at = [&](size_t i, size_t j) -> int & { return d[i * (m + 1) + j]; };
    for (size_t i = 0; i <= n; ++i)
        at(i, 0) = int(i);
    for (size_t j = 0; j <= m; ++j)
        at(0, j) = int(j);
    // The cheapest of leaving out an expected character, reading an extra one, or pairing the two,
    // which costs 1 if they differ. Expected 天地 read as 天他 gives 1.
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (ref[i - 1] != hyp[j - 1])});
    a.errors = at(n, m);
    if (substitutions) {
        // Walks back from the last cell along one cheapest path. Pairing is tried first, so where
        // costs tie an error is noted as a substitution rather than as an omission.
        size_t i = n, j = m;
        while (i > 0 && j > 0) {
            const int here = at(i, j);
            if (here == at(i - 1, j - 1) + (ref[i - 1] != hyp[j - 1])) {
                if (ref[i - 1] != hyp[j - 1])
                    (*substitutions)[fromCodePoint(ref[i - 1]) + QStringLiteral("→") + fromCodePoint(hyp[j - 1])] += 1;
                --i;
                --j;
            } else if (here == at(i - 1, j) + 1) {
                (*substitutions)[fromCodePoint(ref[i - 1]) + QStringLiteral("→∅")] += 1;
                --i;
            } else {
                // An extra character in the reading: it counts in errors but has no expected
                // character to be listed under.
                --j;
            }
        }
    }
    return a;
}

} // namespace bench
