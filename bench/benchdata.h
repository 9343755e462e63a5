#pragma once

// The deterministic data of the stores: the same documents and attachment
// bytes on every platform and every run.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace bench {

// splitmix64: small, fast, and the same sequence on every platform.
class Random
{
public:
    explicit Random(quint64 seed) : state(seed) {}
    quint64 next()
    {
        quint64 z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % quint64(n)); }
    template<size_t N>
    QString pick(const char *const (&words)[N]) { return QString::fromUtf8(words[below(int(N))]); }

private:
    quint64 state;
};

struct GeneratedDocument
{
    int key = 0;
    QDate formed;
    QDateTime imported;
    QString title;
    QString abstract;
};

// count documents with formation dates spread over 1960..2025, keys from 1.
// With abstractLength, each abstract goes on with a long text.
void generateDocuments(int count, quint64 seed, int abstractLength,
                       const std::function<void(const GeneratedDocument &)> &each);

// generateDocuments' documents as one transaction of T1 rows, and the key
// sequence set past them.
QByteArray documentsSql(int count, quint64 seed, int abstractLength = 0);

// size bytes of noise from seed.
bool writeRandomFile(const QString &path, qint64 size, quint64 seed);

// text as an SQL string literal, for the scripts the shell runs.
QString sqlLiteral(const QString &text);

} // namespace bench
