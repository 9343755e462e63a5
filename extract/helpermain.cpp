// guijiqi-extract: writes the text of one attachment to standard output (see
// extractprotocol.h). Runs in a process of its own, under the caller's
// memory and time limits, so that no file can take the window down.

#include "decodetext.h"
#include "extractprotocol.h"
#include "helperlimits.h"
#include "helperoutcome.h"
#include "platform.h"
#include "ocr.h"
#include "officetext.h"
#include "pdftext.h"
#include "picturetext.h"
#include "textlines.h"
#include "textsink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <cstdio>
#include <new>

using namespace extractprotocol;

namespace {

// Standard input through the C library, which ends a pipe whose writer
// closed it as end of input on both platforms (Qt's file engine on Windows
// reports the broken pipe as an error). Read one byte past the limit: the
// size of a pipe is not known before, and one read may bring only part.
HelperOutcome readStandardInput(QByteArray &bytes)
{
    bytes.clear();
    char buffer[1 << 16];
    while (bytes.size() <= helperlimits::maxInputBytes) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, stdin);
        bytes.append(buffer, int(n));
        if (n < sizeof buffer)
            break;
    }
    if (bytes.size() > helperlimits::maxInputBytes)
        return HelperOutcome::limit(QStringLiteral("larger than %1 bytes").arg(helperlimits::maxInputBytes));
    if (std::ferror(stdin))
        return HelperOutcome::unreadable(QStringLiteral("cannot read standard input"));
    return HelperOutcome::text();
}

HelperOutcome readInput(const QString &path, QByteArray &bytes)
{
    if (path == QLatin1String("-"))
        return readStandardInput(bytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return HelperOutcome::unreadable(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    bytes = file.read(helperlimits::maxInputBytes + 1);
    if (bytes.size() > helperlimits::maxInputBytes)
        return HelperOutcome::limit(QStringLiteral("larger than %1 bytes").arg(helperlimits::maxInputBytes));
    if (file.error() != QFileDevice::NoError)
        return HelperOutcome::unreadable(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return HelperOutcome::text();
}

HelperOutcome extract(Kind kind, const QString &type, const QByteArray &bytes, OcrReader *ocr, TextSink &sink)
{
    switch (kind) {
    case Kind::Pdf:
        return extractPdf(bytes, ocr, sink);
    case Kind::Picture:
        return extractPicture(bytes, ocr, sink);
    case Kind::Office:
        return extractOffice(type, bytes, sink);
    case Kind::Html:
        if (bytes.size() > helperlimits::maxHtmlBytes)
            return HelperOutcome::limit(QStringLiteral("HTML of %1 bytes, more than %2").arg(bytes.size()).arg(helperlimits::maxHtmlBytes));
        if (htmlNestingDepth(bytes) > helperlimits::maxHtmlDepth)
            return HelperOutcome::limit(QStringLiteral("HTML nests deeper than %1").arg(helperlimits::maxHtmlDepth));
        Q_FALLTHROUGH();
    case Kind::PlainText:
        if (!sink.append(kind == Kind::Html ? htmlText(bytes) : decodeText(bytes)))
            return HelperOutcome::limit(QStringLiteral("more than %1 bytes of text").arg(helperlimits::maxTextBytes));
        return HelperOutcome::text();
    case Kind::None:
        break;
    }
    return {ExitUnsupported, QStringLiteral("type %1 is not extracted").arg(type)};
}

int run(QStringList arguments)
{
    const bool withOcr = arguments.size() > 1 && arguments.at(1) == QLatin1String("--ocr");
    if (withOcr)
        arguments.removeAt(1);
    if (arguments.size() != 3) {
        std::fputs("usage: guijiqi-extract [--ocr] FILE|- TYPE\n", stderr);
        return ExitUsage;
    }
    setBinaryStandardStreams();
    const QString path = arguments.at(1);
    const QString type = arguments.at(2);
    const Kind kind = kindOf(type);
    HelperOutcome outcome;
    if (kind == Kind::None) {
        outcome = {ExitUnsupported, QStringLiteral("type %1 is not extracted").arg(type)};
    } else {
        QByteArray bytes;
        TextSink sink;
        outcome = readInput(path, bytes);
        // The models are loaded only where a page may need them.
        OcrReader ocr;
        bool ocrLoaded = false;
        if (outcome.code == ExitText && withOcr && (kind == Kind::Pdf || kind == Kind::Picture)) {
            ocrLoaded = ocr.load(&outcome.reason);
            if (!ocrLoaded)
                outcome.code = ExitUnreadable;
        }
        if (outcome.code == ExitText)
            outcome = extract(kind, type, bytes, ocrLoaded ? &ocr : nullptr, sink);
        // A text cut at its limit is kept, as far as it goes.
        if (outcome.code == ExitLimit && sink.isFull())
            outcome.code = ExitPartial;
        if (outcome.code == ExitText || outcome.code == ExitPartial || outcome.code == ExitNeedsOcr) {
            bytes = QByteArray();
            // A PDF ends every line, wrapped or not; the other formats mark
            // their soft breaks.
            const QByteArray &made = sink.utf8();
            sink.replace(joinWrappedLines(QString::fromUtf8(made.constData(), made.size()), kind == Kind::Pdf));
            if (sink.isFull() && outcome.code == ExitText)
                outcome = {ExitPartial, QStringLiteral("more than %1 bytes of text").arg(helperlimits::maxTextBytes)};
            const QByteArray &text = sink.utf8();
            if (std::fwrite(text.constData(), 1, size_t(text.size()), stdout) != size_t(text.size()) || std::fflush(stdout) != 0)
                outcome = HelperOutcome::unreadable(QStringLiteral("standard output closed"));
        }
    }
    if (!outcome.reason.isEmpty())
        std::fprintf(stderr, "%s\n", outcome.reason.toUtf8().constData());
    return outcome.code;
}

} // namespace

int main(int argc, char *argv[])
{
    try {
        QCoreApplication app(argc, argv);
        // One core: Qt converts large pictures on a pool of a thread a core,
        // each with an arena of its own that the memory limit cannot hold,
        // and a pool thread that cannot start leaves its part undone and the
        // conversion waiting for ever.
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        // The picture readers beside the program, where the program itself
        // loads its plug-ins (Windows: the only ones there are).
        QCoreApplication::addLibraryPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plugins4qt")));
        return run(app.arguments());
    } catch (const std::bad_alloc &) {
        std::fputs("out of memory\n", stderr);
        return ExitLimit;
    }
}
