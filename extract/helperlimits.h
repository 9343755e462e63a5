#pragma once
// What the helper itself refuses to go beyond, whatever the file claims. The
// caller adds the operating system's memory limit and the time limit
// (ExtractionJob).

#include <QtGlobal>

namespace helperlimits {

constexpr qint64 maxInputBytes = 256LL << 20;   // the attachment as read
constexpr qint64 maxTextBytes = 32LL << 20;     // the UTF-8 text written
constexpr int maxPdfPages = 20000;
constexpr int maxZipEntries = 20000;
constexpr qint64 maxZipEntryBytes = 64LL << 20;  // uncompressed, per part read
constexpr qint64 maxZipTotalBytes = 256LL << 20; // uncompressed, all parts read
constexpr int maxXmlDepth = 256;
// Qt's HTML document takes about ten times a page's size: a larger page
// would meet the memory limit as a crash.
constexpr qint64 maxHtmlBytes = 16LL << 20;
// And it slows with the depth of the page's elements.
constexpr int maxHtmlDepth = 512;

// OCR: the pages read of one picture or PDF, its time, the size a page is
// read at (a larger photo is read smaller), and the largest picture decoded
// at all (four bytes a pixel, under the caller's memory limit).
constexpr int maxOcrPages = 50;
constexpr int maxOcrMs = 240000;
constexpr qint64 maxOcrPixels = 25000000;
constexpr qint64 maxPicturePixels = 120000000;
// Scanned pages are drawn at this resolution, less where the page is so
// large that it would come out above maxOcrPixels.
constexpr int ocrDpi = 300;

} // namespace helperlimits
