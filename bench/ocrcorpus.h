#pragma once

// The OCR benchmark's pages, made from known text: lines of the content
// benchmark's generated text (common words from a fixed list, a seed per
// page) drawn with a CJK font on a white A4 page at 300 dpi, and what the
// recognised text is measured by against them.

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

namespace bench {

struct KnownPage
{
    QStringList lines;   // as drawn, one per line of the page
    QString font;
    QImage image;        // A4 at 300 dpi, white, black text
};

// Page number of the corpus: even numbers Chinese alone (Han characters and
// the Chinese punctuation), odd ones mixed with Latin words and numbers as
// generated. lines lines of 12 pt characters; the fonts alternate.
KnownPage knownPage(int number, int lines = 40);

// A notice as a phone would take it: a few lines, small, as a JPEG of the
// degraded picture.
KnownPage smallNotice();

// The page as a phone photo or a cheap scan (turned by a degree, noised,
// blurred, JPEG of quality 65), from the tests' support.
QByteArray degraded(const QImage &page);
QByteArray png(const QImage &page);

// What a search compares: NFKC, case folded.
QString searchForm(const QString &text);

struct Accuracy
{
    qint64 referenceChars = 0;   // without whitespace
    qint64 errors = 0;           // edit distance over characters, whitespace ignored
    int words2 = 0, found2 = 0;  // distinct Han 2-character words of the text, and those found
    int words4 = 0, found4 = 0;
    void add(const Accuracy &other);
    double cer() const { return referenceChars ? double(errors) / double(referenceChars) : 0; }
};

// The recognised text against the page's known lines: character errors,
// and the Han 2- and 4-character substrings of each line found in it as the
// search would find them. The characters read wrong, "expected→read", are
// counted into substitutions when given.
Accuracy measureAccuracy(const QStringList &known, const QString &recognised,
                         QMap<QString, int> *substitutions = nullptr);

} // namespace bench
