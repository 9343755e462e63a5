#include "officetext.h"

#include "helperlimits.h"
#include "zipreader.h"

#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

namespace {

// Which parts of a format hold its text, and which elements (by local name)
// hold characters, end a paragraph or stand for white space: a tab, a line
// break inside a paragraph (a soft break, U+2028, which textlines.h joins
// again), a space. Tab stops are declared in elements of their own
// (tabStops), whose tabs are no characters.
struct Format
{
    QRegularExpression parts;
    QSet<QString> textHolders;
    QSet<QString> lineEnds;
    QSet<QString> cellEnds;
    QSet<QString> tabs;
    QSet<QString> breaks;
    QSet<QString> spaces;
    QSet<QString> tabStops;
};

const QChar softBreak(0x2028);

const Format *formatOf(const QString &type)
{
    static const Format word{QRegularExpression("^word/(document|footnotes|endnotes|comments|header\\d*|footer\\d*)\\.xml$"),
                             {"t"}, {"p"}, {}, {"tab", "ptab"}, {"br", "cr"}, {}, {"tabs"}};
    static const Format sheet{QRegularExpression("^xl/(sharedStrings|worksheets/sheet\\d+)\\.xml$"),
                              {"t", "v"}, {"si", "row"}, {"c"}, {}, {}, {}, {}};
    // DrawingML's tabs are characters of the text; its tab elements are stops.
    static const Format slides{QRegularExpression("^ppt/(slides/slide\\d+|notesSlides/notesSlide\\d+)\\.xml$"),
                               {"t"}, {"p"}, {}, {}, {"br"}, {}, {}};
    static const Format openDocument{QRegularExpression("^content\\.xml$"),
                                     {"body"}, {"p", "h"}, {}, {"tab"}, {"line-break"}, {"s"}, {"tab-stops"}};
    const QString t = type.toLower().remove(QLatin1Char('.'));
    if (t == "docx")
        return &word;
    if (t == "xlsx")
        return &sheet;
    if (t == "pptx")
        return &slides;
    if (t == "odt" || t == "ods" || t == "odp")
        return &openDocument;
    return nullptr;
}

HelperOutcome textOfPart(const QString &part, const QByteArray &xml, const Format &format, TextSink &sink)
{
    QXmlStreamReader reader(xml);
    int depth = 0;
    int insideText = 0;
    int insideTabStops = 0;
    bool sharedStringCell = false; // a spreadsheet cell whose value is an index, not text
    while (!reader.atEnd() && !sink.isFull()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Office parts carry none; a DTD would only bring entities in.
            return HelperOutcome::unreadable(QStringLiteral("%1 declares a DTD").arg(part));
        case QXmlStreamReader::StartElement: {
            if (++depth > helperlimits::maxXmlDepth)
                return HelperOutcome::limit(QStringLiteral("%1 nests deeper than %2").arg(part).arg(helperlimits::maxXmlDepth));
            const QString name = reader.name().toString();
            if (name == QLatin1String("c"))
                sharedStringCell = reader.attributes().value("t") == QLatin1String("s");
            if (format.textHolders.contains(name) && !(name == QLatin1String("v") && sharedStringCell))
                ++insideText;
            if (format.tabStops.contains(name))
                ++insideTabStops;
            // Beside the characters' own elements (a run's tab or break in
            // Word and DrawingML), not inside them.
            if (insideTabStops == 0) {
                if (format.tabs.contains(name))
                    sink.append("\t", 1);
                else if (format.breaks.contains(name))
                    sink.append(QString(softBreak));
                else if (format.spaces.contains(name))
                    sink.append(" ", 1);
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            --depth;
            const QString name = reader.name().toString();
            if (format.textHolders.contains(name) && !(name == QLatin1String("v") && sharedStringCell))
                --insideText;
            if (format.tabStops.contains(name))
                --insideTabStops;
            if (format.lineEnds.contains(name))
                sink.append("\n", 1);
            else if (format.cellEnds.contains(name))
                sink.append("\t", 1);
            break;
        }
        case QXmlStreamReader::Characters:
            // A line end inside a text (a cell's own line) is a soft break.
            if (insideText > 0)
                sink.append(reader.text().toString().replace(QLatin1Char('\n'), softBreak));
            break;
        default:
            break;
        }
    }
    if (sink.isFull())
        return HelperOutcome::limit(QStringLiteral("more than %1 bytes of text").arg(helperlimits::maxTextBytes));
    if (reader.hasError())
        return HelperOutcome::unreadable(QStringLiteral("%1 is not well-formed XML: %2").arg(part, reader.errorString()));
    return HelperOutcome::text();
}

} // namespace

HelperOutcome extractOffice(const QString &type, const QByteArray &bytes, TextSink &sink)
{
    const Format *format = formatOf(type);
    if (!format)
        return {extractprotocol::ExitUnsupported, QStringLiteral("not an office type: %1").arg(type)};
    ZipReader zip(bytes);
    QStringList names;
    HelperOutcome outcome = zip.list(names);
    if (outcome.code != extractprotocol::ExitText)
        return outcome;
    bool found = false;
    for (const QString &name : qAsConst(names)) {
        if (!format->parts.match(name).hasMatch())
            continue;
        found = true;
        QByteArray xml;
        outcome = zip.read(name, xml);
        if (outcome.code == extractprotocol::ExitText)
            outcome = textOfPart(name, xml, *format, sink);
        if (outcome.code != extractprotocol::ExitText)
            return outcome;
    }
    if (!found)
        return HelperOutcome::unreadable(QStringLiteral("no text part of a %1 file").arg(type));
    return HelperOutcome::text();
}
