#pragma once

// The search in the attachments' texts against a brute-force scan: SQLite's
// LIKE rules applied to every text in C++, and documents filed with their
// texts as the extraction would record them.

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// SQLite's LIKE without ESCAPE: % any run, _ any one character, ASCII
// letters without regard to case, every other character as it is.
bool like(const QString &text, const QString &pattern);

struct Filed
{
    QString abstract;
    QStringList texts;   // a null string: an attachment without text
};

// Files the documents under keys 1.., records each attachment's text through
// the store's recorder as the extraction would, and gives back the documents
// by key.
QMap<qint64, Filed> fileWithTexts(const QList<Filed> &documents);

// The keys the store's search finds for the "+"-separated fragments in the
// abstracts (and the contents, with inContents), over every date.
QSet<qint64> searched(const QString &abstractText, bool inContents, QString *error);
// The keys whose abstract or texts hold every fragment, by LIKE's rules: in
// the abstract as typed, in the texts with both in Unicode NFKC.
QSet<qint64> scanned(const QMap<qint64, Filed> &documents, const QString &abstractText);
