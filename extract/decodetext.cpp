#include "decodetext.h"

#include <QTextCodec>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace {

// A text of UTF-16 units without a mark: NUL bytes, most of them on one side.
QTextCodec *utf16ByItsZeros(const QByteArray &bytes)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return nullptr;
    const int looked = qMin(bytes.size(), 1 << 16);
    int even = 0;
    int odd = 0;
    for (int i = 0; i < looked; ++i)
        if (bytes[i] == '\0')
            ++(i % 2 ? odd : even);
    // At least one unit in fifty an ASCII character (a space, a line end,
    // a digit), and nine in ten of the zeros on its side.
    const int units = looked / 2;
    if (odd >= units / 50 && odd > 0 && odd >= 9 * even)
        return QTextCodec::codecForMib(1014);   // UTF-16LE
    if (even >= units / 50 && even > 0 && even >= 9 * odd)
        return QTextCodec::codecForMib(1013);   // UTF-16BE
    return nullptr;
}

bool isDigitByte(char c)
{
    return c >= 0x30 && c <= 0x39;
}

bool isLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0xfe;
}

bool isAsciiAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A page that loads nothing: every resource it asks for (a style sheet's
// @import, a <link>, an image) is empty.
class TextOnlyDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

} // namespace

QString decodeGb18030(const QByteArray &bytes)
{
    QTextCodec *codec = QTextCodec::codecForName("GB18030");
    QString text;
    int runStart = 0;
    int i = 0;
    const auto byte = [&](int at) { return static_cast<unsigned char>(bytes[at]); };
    while (i < bytes.size()) {
        if (!isLeadByte(byte(i))) {
            ++i;
            continue;
        }
        const bool fourBytes = i + 3 < bytes.size() && isDigitByte(bytes[i + 1]) && isLeadByte(byte(i + 2))
                               && isDigitByte(bytes[i + 3]);
        // Beyond the BMP: leads 0x90 to 0xE3, linear from U+10000.
        if (fourBytes && byte(i) >= 0x90 && byte(i) <= 0xe3) {
            const uint linear = (byte(i) - 0x90) * 12600u + (byte(i + 1) - 0x30) * 1260u + (byte(i + 2) - 0x81) * 10u
                                + (byte(i + 3) - 0x30);
            const uint codePoint = 0x10000u + linear;
            if (codePoint <= 0x10ffffu) {
                text += codec->toUnicode(bytes.constData() + runStart, i - runStart);
                text += QString::fromUcs4(&codePoint, 1);
                i += 4;
                runStart = i;
                continue;
            }
        }
        i += fourBytes ? 4 : 2;
    }
    text += codec->toUnicode(bytes.constData() + runStart, qMin(i, int(bytes.size())) - runStart);
    return text;
}

QString decodeText(const QByteArray &bytes)
{
    QTextCodec *codec = QTextCodec::codecForUtfText(bytes, nullptr);
    if (!codec)
        codec = utf16ByItsZeros(bytes);
    if (codec) {
        // The UTF-16 and UTF-32 codecs it returns keep the mark as a character.
        QString text = codec->toUnicode(bytes);
        if (text.startsWith(QChar(0xfeff)))
            text.remove(0, 1);
        return text;
    }
    QTextCodec::ConverterState state;
    const QString utf8 = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return utf8;
    return decodeGb18030(bytes);
}

int htmlNestingDepth(const QByteArray &bytes)
{
    static const QList<QByteArray> uncounted{"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
                                             "param", "source", "track", "wbr", "p", "li", "td", "th", "tr", "dt",
                                             "dd", "option", "!", "?"};
    int depth = 0;
    int deepest = 0;
    for (int i = bytes.indexOf('<'); i >= 0 && i + 1 < bytes.size(); i = bytes.indexOf('<', i + 1)) {
        const bool closing = bytes[i + 1] == '/';
        int from = i + (closing ? 2 : 1);
        int to = from;
        while (to < bytes.size() && (isAsciiAlphanumeric(bytes[to]) || bytes[to] == '!' || bytes[to] == '?'))
            ++to;
        const QByteArray name = bytes.mid(from, qMin(to - from, 16)).toLower();
        if (name.isEmpty() || uncounted.contains(name) || name.startsWith('!'))
            continue;
        const int end = bytes.indexOf('>', to);
        if (end > 0 && bytes[end - 1] == '/')
            continue;   // <x/>
        depth = closing ? qMax(0, depth - 1) : depth + 1;
        deepest = qMax(deepest, depth);
    }
    return deepest;
}

QString htmlText(const QByteArray &bytes)
{
    QString html;
    // A declared charset (a mark, else <meta charset>); GB2312 and GBK are
    // read as GB18030, which holds them both.
    if (QTextCodec *declared = QTextCodec::codecForHtml(bytes, nullptr)) {
        const QByteArray name = declared->name().toUpper();
        html = name == "GB2312" || name == "GBK" || name == "GB18030" ? decodeGb18030(bytes) : declared->toUnicode(bytes);
        if (html.startsWith(QChar(0xfeff)))
            html.remove(0, 1);
    } else {
        html = decodeText(bytes);
    }
    TextOnlyDocument document;
    document.setHtml(html);
    return document.toPlainText();
}
