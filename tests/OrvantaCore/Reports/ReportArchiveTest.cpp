// The saved form of a report controller: what is written comes back with
// the same layout; damaged, foreign and newer data is refused.

#include "ReportTestSupport.h"

#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/ReportPageBackgroundRenderer.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QImage>
#include <QSet>

#include <functional>
#include <limits>

using namespace ReportTest;

namespace ReportArchiveTestFile {

// The length is given because the eighth byte is a zero. Built from the literal alone the array
// would end before it, and each place that skips Magic.size() bytes would land one byte short.
const QByteArray Magic("ORVREPT\0", 8);

// A report with one element of each kind and most of their properties.
ReportElementList sampleElements()
{
    // Stands first in the report and carries the anchor "top", the target of the page reference in
    // the story below. Renaming one without the other leaves that reference without a target.
    auto title = text(QStringLiteral("The Nordqvist family"), attributes(font(16, true)));
    title->setKeepWithNext(true);
    title->setAnchorName(QStringLiteral("top"));

    Platform::ParagraphStyle justified;
    justified.alignment = Platform::TextAlignment::Justified;
    justified.paragraphSpacing = 6;
    justified.lineSpacing = 1.5;
    // The text starts with letters outside ASCII, so a slip in the encoding changes the string or
    // shifts the runs that follow.
    Platform::MutableAttributedString story(QStringLiteral("Ærlige Åse was born in Bergen to "),
                                            attributes(font(), {{Platform::AttributeName::ParagraphStyle, QVariant::fromValue(justified)}}));
    QFont italic = font(11);
    italic.setItalic(true);
    // A run with a font, a colour, an underline and an object id of its own. The round trip test
    // looks for this name and id in the layout description.
    story.append(QStringLiteral("Nils Nordqvist"),
                 {{Platform::AttributeName::Font, italic},
                  {Platform::AttributeName::ForegroundColor, QColor(20, 60, 140)},
                  {Platform::AttributeName::Underline, 1},
                  {ReportControllerObjectIDAttribute, QStringLiteral("x-store://tree/Person/17")}});
    story.append(QStringLiteral(" and lived there (see page "), attributes());
    // The "0" stands where a page number belongs; the attribute names the anchor whose page is
    // meant.
    story.append(QStringLiteral("0"), attributes(font(), {{ReportControllerPageReferenceAttribute, QStringLiteral("top")}}));
    // The line break lies inside this run, and the run has no paragraph style, so the second
    // paragraph is laid out differently from the justified first one.
    story.append(QStringLiteral(").\nA second paragraph with a link."), attributes(font(), {{Platform::AttributeName::Link, QStringLiteral("https://example.org/")}}));
    auto storyText = ReportTextElement::create(story);

    auto section = ReportSectionElement::create();
    section->setBackgroundColor(QColor(250, 245, 230, 200));
    // Four different margins, so that two of them swapped in writing or reading would change the
    // layout. The borders and the padding of the cells are chosen in the same way.
    section->setPadding(QMarginsF(4, 6, 8, 10));
    section->setKeepTogether(true);
    // The link belongs to the section itself and not to a run of text, so it takes another path
    // through the archive than the links in the story.
    section->addLinkAttributes({{ReportControllerObjectIDAttribute, QStringLiteral("x-store://tree/Family/3")}});
    section->addChild(storyText);

    auto table = ReportTableElement::create();
    // Two widths for a table of three columns: one is a fraction, the other a whole number, and
    // the third column has none.
    table->setColumnWidths({0.3, 80});
    table->setHeaderRowCount(1);
    for (int r = 0; r < 3; ++r) {
        auto row = ReportTableRowElement::create();
        auto first = ReportTableCellElement::create();
        first->setBorderWidths({0.5, 1, 1.5, 2});
        first->setTopBorderColor(Qt::black);
        first->setLeftBorderColor(QColor(200, 0, 0));
        // Rows 1 and 2 get an invalid QColor, which means no background. It has to come back as no
        // colour and not as black.
        first->setBackgroundColor(r == 0 ? QColor(220, 220, 220) : QColor());
        first->setPadding(QMarginsF(2, 3, 4, 5));
        first->addChild(text(r == 0 ? QStringLiteral("Event") : QStringLiteral("Birth %1").arg(r)));
        row->addCell(first);
        // The last row consists of one cell over all three columns, while the rows before have
        // three cells each. This covers rows whose number of cells differs from the number of
        // columns.
        if (r == 2) {
            first->setColumnSpan(3);
        } else {
            for (int c = 0; c < 2; ++c) {
                auto cell = ReportTableCellElement::create();
                cell->addChild(text(QStringLiteral("r%1c%2").arg(r).arg(c)));
                row->addCell(cell);
            }
        }
        table->addRow(row);
    }

    // The pixels are half transparent, so the alpha channel must survive too. The size in the
    // report, 120 by 80, is set apart from the 6 by 4 pixels and must not be derived from them.
    QImage pixels(6, 4, QImage::Format_ARGB32);
    pixels.fill(QColor(10, 120, 30, 128));
    auto picture = ReportImageElement::create(pixels, QSizeF(120, 80));
    picture->setTitle(Platform::AttributedString(QStringLiteral("Bergen, 1871"), attributes(font(9))));
    picture->setAlignment(Platform::TextAlignment::Right);

    // The order matters to other tests: one edits the element at index 0 and expects the title
    // there, and the number of elements is compared as well.
    return {title, section, ReportRuleElement::create(1.5, QColor(90, 90, 90)), ReportSpacerElement::create(12), table,
            ReportPageBreakElement::create(), picture};
}

// Adds settings that belong to the whole report. The scaling, border and page number are set
// explicitly, so that losing one of them in the archive can show up in the comparison.
std::unique_ptr<ReportController> sampleController()
{
    auto controller = std::make_unique<ReportController>();
    Platform::Ref<BaseReportGeneratorBaseStyle> style = BaseReportGeneratorBaseStyle::defaultStyle();
    style->setFontScaling(1.25);
    controller->setStyle(style);
    auto renderer = Platform::make<ReportPageBackgroundRenderer>();
    renderer->setPageBorder(2);
    renderer->setShowPageNumber(true);
    renderer->setPageNumberAlignment(3);
    controller->setPageBackgroundRenderer(renderer);
    controller->setReportElements(sampleElements());
    return controller;
}

// Puts any CBOR value behind the right magic. Data made here gets past the first test of the
// reader and is judged by its content alone.
QByteArray archive(const QCborValue& root)
{
    return Magic + root.toCbor();
}

// Decodes what the writer really produced, so that a test can change one entry and leave the rest
// valid. A refusal is then due to that entry.
QCborMap validRoot()
{
    return QCborValue::fromCbor(sampleController()->dataFromReportController().mid(Magic.size())).toMap();
}

// Replaces all the elements but keeps the version and the other entries that the writer gave the
// sample.
QCborMap withElements(const QCborArray& elements)
{
    QCborMap root = validRoot();
    root.insert(QStringLiteral("elements"), elements);
    return root;
}

QCborMap element(const QString& kind, const QCborMap& more = {})
{
    // The kind is inserted last and so wins over a "kind" that the caller's map may hold already.
    QCborMap map = more;
    map.insert(QStringLiteral("kind"), kind);
    return map;
}

// Uses the present form of a text, a byte string made by AttributedString::dataRepresentation().
// The caller passes the bytes, so damaged ones can be put in.
QCborMap textElement(const QByteArray& data)
{
    return element(QStringLiteral("text"), {{QStringLiteral("text"), data}});
}

// Has no height or other property. It must still be accepted, as it serves as the harmless
// neighbour of a damaged element.
QCborMap spacerElement()
{
    return element(QStringLiteral("spacer"));
}

// Texts were lists of runs in version 1.
QCborMap versionOne(QCborMap root)
{
    // Changes only the version number. The texts inside must already be lists of runs, because the
    // reader goes by the version in deciding which form to expect.
    root.insert(QStringLiteral("version"), QCborArray{1, 0});
    return root;
}

// The depth counts the spacer in the middle as well: a depth of 1 is the spacer alone, and 64 is
// 63 sections around it.
QCborMap nestedSections(int depth)
{
    QCborMap inner = element(QStringLiteral("spacer"));
    for (int i = 1; i < depth; ++i) inner = element(QStringLiteral("section"), {{QStringLiteral("children"), QCborArray{inner}}});
    return inner;
}

// n spacers, written straight to CBOR (a million is quick that way).
QByteArray manySpacers(qint64 count)
{
    QByteArray body;
    QCborStreamWriter writer(&body);
    // The lengths are written in advance, so this 2 must match the entries that follow, version
    // and elements. The same goes for the array lengths below; a wrong count would make the data
    // damaged CBOR and the test would pass for the wrong reason.
    writer.startMap(2);
    writer.append(QLatin1String("version"));
    writer.startArray(2);
    writer.append(qint64(1));
    writer.append(qint64(0));
    writer.endArray();
    writer.append(QLatin1String("elements"));
    // Announces exactly as many elements as the loop writes. The data is valid apart from their
    // number, so only the limit on elements can refuse it.
    writer.startArray(quint64(count));
    for (qint64 i = 0; i < count; ++i) {
        writer.startMap(1);
        writer.append(QLatin1String("kind"));
        writer.append(QLatin1String("spacer"));
        writer.endMap();
    }
    writer.endArray();
    writer.endMap();
    return Magic + body;
}

// Lays the report out on pages of twelve lines and returns the result as text. Such small pages
// bring page breaks into play, and equal descriptions mean that two reports look alike. It changes
// the controller, which now holds this layout.
QString description(ReportController& controller)
{
    QList<ReportPageFormat> formats{pageOfLines(12)};
    controller.layoutWithPageFormats(formats);
    return controller.layoutDescription();
}

} // namespace ReportArchiveTestFile

