/*
 * Builds fixed attributed strings for tests that convert text and compare it with what comes back,
 * and tells GoogleTest how to print such a string when a comparison fails. The text sample is put
 * together run by run, with values picked so that a lossy conversion shows. The table sample ties
 * its paragraphs together through one shared table object. The functions are inline so that
 * several test sources can include the header.
 */
#pragma once

#include "Platform/UI/AttributedString.h"
#include "Platform/UI/Fonts.h"

#include <QUrl>

#include <ostream>

// Attributed text as reports carry it, for the round trips of the text view
// and of the stored form.
namespace RichTextSamples {

// One opaque red pixel off the centre of a translucent fill makes a flipped image or a lost alpha
// channel show up in a comparison.
inline QImage sampleImage()
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(QColor(10, 120, 200, 180));
    image.setPixelColor(1, 2, QColor(250, 0, 0));
    return image;
}

// Every kind of attribute, runs without attributes, a character outside the
// basic plane, an empty paragraph and paragraphs whose characters disagree
// on their style.
inline Platform::AttributedString richSample()
{
    using namespace Platform;
    const QString serif = QStringLiteral("Liberation Serif");
    const QFont body = Fonts::fontWithFamily(serif, 14, QFont::Normal, false);
    const QFont italic = Fonts::fontWithFamily(serif, 14, QFont::Normal, true);
    const QFont boldItalic = Fonts::fontWithFamily(Fonts::systemFontFamily(), 11, QFont::Bold, true);
    const QFont title = Fonts::boldSystemFontOfSize(20);
    ParagraphStyle centred;
    centred.alignment = TextAlignment::Center;
    centred.paragraphSpacing = 6;
    ParagraphStyle justified;
    justified.alignment = TextAlignment::Justified;
    justified.lineSpacing = 2;
    ParagraphStyle right;
    right.alignment = TextAlignment::Right;
    right.lineBreakMode = LineBreakMode::TruncatingTail;
    right.minimumLineHeight = 18;
    TextShadow shadow;
    shadow.offset = QSizeF(1, -2);
    shadow.blurRadius = 3;
    shadow.color = QColor(0, 0, 0, 100);
    TextAttachment attachment;
    attachment.image = sampleImage();
    attachment.bounds = QRectF(0, -2, 12, 8);
    attachment.fileName = QStringLiteral("seal.png");
    // The first byte, 0x89, is not valid UTF-8 on its own, so handling the contents as text would
    // alter them.
    attachment.fileContents = QByteArrayLiteral("\x89PNG-ish");

    MutableAttributedString text;
    // The newline belongs to the run, so the whole title paragraph agrees on its style.
    text.append(QStringLiteral("Family of John\n"),
                {{AttributeName::Font, title}, {AttributeName::ForegroundColor, QColor(20, 40, 200)},
                 {AttributeName::ParagraphStyle, QVariant::fromValue(centred)}});
    text.append(QStringLiteral("Born "), {{AttributeName::Font, body}, {AttributeName::ParagraphStyle, QVariant::fromValue(justified)}});
    // Half intensity falls between two 8-bit steps (127.5), so rounding colours to bytes would
    // change this one. An underline of 9 would likewise not survive as a plain on/off flag.
    text.append(QStringLiteral("1820"),
                {{AttributeName::Font, italic},
                 {AttributeName::ForegroundColor, QColor::fromRgbF(0.5f, 0.25f, 0.125f, 0.75f)},
                 {AttributeName::Underline, 9},
                 {AttributeName::ParagraphStyle, QVariant::fromValue(justified)}});
    // The tree character takes two UTF-16 units, so this run is 12 long, not 11. Its link is a
    // QUrl, while the next run's link is a string; both types have to come back as they were.
    text.append(QStringLiteral(" in Bath \U0001F333 "),
                {{AttributeName::Font, body},
                 {AttributeName::BackgroundColor, QColor(255, 240, 120)},
                 {AttributeName::Link, QUrl(QStringLiteral("https://example.org/bath?x=1"))},
                 {AttributeName::ParagraphStyle, QVariant::fromValue(justified)},
                 {QStringLiteral("REPORTCONTROLLER_OBJECT_ID_ATTRIBUTE"), QStringLiteral("p-12")}});
    // Has no paragraph style although the text before it in the same paragraph is justified. The
    // nested list mixes a number, a string and a map to test that value types are kept.
    text.append(QStringLiteral("struck"),
                {{AttributeName::Font, boldItalic},
                 {AttributeName::StrikethroughStyle, 1},
                 {AttributeName::Kern, 1.5},
                 {AttributeName::BaselineOffset, 3},
                 {AttributeName::Link, QStringLiteral("orvanta://person/7")},
                 {QStringLiteral("Tags"), QVariantList{1, QStringLiteral("two"), QVariantMap{{QStringLiteral("k"), true}}}}});
    // The first newline ends the paragraph begun by "Born"; the second is the empty paragraph.
    text.append(QStringLiteral("\n\n"), {{AttributeName::Font, body}});
    text.append(QStringLiteral("Signed"), {{AttributeName::Font, body}, {AttributeName::Shadow, QVariant::fromValue(shadow)},
                                           {AttributeName::ParagraphStyle, QVariant::fromValue(right)}});
    // Empty attributes in the middle of a right-aligned paragraph: a conversion must not let the
    // neighbouring run's font or style spread into this one.
    text.append(QStringLiteral(" "), {});
    text.appendAttributedString(AttributedString::attributedStringWithAttachment(attachment));
    text.append(QStringLiteral(" plain"), {});
    return text;
}

// Two cells of one two-column table, each a paragraph of its own.
inline Platform::AttributedString tableSample()
{
    using namespace Platform;
    // Created once, outside the loop, so that both blocks point to the same table. One made for
    // each pass would describe two separate tables.
    auto table = std::make_shared<TextTable>();
    table->numberOfColumns = 2;
    MutableAttributedString text;
    for (int column = 0; column < 2; ++column) {
        TextTableBlock block;
        block.table = table;
        block.startingColumn = column;
        // Widths of 40 and 41 tell the cells apart, since their text is the same.
        block.width = 40 + column;
        block.borderWidth = 1;
        block.backgroundColor = QColor(200, 220, 240);
        ParagraphStyle style;
        style.textBlocks = {block};
        text.append(QStringLiteral("cell\n"), {{AttributeName::ParagraphStyle, QVariant::fromValue(style)}});
    }
    return text;
}

} // namespace RichTextSamples

namespace Platform {

// Runs and their attribute names in failure messages.
inline void PrintTo(const AttributedString& text, std::ostream* os)
{
    *os << '"' << text.string().toStdString() << '"';
    // The second number is the run's length, not its end: "Born " in the rich sample prints as
    // [15, 5). Values are not printed, so runs that differ only in a value look alike here.
    for (const AttributedString::Run& run : text.runs())
        *os << "\n  [" << run.start << ", " << run.length << ") " << run.attributes.keys().join(QStringLiteral(", ")).toStdString();
}

} // namespace Platform
