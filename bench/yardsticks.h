#pragma once

// The shell yardstick's scripts: the store's own statements, run by
// guijiqi-sqltimer through libsqlite3 (shellstatements.cpp). Bench::shellSample
// and Bench::qtSample, in yardsticks.cpp, run the two yardsticks.

#include "documentstore.h"

#include <QDate>
#include <QString>

namespace bench {

// The statements of the store with the bound values written in as literals.
QString withLiterals(QString sql, const SearchConditions &conditions, const QDate &from, const QDate &to);

// The shell first reads the schema untimed, as the program has when its
// store is open; only the statements after ".timer on" count.
extern const char *const shellPreamble;

} // namespace bench