using namespace ReportArchiveTestFile;

// Compares the restored report in three ways: its settings one by one, its layout as text, and its
// bytes when it is written again.
TEST(ReportArchiveTest, RoundTripGivesTheSameReport)
{
    const std::unique_ptr<ReportController> original = sampleController();
    const QByteArray data = original->dataFromReportController();
    // Ends the test here if nothing was written, since the writer returns empty data for a report
    // it cannot save.
    ASSERT_TRUE(data.startsWith(Magic));

    Platform::Error error;
    const std::unique_ptr<ReportController> restored = ReportController::reportControllerFromData(data, &error);
    ASSERT_NE(restored, nullptr) << error.description().toStdString();
    EXPECT_TRUE(error.isNull());
    ASSERT_NE(restored->style(), nullptr);
    EXPECT_EQ(restored->style()->identifier(), original->style()->identifier());
    EXPECT_DOUBLE_EQ(restored->style()->fontScaling(), 1.25);
    ASSERT_NE(restored->pageBackgroundRenderer(), nullptr);
    EXPECT_EQ(restored->pageBackgroundRenderer()->settings(), original->pageBackgroundRenderer()->settings());
    // The elements must point to the new controller; a pointer that was not set while reading
    // would leave them without their report.
    for (const ReportElementRef& element : restored->reportElements()) EXPECT_EQ(element->controller(), restored.get());

    const QString expected = description(*original);
    // Makes sure that the description really contains the link before the two are compared. Two
    // descriptions that both lacked it would also be equal.
    EXPECT_TRUE(expected.contains(QLatin1String("link \"Nils Nordqvist\": REPORTCONTROLLER_OBJECT_ID_ATTRIBUTE=x-store://tree/Person/17")));
    EXPECT_EQ(description(*restored), expected);
    // Written again, the same bytes.
    EXPECT_EQ(restored->dataFromReportController(), data);

    // A report without elements, style or page background is valid. What was not set comes back as
    // null and is not replaced by a default, unlike a style whose name is unknown.
    const ReportController empty;
    const auto emptyAgain = ReportController::reportControllerFromData(empty.dataFromReportController());
    ASSERT_NE(emptyAgain, nullptr);
    EXPECT_TRUE(emptyAgain->reportElements().isEmpty());
    EXPECT_EQ(emptyAgain->style(), nullptr);
    EXPECT_EQ(emptyAgain->pageBackgroundRenderer(), nullptr);
}

