#pragma once

// The machine a report was measured on.

#include <QString>

namespace bench {

// The rows "| CPU | ... |" to "| SQLite | ... |" of a report's machine
// table: CPU, processors, RAM, system, build, and the SQLite of the driver
// and of the shell sqlite3.
QString machineRows(const QString &sqlite3);

} // namespace bench
