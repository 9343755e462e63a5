#pragma once

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QtTest>

// The database's own words for the last failure of a connection, a query or a
// fixture: anything with lastError() as text or as a QSqlError.
inline QString sqlErrorText(const QSqlError &error) { return error.text(); }
inline QString sqlErrorText(const QString &error) { return error; }
template<typename T>
QString sqlErrorText(const T &source)
{
    return sqlErrorText(source.lastError());
}

// VERIFY_SQL(db, exec("...")): a failed statement fails the test with the
// database's error text, as Qt's own SQL tests do.
#define VERIFY_SQL(source, call) \
    QVERIFY2((source).call, qPrintable(QStringLiteral(#call ": ") + sqlErrorText(source)))