// Texts keep what the layout and the links depend on, run by run.
TEST(ReportArchiveTest, TextsKeepFontsColoursLinksAndParagraphStyles)
{
    using namespace Platform;
    // Values unlike those of the sample report, with a minimum line height added, so more of the
    // paragraph style is covered.
    ParagraphStyle centred;
    centred.alignment = TextAlignment::Center;
    centred.lineSpacing = 2;
    centred.paragraphSpacing = 8;
    centred.minimumLineHeight = 14;
    QFont heading = font(18, true);
    heading.setCapitalization(QFont::SmallCaps);
    QFont italic = font(11);
    italic.setItalic(true);
    MutableAttributedString original(QStringLiteral("Chapter One\n"),
                                     {{AttributeName::Font, heading},
                                      {AttributeName::ForegroundColor, QColor(120, 20, 20)},
                                      {AttributeName::ParagraphStyle, QVariant::fromValue(centred)}});
    original.append(QStringLiteral("Åse Nordqvist"), {{AttributeName::Font, italic},
                                                       {AttributeName::ForegroundColor, QColor(20, 60, 140)},
                                                       {AttributeName::BackgroundColor, QColor(255, 250, 200, 128)},
                                                       {AttributeName::Underline, 1},
                                                       {ReportControllerObjectIDAttribute, QStringLiteral("x-store://tree/Person/4")}});
    original.append(QStringLiteral(", page "), {{AttributeName::Font, font(11)}, {AttributeName::Link, QStringLiteral("https://example.org/a")}});
    // Combines a raised baseline with a page reference. The anchor "chapter-1" does not exist in
    // this report, which is no obstacle to saving: the attribute is kept as plain text.
    original.append(QStringLiteral("9"), {{AttributeName::Font, font(11)}, {AttributeName::BaselineOffset, 2.5},
                                          {ReportControllerPageReferenceAttribute, QStringLiteral("chapter-1")}});

    ReportController controller;
    controller.setReportElements({ReportTextElement::create(original)});
    Platform::Error error;
    const auto restored = ReportController::reportControllerFromData(controller.dataFromReportController(), &error);
    ASSERT_NE(restored, nullptr) << error.localizedFailureReason().toStdString();
    // Must hold before first() and the cast below. The cast itself is unchecked and relies on the
    // report having been given one text element.
    ASSERT_EQ(restored->reportElements().size(), 1);
    const AttributedString text = static_cast<ReportTextElement*>(restored->reportElements().first().get())->text();
    EXPECT_EQ(text.string(), original.string());
    // The loop reads both lists by the same index, so a different number of runs has to end the
    // test first.
    ASSERT_EQ(text.runs().size(), original.runs().size());
    for (qsizetype i = 0; i < original.runs().size(); ++i) {
        SCOPED_TRACE(i);
        const AttributedString::Run& want = original.runs().at(i);
        const AttributedString::Run& got = text.runs().at(i);
        EXPECT_EQ(got.start, want.start);
        EXPECT_EQ(got.length, want.length);
        // Comparing the keys in both directions shows attributes that were lost and also ones the
        // reader added. The loop over the wanted keys alone would not notice the latter.
        EXPECT_EQ(QSet<QString>(got.attributes.keyBegin(), got.attributes.keyEnd()),
                  QSet<QString>(want.attributes.keyBegin(), want.attributes.keyEnd()));
        // Fonts are compared by the properties that are saved, not as whole QFont values, so the
        // loop below leaves the font out.
        const QFont wantFont = want.attributes.value(AttributeName::Font).value<QFont>();
        const QFont gotFont = got.attributes.value(AttributeName::Font).value<QFont>();
        EXPECT_EQ(gotFont.family(), wantFont.family());
        EXPECT_EQ(gotFont.pixelSize(), wantFont.pixelSize());
        EXPECT_EQ(gotFont.bold(), wantFont.bold());
        EXPECT_EQ(gotFont.italic(), wantFont.italic());
        EXPECT_EQ(gotFont.capitalization(), wantFont.capitalization());
        for (const QString& key : want.attributes.keys()) {
            if (key == AttributeName::Font) continue;
            EXPECT_EQ(got.attributes.value(key), want.attributes.value(key)) << key.toStdString();
        }
    }

    // A report of version 1 (texts as lists of runs) still reads.
    const QCborMap oldText = element(QStringLiteral("text"),
        {{QStringLiteral("text"), QCborArray{QCborMap{{QStringLiteral("string"), QStringLiteral("Old")},
                                                      {QStringLiteral("font"), QCborMap{{QStringLiteral("family"), QStringLiteral("Liberation Serif")},
                                                                                        {QStringLiteral("size"), 12},
                                                                                        {QStringLiteral("smallCaps"), true}}},
                                                      {QStringLiteral("color"), QCborArray{1, 0, 0, 1}}}}}});
    // The text is put into a root marked as version 1.0. The same list of runs under version 2 is
    // refused, as one of the damaged cases shows.
    const auto old = ReportController::reportControllerFromData(archive(versionOne(withElements({oldText}))), &error);
    ASSERT_NE(old, nullptr) << error.localizedFailureReason().toStdString();
    const AttributedString oldString = static_cast<ReportTextElement*>(old->reportElements().first().get())->text();
    EXPECT_EQ(oldString.string(), QStringLiteral("Old"));
    EXPECT_EQ(oldString.attribute(AttributeName::Font, 0).value<QFont>().capitalization(), QFont::SmallCaps);
    // Colours of version 1 are four numbers from 0 to 1 for red, green, blue and alpha, so 1, 0,
    // 0, 1 is opaque red.
    EXPECT_EQ(oldString.attribute(AttributeName::ForegroundColor, 0).value<QColor>(), QColor(Qt::red));
}

