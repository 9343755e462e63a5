#pragma once
// Reads parts of a zip archive held in memory, through minizip, counting the
// bytes really inflated (never the sizes the archive claims) against the
// per-part and total limits.

#include "helperoutcome.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QStringList>

#include <memory>

struct ZipSource;

class ZipReader
{
public:
    explicit ZipReader(const QByteArray &archive);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // The part names in the archive's order; unreadable or a limit on failure.
    HelperOutcome list(QStringList &names);
    // One part, whole, or unreadable or a limit. A part that list() saw is
    // found at once: looking each up by name again would walk the whole
    // directory every time.
    HelperOutcome read(const QString &name, QByteArray &bytes);

private:
    std::unique_ptr<ZipSource> source;
    void *file = nullptr;
    qint64 inflatedTotal = 0;
    // Where list() saw each name first: minizip's offset in the directory
    // and the entry's number.
    QHash<QString, QPair<quint64, quint64>> positions;
};
