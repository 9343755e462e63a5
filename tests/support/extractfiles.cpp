/*
 * Makes sample documents for tests: PDFs, page pictures and zipped office files, most of them
 * returned as bytes. Hand-written PDFs give their object bodies to pdfOf, which numbers them by
 * list position, so each reference such as "4 0 R" depends on that order. Other PDFs are painted
 * through QPdfWriter, and pageOf's pictures can be passed on to the photo, TIFF, WebP and scan
 * makers. Office files are built as lists of part name and content, which writeZip packs into a
 * file. The functions keep no state between calls, but those that draw text need a running
 * QGuiApplication for the fonts.
 */
#include "extractfiles.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTransform>

#include <minizip/zip.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <utility>

namespace extractfiles {

// Joins the bodies into a PDF in which objects.at(i) becomes object i + 1. The trailer names
// object 1 as the root, so the catalog must come first. The bodies are written as given, and their
// references are not checked.
QByteArray pdfOf(const QList<QByteArray> &objects)
{
    QByteArray pdf("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n");
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, as the table needs the byte where "N 0 obj" starts.
        // The header is 15 bytes long, so object 1 is at offset 15.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const int xref = pdf.size();
    // One more entry than there are objects, for the free entry 0. Each entry must be exactly 20
    // bytes, hence the padding and the space before the line end: offset 15 becomes "0000000015
    // 00000 n ".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
            + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Draws all lines on a single page at 1.2 times the font's height apart. There is no page break,
// so lines past the bottom edge are not carried over.
QByteArray pdfWithLines(const QStringList &lines, int pointSize)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    // The block below ends the painter and then the writer before pdf is returned. The PDF's
    // closing parts are written only then, so returning from inside the block would give an
    // incomplete file.
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("test"));
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(pointSize);
        painter.setFont(font);
        const qreal step = painter.fontMetrics().height() * 1.2;
        for (int i = 0; i < lines.size(); ++i)
            painter.drawText(QPointF(200, 600 + i * step), lines.at(i));
    }
    return pdf;
}

// Draws black lines on white, with spacing that grows with pixelSize: at 40 the first baseline is
// at y = 120 and the next at 216, both starting at x = 80. Nothing wraps or grows, so size must
// have room for the lines.
QImage pageOf(const QStringList &lines, const QSize &size, int pixelSize)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(11811);   // 300 dpi
    page.setDotsPerMeterY(11811);
    QPainter painter(&page);
    QFont font = painter.font();
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(pixelSize * 2, pixelSize * 3 + i * pixelSize * 2.4), lines.at(i));
    return page;
}

// Makes a clean page look like a phone photo: a turn by one degree on a paper-coloured ground,
// noise, blur and a lossy JPEG. The result is larger than the page, as the turned image grows to
// hold its corners.
QByteArray photographed(const QImage &page)
{
    // With alpha, so that the corners the turn opens are transparent, not black.
    const QImage turned = page.convertToFormat(QImage::Format_ARGB32)
                              .transformed(QTransform().rotate(1.0), Qt::SmoothTransformation);
    QImage photo(turned.size(), QImage::Format_RGB32);
    photo.fill(QColor(235, 232, 225));   // paper in room light
    {
        QPainter painter(&photo);
        painter.drawImage(0, 0, turned);
    }
    // Noise from a fixed seed, then a blur by halving and doubling.
    quint32 seed = 7;
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            // Unsigned arithmetic wraps by definition, so each run gives the same noise.
            seed = seed * 1664525u + 1013904223u;
            // The top five bits give 0 to 31, so d runs from -16 to 15. The first seed after 7 is
            // 1025555898, whose top bits are 7, so d is -9.
            const int d = int(seed >> 27) - 16;
            const QRgb c = line[x];
            // The same d goes to all three channels, so the noise changes brightness and hardly
            // the hue. The bounds stop a channel from spilling into its neighbour: 250 + 15 stays
            // at 255.
            line[x] = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255), qBound(0, qBlue(c) + d, 255));
        }
    }
    // Both calls to photo.size() read the full-size image, since photo is assigned only after the
    // whole chain, so the picture returns to its former size.
    photo = photo.scaled(photo.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .scaled(photo.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", 65);
    return jpeg;
}

QByteArray turnedWithOrientation(const QImage &page)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The pixels upside down, as a phone held the other way round takes
    // them; OCR reads a quarter turn by itself, not this.
    page.transformed(QTransform().rotate(180)).save(&buffer, "JPEG", 90);
    // After the start of image: an EXIF block of one entry, orientation 3
    // (turn by half to show upright), as the phone writes it.
    const QByteArray exif = QByteArray::fromHex("ffe10022" "457869660000"        // APP1, its length, "Exif"
                                                "4d4d002a00000008"              // big-endian TIFF header
                                                "0001" "011200030000000100030000" // one entry: Orientation = 3
                                                "00000000");                    // no further directory
    // Position 2 is just behind the two-byte start marker FF D8. The block's length 0x22 is 34: 2
    // for itself, 6 for "Exif" and its zeros, 8 for the header, 2 for the entry count, 12 for the
    // entry and 4 for the end. Another entry would need a new length and count.
    return jpeg.insert(2, exif);
}