// Readers of version 1 ignore what later minor versions add, and an unknown
// style falls back to the default look.
TEST(ReportArchiveTest, LaterMinorVersionsAndUnknownStylesAreRead)
{
    QCborMap root = validRoot();
    // A known major version with a higher minor one. Only a newer major version makes the reader
    // refuse; a newer minor may bring entries that it skips.
    root.insert(QStringLiteral("version"), QCborArray{2, 7});
    root.insert(QStringLiteral("futureSetting"), QCborMap{{QStringLiteral("a"), 1}});
    // The style's identifier is unknown but its scaling is not. The reader takes the default style
    // and still applies the 1.5, so the setting is not lost with the name.
    root.insert(QStringLiteral("style"), QCborMap{{QStringLiteral("identifier"), QStringLiteral("BaseReportGeneratorFutureStyle")},
                                                 {QStringLiteral("fontScaling"), 1.5}});
    // Qt's CBOR containers are values, so this is a copy, and so is the map of the first element.
    // Both have to be stored back, or the report would be read without the unknown property.
    QCborArray elements = root.value(QStringLiteral("elements")).toArray();
    QCborMap first = elements.at(0).toMap();
    first.insert(QStringLiteral("futureProperty"), QStringLiteral("ignored"));
    elements[0] = first;
    root.insert(QStringLiteral("elements"), elements);

    const auto controller = ReportController::reportControllerFromData(archive(root));
    ASSERT_NE(controller, nullptr);
    // No element is dropped because of the property the reader does not know.
    EXPECT_EQ(controller->reportElements().size(), sampleElements().size());
    ASSERT_NE(controller->style(), nullptr);
    EXPECT_EQ(controller->style()->identifier(), BaseReportGeneratorBaseStyle::defaultStyle()->identifier());
    EXPECT_DOUBLE_EQ(controller->style()->fontScaling(), 1.5);

    // The deepest nesting allowed is read.
    EXPECT_NE(ReportController::reportControllerFromData(archive(withElements({nestedSections(64)}))), nullptr);
}

