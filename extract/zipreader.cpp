/*
 * Unpacks the parts of an archive through minizip, whose file calls are answered from a byte
 * array. The constructor opens the archive, list() walks its directory and notes where each name
 * lies, and read() goes to that place or else searches by name. Both move minizip's single current
 * entry, so calls on one reader must not overlap. The inflated total runs on across all reads of
 * one object.
 */
#include "zipreader.h"

#include "helperlimits.h"

#include <minizip/unzip.h>

#include <cstring>

// The archive's bytes and minizip's position in them.
struct ZipSource
{
    // A reference, not a copy: the array given to ZipReader must outlive it.
    const QByteArray &bytes;
    quint64 position = 0;
};

namespace {

// minizip's I/O callbacks over the bytes in memory: no file, no path.
ZipSource &sourceOf(voidpf stream)
{
    return *static_cast<ZipSource *>(stream);
}

voidpf ZCALLBACK openSource(voidpf opaque, const void *, int mode)
{
    // The source itself serves as the stream and belongs to ZipReader, which is why closing has
    // nothing to free. Opening for writing is refused.
    return (mode & ZLIB_FILEFUNC_MODE_WRITE) ? nullptr : opaque;
}

uLong ZCALLBACK readSource(voidpf, voidpf stream, void *buffer, uLong size)
{
    ZipSource &s = sourceOf(stream);
    const quint64 total = quint64(s.bytes.size());
    // A read that reaches past the end is cut short: at position 90 of 100 bytes, a request for 20
    // gives 10.
    const quint64 n = s.position >= total ? 0 : qMin<quint64>(size, total - s.position);
    std::memcpy(buffer, s.bytes.constData() + s.position, n);
    s.position += n;
    return uLong(n);
}

uLong ZCALLBACK writeNothing(voidpf, voidpf, const void *, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK tellSource(voidpf, voidpf stream)
{
    return sourceOf(stream).position;
}

long ZCALLBACK seekSource(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    ZipSource &s = sourceOf(stream);
    const quint64 total = quint64(s.bytes.size());
    quint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = s.position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = total;
    // Compared by subtraction, as base + offset could wrap around. From the end only offset 0
    // passes, and a refused seek leaves the position as it was.
    if (base > total || offset > total - base)
        return -1;
    s.position = base + offset;
    return 0;
}

int ZCALLBACK closeSource(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK noError(voidpf, voidpf)
{
    return 0;
}

} // namespace

ZipReader::ZipReader(const QByteArray &archive) : source(new ZipSource{archive})
{
    zlib_filefunc64_def io = {openSource, readSource, writeNothing, tellSource,
                              seekSource, closeSource, noError, source.get()};
    file = unzOpen2_64("", &io);
}

ZipReader::~ZipReader()
{
    // This runs before the members are destroyed, so source is still there for the callbacks.
    if (file)
        unzClose(file);
}

HelperOutcome ZipReader::list(QStringList &names)
{
    names.clear();
    if (!file)
        return HelperOutcome::unreadable(QStringLiteral("not a zip archive"));
    int status = unzGoToFirstFile(file);
    while (status == UNZ_OK) {
        if (names.size() >= helperlimits::maxZipEntries)
            return HelperOutcome::limit(QStringLiteral("more than %1 parts in the archive").arg(helperlimits::maxZipEntries));
        // minizip leaves a name that fills the buffer unterminated.
        char name[1024] = {};
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(file, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
            return HelperOutcome::unreadable(QStringLiteral("damaged zip directory"));
        names.append(QString::fromUtf8(name));
        unz64_file_pos at;
        // The first of two equal names keeps its place. A name cut short or altered by the UTF-8
        // conversion is still found, since read() looks up the same string.
        if (!positions.contains(names.last()) && unzGetFilePos64(file, &at) == UNZ_OK)
            positions.insert(names.last(), {at.pos_in_zip_directory, at.num_of_file});
        status = unzGoToNextFile(file);
    }
    // Only the end-of-list status means that the whole directory was walked.
    if (status != UNZ_END_OF_LIST_OF_FILE)
        return HelperOutcome::unreadable(QStringLiteral("damaged zip directory"));
    return HelperOutcome::text();
}

HelperOutcome ZipReader::read(const QString &name, QByteArray &bytes)
{
    bytes.clear();
    const QByteArray wanted = name.toUtf8();
    const auto seen = positions.constFind(name);
    bool found = false;
    if (file && seen != positions.cend()) {
        unz64_file_pos at{seen->first, seen->second};
        found = unzGoToFilePos64(file, &at) == UNZ_OK;
    } else if (file) {
        found = unzLocateFile(file, wanted.constData(), 1) == UNZ_OK;
    }
    if (!found)
        return HelperOutcome::unreadable(QStringLiteral("no part %1").arg(name));
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return HelperOutcome::unreadable(QStringLiteral("damaged zip directory"));
    // Bit 0 of the flags marks an encrypted entry.
    if (info.flag & 1)
        return HelperOutcome::unreadable(QStringLiteral("encrypted part %1").arg(name));
    if (unzOpenCurrentFile(file) != UNZ_OK)
        return HelperOutcome::unreadable(QStringLiteral("part %1 cannot be unpacked").arg(name));

    char buffer[64 * 1024];
    HelperOutcome outcome;
    for (;;) {
        const int n = unzReadCurrentFile(file, buffer, sizeof buffer);
        if (n < 0) {
            outcome = HelperOutcome::unreadable(QStringLiteral("damaged part %1").arg(name));
            break;
        }
        if (n == 0)
            break;
        // Counted before either limit is tested and never reset, so a part read twice counts
        // twice.
        inflatedTotal += n;
        // Tested before the append, so bytes never grows past the limit.
        if (bytes.size() + n > helperlimits::maxZipEntryBytes) {
            outcome = HelperOutcome::limit(QStringLiteral("part %1 unpacks to more than %2 bytes").arg(name).arg(helperlimits::maxZipEntryBytes));
            break;
        }
        if (inflatedTotal > helperlimits::maxZipTotalBytes) {
            outcome = HelperOutcome::limit(QStringLiteral("the parts unpack to more than %1 bytes").arg(helperlimits::maxZipTotalBytes));
            break;
        }
        bytes.append(buffer, n);
    }
    // A wrong checksum shows only at the end of the part.
    if (unzCloseCurrentFile(file) == UNZ_CRCERROR && outcome.code == extractprotocol::ExitText)
        outcome = HelperOutcome::unreadable(QStringLiteral("part %1 fails its checksum").arg(name));
    // A failed part leaves nothing behind, even when much of it was unpacked.
    if (outcome.code != extractprotocol::ExitText)
        bytes.clear();
    return outcome;
}