// Writes one TIFF directory per page, or returns no bytes if the file cannot be created or read
// back. A page marked in turned is stored a quarter turn anticlockwise with the orientation that
// tells a reader to turn it back.
QByteArray tiffOf(const QList<QImage> &pages, const QList<bool> &turned)
{
    // Through a file: libtiff writes to memory only through callbacks.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.tif"));
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return {};
    for (int i = 0; i < pages.size(); ++i) {
        // value() gives false past the end of the list, so turned may be shorter than pages or
        // empty.
        const bool turn = turned.value(i);
        const QImage turnedPage = turn ? pages.at(i).transformed(QTransform().rotate(-90)) : pages.at(i);
        // A page of one bit a pixel as a fax or a bilevel scan stores it.
        const bool bilevel = turnedPage.format() == QImage::Format_Mono;
        const QImage grey = bilevel ? turnedPage : turnedPage.convertToFormat(QImage::Format_Grayscale8);
        // TIFFSetField takes variable arguments, so the compiler does not convert them: the casts
        // must match the type libtiff expects for each tag. The size is that of the stored image,
        // which has width and height swapped on a turned page.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(grey.width()));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(grey.height()));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        // The colour table is not written, so a one-bit page is taken to have 0 for white and 1
        // for black.
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, turn ? ORIENTATION_RIGHTTOP : ORIENTATION_TOPLEFT);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
        // As a scanner writes it: the engine judges the characters' size by it.
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0f);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0f);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, uint16_t(i), uint16_t(pages.size()));
        // Row by row, because QImage pads its rows to four bytes. libtiff works out the row's
        // length from the fields set above, so these must come first, and leaves the padding out.
        for (int y = 0; y < grey.height(); ++y)
            TIFFWriteScanline(tiff, const_cast<uchar *>(grey.constScanLine(y)), uint32_t(y), 0);
        // Ends this page's directory. The fields set after it belong to the next page, which is
        // why all of them are set again in each round.
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    QFile file(path);
    // The bytes must be read before the return, when the temporary folder is deleted with the file
    // in it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray webpOf(const QImage &page)
{
    const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    uint8_t *encoded = nullptr;
    // The row stride is passed separately because rows are padded: a width of 5 takes 15 bytes but
    // a stride of 16.
    const size_t size = WebPEncodeRGB(rgb.constBits(), rgb.width(), rgb.height(), rgb.bytesPerLine(), 80, &encoded);
    // Copies the bytes, since the encoder's buffer belongs to libwebp and is released on the next
    // line.
    const QByteArray webp(reinterpret_cast<const char *>(encoded), int(size));
    WebPFree(encoded);
    return webp;
}

// Puts each scan on a page of its own as a picture without text, then each string of textPages on
// a page of real text.
QByteArray scannedPdf(const QList<QImage> &scans, const QStringList &textPages)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("test"));
        // Set before the painter starts. One drawing unit is then one pixel at 300 dpi, so a scan
        // from pageOf is printed at its nominal size.
        writer.setResolution(300);
        QPainter painter(&writer);
        bool first = true;
        for (const QImage &scan : scans) {
            // The writer already starts with an open page, so only later ones need newPage(). The
            // flag is shared by both loops: after one scan the first text page gets a break, but
            // without scans it uses the open page.
            if (!std::exchange(first, false))
                writer.newPage();
            painter.drawImage(QRect(QPoint(0, 0), scan.size()), scan);
        }
        QFont font = painter.font();
        font.setPointSize(14);
        painter.setFont(font);
        for (const QString &text : textPages) {
            if (!std::exchange(first, false))
                writer.newPage();
            painter.drawText(QPointF(300, 600), text);
        }
    }
    return pdf;
}

QByteArray pdfWithTextLayer(const QString &text)
{
    return pdfWithLines({text}, 24);
}

namespace {

// Wraps data as a PDF stream object. dictionary holds further entries without the angle brackets.
// The length counts data alone, not the line end before "endstream".
QByteArray stream(const QByteArray &dictionary, const QByteArray &data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data
            + "\nendstream";
}

// Refers to the font as object 5, so it fits only a file whose fifth body is that font. The page
// is A4 in points.
const QByteArray pageResources = "/MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >>";

} // namespace