TEST(ReportArchiveTest, DamagedForeignAndNewerDataIsRefused)
{
    // The starting point for the cases that cut, extend or relabel a real report. Each differs
    // from it in one respect, so the refusal has one cause.
    const QByteArray valid = sampleController()->dataFromReportController();
    // The codes tell three situations apart: the data is no report at all, it comes from a later
    // format, or it is a report that cannot be read.
    const qint64 notAReport = 1, newer = 2, damaged = 3;
    QCborMap noVersion = validRoot();
    noVersion.remove(QStringLiteral("version"));
    QCborMap noElements = validRoot();
    noElements.remove(QStringLiteral("elements"));
    QCborMap newerMajor = validRoot();
    newerMajor.insert(QStringLiteral("version"), QCborArray{3, 0});
    QByteArray tagged;
    {
        // Writes a date string with a CBOR tag as the whole content. It is well-formed CBOR, but
        // the root has to be a plain map.
        QCborStreamWriter writer(&tagged);
        writer.append(QCborKnownTags::DateTimeString);
        writer.append(QLatin1String("2020-01-01T00:00:00Z"));
    }
    const QByteArray truncatedLength = Magic + QByteArray::fromHex("a2"); // a map of two entries, then nothing

    const QByteArray textData = Platform::AttributedString(QStringLiteral("Bergen, 1871"), attributes(font(9))).dataRepresentation();
    // Flips one bit of the byte before the last. The length and the beginning stay right, so the
    // change can only be noticed further inside the text data.
    QByteArray alteredTextData = textData;
    alteredTextData[alteredTextData.size() - 2] = char(alteredTextData.at(alteredTextData.size() - 2) ^ 0x20);
    QByteArray newerTextData = textData;
    newerTextData[9] = char(9); // the text's own major version

    struct Case {
        const char* name;
        QByteArray data;
        // Expected in the error. It matters as much as the refusal, since a newer report must be
        // told apart from a damaged one.
        qint64 code;
    };
    // Wrong magic, or too little data to hold it, gives notAReport; once the magic is right
    // everything except a newer major version counts as damaged. That includes a text whose own
    // version is newer, as the report around it claims to be readable. The limits are tried one
    // step beyond what is allowed: 65 levels where 64 are read, and 1000001 elements. Rows and
    // cells are known kinds but are refused outside a table.
    const Case cases[] = {
        {"empty", QByteArray(), notAReport},
        {"foreign", QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj"), notAReport},
        {"another magic", QByteArray("ORVCHART") + valid.mid(8), notAReport},
        {"magic only", Magic, damaged},
        {"cut in half", valid.left(valid.size() / 2), damaged},
        {"one byte short", valid.chopped(1), damaged},
        {"a map cut short", truncatedLength, damaged},
        {"bytes after the report", valid + QByteArray("\x01\x02", 2), damaged},
        {"a newer major version", archive(newerMajor), newer},
        {"no version", archive(noVersion), damaged},
        {"not a map", archive(QCborArray{1, 2, 3}), damaged},
        {"a tagged value", Magic + tagged, damaged},
        {"no elements", archive(noElements), damaged},
        {"an element that is no map", archive(withElements({42})), damaged},
        {"an unknown kind", archive(withElements({element(QStringLiteral("hologram"))})), damaged},
        {"a row at the top", archive(withElements({element(QStringLiteral("row"))})), damaged},
        {"a cell in a section",
         archive(withElements({element(QStringLiteral("section"), {{QStringLiteral("children"), QCborArray{element(QStringLiteral("cell"))}}})})),
         damaged},
        {"nested too deep", archive(withElements({nestedSections(65)})), damaged},
        {"too many elements", manySpacers(1000001), damaged},
        {"padding that is no number",
         archive(withElements({element(QStringLiteral("section"), {{QStringLiteral("padding"), QCborArray{1, 2, std::numeric_limits<double>::quiet_NaN(), 4}}})})),
         damaged},
        {"a colour out of range",
         archive(withElements({element(QStringLiteral("rule"), {{QStringLiteral("color"), QCborArray{2.0, 0, 0, 1}}})})), damaged},
        {"a font of no size",
         archive(versionOne(withElements({element(QStringLiteral("text"),
                                       {{QStringLiteral("text"), QCborArray{QCborMap{{QStringLiteral("string"), QStringLiteral("x")},
                                                                                      {QStringLiteral("font"), QCborMap{{QStringLiteral("family"), QStringLiteral("Liberation Sans")},
                                                                                                                        {QStringLiteral("size"), 0}}}}}}})}))),
         damaged},
        {"a run without text",
         archive(versionOne(withElements({element(QStringLiteral("text"), {{QStringLiteral("text"), QCborArray{QCborMap{{QStringLiteral("color"), QCborArray{0, 0, 0, 1}}}}}})}))),
         damaged},
        {"runs in a version 2 report", archive(withElements({element(QStringLiteral("text"), {{QStringLiteral("text"), QCborArray{QCborMap{{QStringLiteral("string"), QStringLiteral("x")}}}}})})),
         damaged},
        {"text data that is not text", archive(withElements({textElement(QByteArray("ORVCHART and more bytes"))})), damaged},
        {"text data with a changed byte", archive(withElements({textElement(alteredTextData)})), damaged},
        {"text data cut short", archive(withElements({textElement(textData.chopped(3))})), damaged},
        {"text data of a newer version", archive(withElements({textElement(newerTextData)})), damaged},
        {"a picture title that is damaged",
         archive(withElements({element(QStringLiteral("image"), {{QStringLiteral("title"), QByteArray("ORVATEXT")}})})), damaged},
        {"a picture that is no PNG",
         archive(withElements({element(QStringLiteral("image"), {{QStringLiteral("image"), QByteArray("not a picture at all")}})})), damaged},
        {"a link that is not plain",
         archive(withElements({element(QStringLiteral("spacer"), {{QStringLiteral("links"), QCborArray{QCborMap{{QStringLiteral("id"), QCborArray{1}}}}}})})),
         damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new error for each case, so that the domain and code of the case before cannot make
        // this one pass.
        Platform::Error error;
        EXPECT_EQ(ReportController::reportControllerFromData(c.data, &error), nullptr);
        EXPECT_EQ(error.domain(), QStringLiteral("Orvanta_ReportController"));
        EXPECT_EQ(error.code(), c.code);
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }

    // The reason names the element whose text is damaged.
    Platform::Error error;
    // The first element is valid and the second damaged, so a message that always named the first
    // would fail. Elements are counted from 1 in the text.
    EXPECT_EQ(ReportController::reportControllerFromData(archive(withElements({spacerElement(), textElement(alteredTextData)})), &error), nullptr);
    // Only the start is compared; what follows the colon is left open, so its wording can change
    // without breaking the test.
    EXPECT_TRUE(error.localizedFailureReason().startsWith(QLatin1String("Element 2: text cannot be read:")))
        << error.localizedFailureReason().toStdString();
}

// What the reader would refuse is not written.
TEST(ReportArchiveTest, TooDeepAReportIsNotWritten)
{
    ReportController controller;
    // The outermost section is the first level and the loop adds 64 more, which makes 65, one
    // beyond the deepest nesting the reader accepts.
    Platform::Ref<ReportSectionElement> outer = ReportSectionElement::create();
    // A plain pointer that walks down the chain without owning anything. Each section is kept
    // alive by its parent, and the outermost by the reference above, so a section has to be added
    // before the pointer moves on to it.
    ReportContainerElement* inner = outer.get();
    for (int i = 1; i < 65; ++i) {
        auto section = ReportSectionElement::create();
        inner->addChild(section);
        inner = section.get();
    }
    controller.setReportElements({outer});
    // The writer signals the refusal by empty data. Otherwise a user could save a report that can
    // never be opened again.
    EXPECT_TRUE(controller.dataFromReportController().isEmpty());
}

// Every byte of a saved report changed in turn: the reader refuses or
// reads it, and what it reads lays out.
TEST(ReportArchiveTest, AlteredBytesNeverHarmTheReader)
{
    const QByteArray valid = sampleController()->dataFromReportController();
    // Starts after the magic, because a change there only leads to the early refusal that other
    // cases cover. The number of reads and layouts grows with the size of the sample report, so a
    // larger sample makes this test slower.
    for (qsizetype i = Magic.size(); i < valid.size(); ++i) {
        // The first mask flips the lowest bit, which turns a length or a number into its
        // neighbour; the second inverts all eight and mostly gives another kind of CBOR item.
        for (const char mask : {char(0x01), char(0xff)}) {
            // A fresh copy each time, so that exactly one byte differs from the valid report.
            QByteArray altered = valid;
            altered[i] = char(altered.at(i) ^ mask);
            // Null is a correct answer here and needs no check. Some changes, such as another
            // letter in a name, still leave a readable report, and that one must survive the
            // layout and give at least one page.
            if (const auto controller = ReportController::reportControllerFromData(altered)) {
                QList<ReportPageFormat> formats{pageOfLines(12)};
                controller->layoutWithPageFormats(formats);
                EXPECT_GE(controller->pageCount(), 1);
            }
        }
    }
}
