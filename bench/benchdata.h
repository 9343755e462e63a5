#pragma once

// The deterministic data of the stores: the same documents and attachment
// bytes on every platform and every run.

#include <QByteArray>
#include <QString>

namespace bench {

// One transaction of count T1 rows with formation dates spread over
// 1960..2025, and the key sequence set past them. With abstractLength, each
// abstract goes on with a long text.
QByteArray documentsSql(int count, quint64 seed, int abstractLength = 0);

// size bytes of noise from seed.
bool writeRandomFile(const QString &path, qint64 size, quint64 seed);

// text as an SQL string literal, for the scripts the shell runs.
QString sqlLiteral(const QString &text);

} // namespace bench
