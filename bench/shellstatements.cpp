// The statements the shell yardstick runs (yardsticks.h): the store's own,
// with the bound values written in.

#include "yardsticks.h"

#include "benchdata.h"

namespace bench {

const char *const shellPreamble = "SELECT count(*) FROM sqlite_master;\n-- timer on\n";

QString withLiterals(QString sql, const SearchConditions &conditions, const QDate &from, const QDate &to)
{
    for (int i = conditions.patterns.size() - 1; i >= 0; --i)
        sql.replace(QStringLiteral(":P%1").arg(i), sqlLiteral(conditions.patterns.at(i)));
    sql.replace(QStringLiteral(":SQLDt1"), sqlLiteral(from.toString(Qt::ISODate)));
    sql.replace(QStringLiteral(":SQLDt2"), sqlLiteral(to.toString(Qt::ISODate)));
    return sql;
}

} // namespace bench
