#include "decodetext.h"

#include <QTextCodec>
#include <QTextDocumentFragment>

QString decodeText(const QByteArray &bytes)
{
    if (QTextCodec *withMark = QTextCodec::codecForUtfText(bytes, nullptr)) {
        // The UTF-16 and UTF-32 codecs it returns keep the mark as a character.
        QString text = withMark->toUnicode(bytes);
        if (text.startsWith(QChar(0xfeff)))
            text.remove(0, 1);
        return text;
    }
    QTextCodec::ConverterState state;
    const QString utf8 = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return utf8;
    return QTextCodec::codecForName("GB18030")->toUnicode(bytes);
}

QString htmlText(const QByteArray &bytes)
{
    return QTextDocumentFragment::fromHtml(decodeText(bytes)).toPlainText();
}