// Makes a page whose text is stored as GBK codes, with neither a ToUnicode map nor an embedded
// font. A reader gets the characters only by knowing the named encoding and the Adobe GB1
// collection. The character U+4E2D, for example, is written as <d6d0>.
QByteArray pdfWithoutToUnicode(const QString &text)
{
    const QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(text);
    const QByteArray content = "BT /F1 24 Tf 72 700 Td <" + gbk.toHex() + "> Tj ET";
    return pdfOf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R " + pageResources + " /Contents 4 0 R >>",
        stream("", content),
        "<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /GBK-EUC-H /DescendantFonts [6 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> /FontDescriptor 7 0 R >>",
        "<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [0 -200 1000 900]"
        " /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>",
    });
}

// Makes a small file that claims a huge number of pages: each node lists the same child
// kidsPerLevel times. With 10 kids and 3 levels, objects 2, 3 and 4 carry the counts 1000, 100 and
// 10, object 5 is the page and object 6 its content. kidsPerLevel must be at least 1, since the
// count is divided by it, and the full product must fit in 64 bits.
QByteArray pdfWithSharedPageTree(int kidsPerLevel, int levels)
{
    // Object 2 is the root of the tree, objects 3 .. levels + 1 the shared
    // inner nodes, object levels + 2 the one page, the last its content.
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    qint64 count = 1;
    for (int i = 0; i < levels; ++i)
        count *= kidsPerLevel;
    for (int level = 0; level < levels; ++level) {
        const int self = level + 2;
        const QByteArray kid = QByteArray::number(self + 1) + " 0 R ";
        // The root has no parent. A shared node can name just one, which is the object before it.
        objects.append("<< /Type /Pages " + (level ? "/Parent " + QByteArray::number(self - 1) + " 0 R " : QByteArray())
                       + "/Kids [" + kid.repeated(kidsPerLevel) + "] /Count " + QByteArray::number(count) + " >>");
        count /= kidsPerLevel;
    }
    const int page = levels + 2;
    objects.append("<< /Type /Page /Parent " + QByteArray::number(page - 1) + " 0 R /MediaBox [0 0 595 842] /Contents "
                   + QByteArray::number(page + 1) + " 0 R >>");
    objects.append(stream("", ""));
    return pdfOf(objects);
}

// Makes many real but blank pages. Objects 1 to 3 are the catalog, the page list and the one
// content stream all pages share, so page i is object i + 4.
QByteArray pdfWithPages(int pages)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(i + 4) + " 0 R ";
    objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    objects.append(stream("", "BT ET"));
    for (int i = 0; i < pages; ++i)
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 3 0 R >>");
    return pdfOf(objects);
}

QByteArray pdfWithDeflateBomb(qint64 inflatedBytes)
{
    // After a full flush deflate starts afresh, byte-aligned: every further
    // megabyte of spaces deflates to the same bytes, so the stream is made
    // by repeating them, without deflating gigabytes here.
    z_stream z = {};
    deflateInit(&z, 9);
    // Feeds one input to the running stream and collects its output. A full output buffer may mean
    // that more is waiting, so it repeats until a call leaves room.
    const auto deflated = [&z](const QByteArray &in, int flush) {
        QByteArray result;
        QByteArray out(1 << 16, '\0');
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        z.avail_in = uInt(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            result.append(out.constData(), out.size() - int(z.avail_out));
        } while (z.avail_out == 0);
        return result;
    };
    const QByteArray megabyte(1 << 20, ' ');
    // Kept apart from the next megabyte because it also holds the zlib header, which may appear
    // only once.
    const QByteArray first = deflated(megabyte, Z_FULL_FLUSH);
    const QByteArray next = deflated(megabyte, Z_FULL_FLUSH);
    const QByteArray end = deflated(QByteArray(), Z_FINISH);
    deflateEnd(&z);
    // The size is rounded down to whole megabytes, with one as the least: for 3 MiB this is first,
    // next twice, then end.
    const QByteArray data = first + next.repeated(int(qMax<qint64>(1, inflatedBytes >> 20) - 1)) + end;
    return pdfOf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        stream("/Filter /FlateDecode", data),
    });
}

