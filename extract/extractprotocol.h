#pragma once
// The contract between the caller (ExtractionJob) and the helper program
// guijiqi-extract: one attachment per run, its text as UTF-8 on standard
// output, a one-line reason on standard error, and the outcome in the exit code.
//
//   guijiqi-extract [--ocr] FILE TYPE
//       FILE may be "-" for standard input; TYPE is the attachment's suffix
//       ("pdf", ".docx"). With --ocr, pictures and the pages of a PDF that
//       have no text are read by OCR; without, they are named by
//       ExitNeedsOcr, so that OCR, seconds a page, can come after every text.
//       A text read in part or whole by OCR says so on standard error
//       ("ocr: …"), even with ExitText.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace extractprotocol {

enum ExitCode {
    ExitText = 0,        // the text is on standard output (it may be empty)
    ExitUsage = 2,
    // Clear of 1 and 3, which a failed assertion or abort() gives on Windows.
    ExitUnsupported = 10, // a type that is not extracted
    ExitUnreadable = 11,  // missing, damaged, encrypted or not of its type
    ExitLimit = 12,       // a size, count, depth or memory limit was hit
    // The text up to a limit is on standard output, the limit's reason on
    // standard error.
    ExitPartial = 13,
    // Without --ocr: a picture, or a PDF with pages without text (whose
    // text layer, if any, is on standard output). Run again with --ocr.
    ExitNeedsOcr = 14,
};

enum class Kind { None, Pdf, Office, PlainText, Html, Picture };

// The suffixes whose text is extracted, by how, in the order the user is
// told them.
inline const QList<QPair<Kind, QStringList>> &typesByKind()
{
    static const QList<QPair<Kind, QStringList>> types = {
        {Kind::Pdf, {"pdf"}},
        {Kind::Office, {"docx", "xlsx", "pptx", "odt", "ods", "odp"}},
        {Kind::PlainText, {"txt", "csv", "md", "text", "markdown"}},
        {Kind::Html, {"htm", "html"}},
        {Kind::Picture, {"jpg", "jpeg", "png", "bmp", "tif", "tiff", "gif", "webp"}},
    };
    return types;
}

inline QStringList extractedTypes()
{
    QStringList all;
    for (const auto &kind : typesByKind())
        all += kind.second;
    return all;
}

// The kind of a suffix, with or without its dot, in any case.
inline Kind kindOf(QString type)
{
    type = type.trimmed().toLower();
    if (type.startsWith(QLatin1Char('.')))
        type.remove(0, 1);
    for (const auto &kind : typesByKind()) {
        if (kind.second.contains(type))
            return kind.first;
    }
    return Kind::None;
}

} // namespace extractprotocol