namespace {

// Adds one deflated entry made of prefix, filler written repeats times, and suffix. Only one
// filler is held in memory, however large the part becomes. The last argument of the open call
// allows entries past 4 GiB.
bool addPart(zipFile zip, const QString &name, const QByteArray &prefix, const QByteArray &filler, qint64 repeats,
             const QByteArray &suffix)
{
    zip_fileinfo info = {};
    if (zipOpenNewFileInZip64(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 1) != ZIP_OK)
        return false;
    bool ok = zipWriteInFileInZip(zip, prefix.constData(), unsigned(prefix.size())) == ZIP_OK;
    for (qint64 i = 0; ok && i < repeats; ++i)
        ok = zipWriteInFileInZip(zip, filler.constData(), unsigned(filler.size())) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, suffix.constData(), unsigned(suffix.size())) == ZIP_OK;
    // The close comes first in the condition so that the entry is closed even after a failed
    // write.
    return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

} // namespace

// Creates the archive with its entries in list order. After a failed part the others are skipped,
// but the archive is still closed and the result is false, with the file left in place.
bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &parts)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto &part : parts)
        ok = ok && addPart(zip, part.first, part.second, {}, 0, {});
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// As writeZip, for a single part too large to be built in memory.
bool writeZipWithLargePart(const QString &path, const QString &part, const QByteArray &prefix,
                           const QByteArray &filler, qint64 repeats, const QByteArray &suffix)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    const bool ok = addPart(zip, part, prefix, filler, repeats, suffix);
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

namespace {

// HTML escaping will do for XML, as the four entities it writes (lt, gt, amp and quot) are
// predefined there too: "a<b & c" becomes "a&lt;b &amp; c".
QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Must open each part it is used in, as an XML declaration may stand only at the very start.
const QByteArray xmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

} // namespace

// Takes ready-made XML, which is not escaped here, so text in it must be escaped by the caller and
// elements must use the w prefix.
QList<QPair<QString, QByteArray>> docxPartsOf(const QByteArray &paragraphs)
{
    return {
        {"[Content_Types].xml", xmlHead + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                          "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                                          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
        {"word/document.xml", xmlHead + "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                        "<w:body>" + paragraphs + "</w:body></w:document>"},
    };
}

// The slide's counterpart: paragraphs is again raw XML, here with the a prefix.
QList<QPair<QString, QByteArray>> pptxPartsOf(const QByteArray &paragraphs)
{
    return {
        {"ppt/slides/slide1.xml", xmlHead + "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                            "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">"
                                            "<p:cSld><p:spTree><p:sp><p:txBody>" + paragraphs
                                            + "</p:txBody></p:sp></p:spTree></p:cSld></p:sld>"},
    };
}

// The second paragraph splits "two runs" over two runs of text. A reader that puts a break between
// runs or trims the kept space gets it wrong.
QList<QPair<QString, QByteArray>> docxParts(const QString &text)
{
    return docxPartsOf("<w:p><w:r><w:t>" + escaped(text) + "</w:t></w:r></w:p>"
                       "<w:p><w:r><w:t xml:space=\"preserve\">two </w:t></w:r><w:r><w:t>runs</w:t></w:r></w:p>");
}

// One row with three kinds of cell: A1 holds index 0 into the shared strings and so shows
// sharedText, B1 holds the number 4711 itself, and C1 carries its text inline. A reader that
// ignores the cell type would take the 0 for content.
QList<QPair<QString, QByteArray>> xlsxParts(const QString &sharedText, const QString &inlineText)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    return {
        {"xl/sharedStrings.xml", xmlHead + "<sst " + ns + " count=\"1\" uniqueCount=\"1\"><si><t>" + escaped(sharedText)
                                           + "</t></si></sst>"},
        {"xl/worksheets/sheet1.xml", xmlHead + "<worksheet " + ns + "><sheetData><row r=\"1\">"
                                               "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>4711</v></c>"
                                               "<c r=\"C1\" t=\"inlineStr\"><is><t>" + escaped(inlineText) + "</t></is></c>"
                                               "</row></sheetData></worksheet>"},
    };
}

QList<QPair<QString, QByteArray>> pptxParts(const QString &text)
{
    return pptxPartsOf("<a:p><a:r><a:t>" + escaped(text) + "</a:t></a:r></a:p>");
}

// Besides text, the body has a paragraph whose space and tab are elements, to be read as "a b", a
// tab and "c". The words "not text" stand in a style outside the body, so they show whether a
// reader takes in more than the body.
QList<QPair<QString, QByteArray>> odfParts(const QString &mimeType, const QString &text)
{
    return {
        {"mimetype", mimeType.toUtf8()},
        {"content.xml", xmlHead + "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                  "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
                                  "<office:automatic-styles><style name=\"hidden\">not text</style></office:automatic-styles>"
                                  "<office:body><office:text><text:p>" + escaped(text) + "</text:p>"
                                  "<text:p>a<text:s/>b<text:tab/>c</text:p></office:text></office:body></office:document-content>"},
    };
}

} // namespace extractfiles
