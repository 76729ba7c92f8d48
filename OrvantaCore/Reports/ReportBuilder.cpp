/*
 * Builds the styled text and the page elements that report generators put together: strings, dates
 * and records become attributed text, and that text becomes headings, paragraphs, tables and
 * boxes. Wording comes from the generator's localised patterns, and fonts, colours and spacing
 * from one style. Template text is filled first, then tidied, then adjusted to the language.
 * Citation marks share state across the whole builder: asking for marks may add a source to the
 * endnote list. So the body must be built, in reading order, before the endnotes are asked for,
 * and with the same builder.
 */
#include "OrvantaCore/Reports/ReportBuilder.h"

#include "OrvantaCore/Charts/DateTextShape.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/Reports/BaseReportGenerator.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace ReportBuilderDetail {

// The room a title image takes beside the title, and the image's largest size.
constexpr double kTitleImageColumn = 84;
constexpr double kTitleImageSize = 72;
// Raised endnote numbers: their size against the text's, and how far they rise.
constexpr double kMarkScale = 0.65;
constexpr double kMarkRise = 0.38;

bool isClosing(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char(')');
}

// Tidies a filled template: one space between words, none at the ends,
// before a full stop, comma or closing bracket or after an opening one;
// a comma or a second full stop before a full stop goes (a piece left
// empty). With capitalise, the first letter becomes a capital.
void tidy(MutableAttributedString& text, bool capitalise)
{
    // The scan reads this unchanged copy and deletes nothing until it ends. For example, "Anna was
    // born , ." with two empty pieces loses the space before the comma, then the space and the
    // comma before the full stop, and ends as "Anna was born."
    const QString s = text.string();
    const qsizetype n = s.size();
    QList<bool> keep(n, true);
    // Works as a stack: its top is the last character still standing, so a closing mark can take
    // back spaces or a comma accepted earlier. It must stay in step with keep, which is why drop()
    // changes both.
    QList<qsizetype> kept; // indexes kept so far, in order
    // With nothing kept this gives a null character, which is no space and equals none of the
    // marks tested below, so the tests need no check of their own.
    auto last = [&]() -> QChar { return kept.isEmpty() ? QChar() : s.at(kept.last()); };
    auto drop = [&]() {
        keep[kept.last()] = false;
        kept.removeLast();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            if (kept.isEmpty() || last().isSpace() || last() == QLatin1Char('(')) {
                keep[i] = false;
                continue;
            }
        } else if (isClosing(c)) {
            while (!kept.isEmpty() && last().isSpace()) drop();
            // The comma goes before the next test, so that "a.,." is compared with the full stop
            // beneath it and ends as "a.".
            if (c == QLatin1Char('.') && last() == QLatin1Char(',')) drop();
            // A closing mark with nothing before it goes, and so does a repeated comma or full
            // stop: a piece ending in "Co." before the template's own stop gives one stop. Doubled
            // closing brackets stay, since they can be nested.
            if (kept.isEmpty() || ((c == QLatin1Char('.') || c == QLatin1Char(',')) && last() == c)) {
                keep[i] = false;
                continue;
            }
        }
        kept.append(i);
    }
    while (!kept.isEmpty() && last().isSpace()) drop();
    // Runs from the end, because keep holds indexes into the original text and a deletion shifts
    // everything after it.
    for (qsizetype i = n - 1; i >= 0; --i) {
        if (!keep[i]) text.deleteCharacters(i, 1);
    }
    // Looks at the first character alone, so text starting with a digit or a bracket is unchanged.
    // The capital takes the attributes of the letter it replaces, so a link at the start stays
    // whole.
    if (capitalise && !text.isEmpty()) {
        const QChar first = text.string().at(0);
        if (first.isLower())
            text.replaceCharacters(0, 1, AttributedString(QString(first.toUpper()), text.attributesAtIndex(0)));
    }
}

// The qualifier a date's first word stands for ("ABT", "bef.", "circa");
// empty for any other word.
QString qualifierKey(const QString& word)
{
    // Built on the first call and shared by later ones. The values are keys of localised patterns,
    // not words to show.
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> k;
        for (const char* w : {"abt", "about", "ca", "circa", "c", "est", "estimated", "cal", "calculated"})
            k.insert(QLatin1String(w), QStringLiteral("_Report_Date_About"));
        for (const char* w : {"bef", "before"}) k.insert(QLatin1String(w), QStringLiteral("_Report_Date_Before"));
        for (const char* w : {"aft", "after"}) k.insert(QLatin1String(w), QStringLiteral("_Report_Date_After"));
        return k;
    }();
    // Case and one final full stop are ignored, so "ABT." is looked up as "abt".
    QString folded = word.toLower();
    if (folded.endsWith(QLatin1Char('.'))) folded.chop(1);
    return keys.value(folded);
}

// What a language changes where words meet: in French "de" elided before
// a vowel ("fils d'Anna"), in Spanish "y" as "e" before the sound i ("Juan
// e Isabel"; not before "hie", "hia" where the i is a consonant).
void joinWords(MutableAttributedString& text, const QString& language)
{
    // The match includes the first letter of the next word, but the replacement covers just "de "
    // and leaves that letter, with its own attributes, in place.
    static const QRegularExpression elision(QStringLiteral(R"(\bde ([aeiouyhàâéèêîôûAEIOUYHÀÂÉÈÊÎÔÛ]))"));
    // The lookahead refuses an i followed by a, e or o: "y Isabel" matches, "y hielo" does not.
    static const QRegularExpression iSound(QStringLiteral(R"(\by ([hH]?[iIíÍ])(?![aeoáéóAEOÁÉÓ]))"));
    const QRegularExpression* pattern = language == QLatin1String("fr") ? &elision
        : language == QLatin1String("es")                                 ? &iSound
                                                                          : nullptr;
    // The identifier is compared whole, and text in other languages is left as it is.
    if (!pattern) return;
    // Positions are collected before the text changes. Replacing then goes from the last to the
    // first, because "de " (three characters) becomes "d'" (two) and would shift later positions.
    QList<qsizetype> starts;
    for (QRegularExpressionMatchIterator it = pattern->globalMatch(text.string()); it.hasNext();)
        starts.append(it.next().capturedStart());
    for (qsizetype i = starts.size() - 1; i >= 0; --i) {
        const qsizetype at = starts.at(i);
        const bool french = pattern == &elision;
        // "de " becomes "d'", "y " becomes "e ", in the attributes of the word.
        text.replaceCharacters(at, french ? 3 : 1,
                               AttributedString(french ? QStringLiteral("d'") : QStringLiteral("e"), text.attributesAtIndex(at)));
    }
}

} // namespace ReportBuilderDetail

ReportBuilder::ReportBuilder(const BaseReportGenerator& generator)
    : generator_(generator), style_(generator.style()), includeCitations_(generator.includeCitations())
{
    // The other methods use style_ without checking it, so a generator with no style gets the
    // default one here.
    if (!style_) style_ = BaseReportGeneratorBaseStyle::defaultStyle();
}

ReportBuilder::~ReportBuilder() = default;

// Fills the cache on the first request for a role, even though the method is const. The result
// refers to the cached map, so code that needs a variation, such as bold() or linkToObjectID(),
// changes a copy. A style change after that first request would not reach a cached role.
const QVariantMap& ReportBuilder::attributes(ReportTextRole role) const
{
    auto it = attributes_.find(int(role));
    if (it == attributes_.end()) it = attributes_.insert(int(role), style_->attributesForRole(role));
    return it.value();
}

QString ReportBuilder::text(const QString& key) const
{
    return generator_.localizedString(key);
}

QString ReportBuilder::date(const QString& dateText) const
{
    // Runs of white space become one space first. Blank text returns empty without asking the
    // generator.
    const QString trimmed = dateText.simplified();
    return trimmed.isEmpty() ? QString() : generator_.localizedDateString(trimmed);
}

// True just for text that parses down to the day and has no qualifier or range word: "abt 3 May
// 1850" fails on its first word, and a year alone fails on its granularity.
bool ReportBuilder::isExactDay(const QString& dateText)
{
    const QString t = dateText.simplified();
    const qsizetype space = t.indexOf(QLatin1Char(' '));
    if (t.isEmpty() || (space > 0 && !ReportBuilderDetail::qualifierKey(t.left(space)).isEmpty())) return false;
    // The word boundaries matter: without them the "to" inside "October" would count as a range.
    static const QRegularExpression rangeWord(QStringLiteral(R"(\b(?:bet|between|and|from|to)\b)"), QRegularExpression::CaseInsensitiveOption);
    if (rangeWord.match(t).hasMatch()) return false;
    QString pattern;
    // The parse has to come first, because it fills in the pattern whose granularity is then read.
    return DateParser::dateFromString(t, false, &pattern).isValid()
        && DateParser::granularityOfPattern(pattern) == DateParser::Granularity::Day;
}

// Turns a date as typed into a phrase that fits inside a sentence. Ranges are tried first, then a
// leading qualifier, then the precision of a single date. Text that is not recognised comes back
// in its own words, so a note typed in place of a date is not lost.
QString ReportBuilder::datePhrase(const QString& dateText) const
{
    using namespace ReportBuilderDetail;
    const DateTextShape shape = DateTextShape::of(dateText);
    const QString& t = shape.text;
    switch (shape.kind) {
    case DateTextShape::Kind::Empty:
        return QString();
    case DateTextShape::Kind::Between:
        // Both dates go into one arg() call, which fills the two places in a single pass, so a
        // percent sign in the first date is not taken for a place.
        return text(QStringLiteral("_Report_Date_Between")).arg(date(shape.first), date(shape.second));
    case DateTextShape::Kind::FromTo:
        return text(QStringLiteral("_Report_Date_FromTo")).arg(date(shape.first), date(shape.second));
    case DateTextShape::Kind::From:
    case DateTextShape::Kind::To:
        // Only before a date: "To be confirmed" is no range.
        if (!DateParser::dateFromString(shape.first).isValid()) return t;
        return text(shape.kind == DateTextShape::Kind::From ? QStringLiteral("_Report_Date_From") : QStringLiteral("_Report_Date_To"))
            .arg(date(shape.first));
    case DateTextShape::Kind::Single:
        break;
    }
    // In "abt 1850" the first word selects the pattern and "1850" fills it. What follows the
    // qualifier is not parsed here but goes to date() as it stands.
    if (const qsizetype space = t.indexOf(QLatin1Char(' ')); space > 0) {
        const QString key = qualifierKey(t.left(space));
        if (!key.isEmpty()) return text(key).arg(date(t.mid(space + 1)));
    }
    QString pattern;
    if (!DateParser::dateFromString(t, false, &pattern).isValid()) return t;
    // The precision selects the pattern: a day gets the "on" form and a month the "in" form. A
    // year leaves the switch and uses the last return.
    switch (DateParser::granularityOfPattern(pattern)) {
    case DateParser::Granularity::Day:
        return text(QStringLiteral("_Report_Date_OnDay")).arg(date(t));
    case DateParser::Granularity::Month:
        return text(QStringLiteral("_Report_Date_InMonth")).arg(date(t));
    case DateParser::Granularity::Year:
        break;
    }
    return text(QStringLiteral("_Report_Date_InYear")).arg(date(t));
}

// --- runs

AttributedString ReportBuilder::plain(const QString& text, ReportTextRole role) const
{
    return AttributedString(text, attributes(role));
}

AttributedString ReportBuilder::bold(const QString& text, ReportTextRole role) const
{
    // A copy, so that the bold font does not get into the cached attributes of the role.
    QVariantMap attributes = this->attributes(role);
    QFont font = style_->fontForRole(role);
    font.setBold(true);
    attributes.insert(Platform::AttributeName::Font, font);
    return AttributedString(text, attributes);
}

// A null object has no identifier, so the text comes out in the plain attributes of its role.
AttributedString ReportBuilder::link(const QString& text, const Platform::ManagedObject* object, ReportTextRole role) const
{
    return linkToObjectID(text, object ? object->objectIDString() : QString(), role);
}

AttributedString ReportBuilder::linkToObjectID(const QString& text, const QString& id, ReportTextRole role) const
{
    if (id.isEmpty()) return AttributedString(text, attributes(role));
    // The role is part of the key because the same record can be linked from a heading and from
    // body text with different attributes. The role number contains no space, so the first space
    // ends it and two pairs cannot share a key.
    const QString key = QString::number(int(role)) + QLatin1Char(' ') + id;
    auto found = linkAttributes_.constFind(key);
    if (found == linkAttributes_.constEnd()) {
        QVariantMap attributes = this->attributes(role);
        attributes.insert(ReportControllerObjectIDAttribute, id);
        // Titles and headings keep their own colour: a page of coloured
        // headings reads as a page of buttons.
        const bool display = role == ReportTextRole::Title || role == ReportTextRole::Subtitle
            || role == ReportTextRole::Heading1 || role == ReportTextRole::Heading2 || role == ReportTextRole::Heading3;
        const QColor color = style_->colorWithKey(LinkColorKey);
        // The object identifier is set either way; just the colour depends on the role and on the
        // style having a valid link colour.
        if (color.isValid() && !display) attributes.insert(Platform::AttributeName::ForegroundColor, color);
        found = linkAttributes_.insert(key, attributes);
    }
    return AttributedString(text, *found);
}

// Returns the raised numbers for a record's sources, such as "1,3", and writes an endnote for a
// source and page not met before. Numbers therefore follow the order of the calls, and a call
// counts even if its result is thrown away.
AttributedString ReportBuilder::citationMarks(const BaseObject* record, ReportTextRole role)
{
    if (!includeCitations_ || !record) return {};
    QList<int> numbers;
    for (const Platform::ManagedObjectRef& object : record->objectsForKey(QStringLiteral("sourceRelations"))) {
        auto* citation = dynamic_cast<SourceRelation*>(object.get());
        // Deleted and private citations, like private sources below, are passed over before a
        // number is given out, so they leave no gap in the numbering.
        if (!citation || citation->isDeleted() || citation->isPrivate()) continue;
        auto* source = dynamic_cast<Source*>(citation->source().get());
        if (!source || source->isPrivate()) continue;
        // One number per source and page, however many records cite it.
        const QString page = citation->page().simplified();
        // The separator keeps identifier and page apart: without it, identifier "p1" with page "2"
        // and identifier "p12" with no page would share a key.
        const QString key = source->objectIDString() + QChar(0x1f) + page;
        // A missing key gives 0, which means "not yet numbered" because numbers start at 1.
        int number = citationNumbers_.value(key);
        if (number == 0) {
            // Note n has to stand at index n - 1 of the list. The append at the end of this block
            // keeps that true, so nothing may leave the block between here and there.
            number = int(endnoteTexts_.size()) + 1;
            citationNumbers_.insert(key, number);
            QList<AttributedString> parts;
            if (!source->author().trimmed().isEmpty()) parts.append(plain(source->author().simplified(), ReportTextRole::Endnote));
            // The title falls back to the abbreviation and then to a localised "untitled" text, so
            // the link has something to show.
            QString title = source->title().simplified();
            if (title.isEmpty()) title = source->abbreviation().simplified();
            if (title.isEmpty()) title = text(QStringLiteral("_Report_UntitledSource"));
            parts.append(link(title, source, ReportTextRole::Endnote));
            for (const QString& more : {source->publication(), source->date()}) {
                if (!more.trimmed().isEmpty()) parts.append(plain(more.simplified(), ReportTextRole::Endnote));
            }
            if (!page.isEmpty()) parts.append(plain(page, ReportTextRole::Endnote));
            MutableAttributedString note(QString::number(number) + QStringLiteral(". "),
                                         attributes(ReportTextRole::Endnote));
            // Empty fields were left out above, so commas stand between real parts alone: "1.
            // Author, Title, 1890, p. 4."
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (i > 0) note.append(QStringLiteral(", "), attributes(ReportTextRole::Endnote));
                note.appendAttributedString(parts.at(i));
            }
            note.append(QStringLiteral("."), attributes(ReportTextRole::Endnote));
            // Removes the doubled full stop left when the last part already ends in one.
            ReportBuilderDetail::tidy(note, false);
            endnoteTexts_.append(note);
        }
        // Two citations of the same source and page on one record give a single mark.
        if (!numbers.contains(number)) numbers.append(number);
    }
    if (numbers.isEmpty()) return {};
    // A source cited earlier keeps its low number even if it comes later in this record, so 3 and
    // 1 are put in order as "1,3".
    std::sort(numbers.begin(), numbers.end());
    QStringList texts;
    for (int number : numbers) texts.append(QString::number(number));
    QVariantMap attributes = this->attributes(role);
    QFont font = style_->fontForRole(role);
    // Qt gives a pixel size of -1 for a font set in points, in which case the point size is used
    // as the measure.
    const int size = font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(font.pointSizeF()));
    // A text size of 12 gives 7.8, rounded to 8. A size of 6 would give 4, and is raised to the
    // minimum of 5.
    font.setPixelSize(std::max(5, int(std::lround(size * ReportBuilderDetail::kMarkScale))));
    attributes.insert(Platform::AttributeName::Font, font);
    // The rise is measured from the full text size, not the reduced one, and rounded to a tenth:
    // 12 gives 4.56, so 4.6.
    attributes.insert(Platform::AttributeName::BaselineOffset, std::round(size * ReportBuilderDetail::kMarkRise * 10) / 10);
    return AttributedString(texts.join(QLatin1Char(',')), attributes);
}

void ReportBuilder::appendCitationMarks(MutableAttributedString& text, const BaseObject* record, ReportTextRole role)
{
    const AttributedString marks = citationMarks(record, role);
    // Leaves before the first run is read, since empty marks have none to read.
    if (marks.isEmpty()) return;
    const QVariantMap& markAttributes = marks.runs().first().attributes;
    // Text that already ends in marks of the same look needs a comma, or "1" followed by "2" would
    // read as 12. Comparing the attributes tells a mark from an ordinary digit, such as the end of
    // a year.
    const bool afterMarks = !text.runs().isEmpty() && text.runs().last().length > 0
        && text.runs().last().attributes == markAttributes && text.string().back().isDigit();
    if (afterMarks) text.append(QStringLiteral(","), markAttributes);
    text.appendAttributedString(marks);
}

// Puts attributed pieces into the places %1 to %9 of a pattern, which QString::arg() could not do
// without losing their attributes. A piece is not scanned again, so a percent sign in a name stays
// as it is.
AttributedString ReportBuilder::filled(const QString& pattern, const QList<AttributedString>& pieces, ReportTextRole role) const
{
    const QVariantMap attributes = this->attributes(role);
    MutableAttributedString result;
    QString literal;
    // Literal characters are gathered and added together. They must be written out before a piece
    // is added, or the order would be wrong.
    auto flush = [&]() {
        if (literal.isEmpty()) return;
        result.append(literal, attributes);
        literal.clear();
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            const QChar next = pattern.at(i + 1);
            // One digit is read, so "%10" means the first piece followed by "0".
            if (next >= QLatin1Char('1') && next <= QLatin1Char('9')) {
                flush();
                const qsizetype index = next.digitValue() - 1;
                // A place with no matching piece adds nothing, and sentence() then tidies the gap.
                if (index < pieces.size()) result.appendAttributedString(pieces.at(index));
                ++i;
                continue;
            }
            // "%%" stands for one percent sign. A percent sign before other characters, or at the
            // very end, is kept as written.
            if (next == QLatin1Char('%')) {
                literal.append(c);
                ++i;
                continue;
            }
        }
        literal.append(c);
    }
    flush();
    return result;
}

AttributedString ReportBuilder::sentence(const QString& pattern, const QList<AttributedString>& pieces, ReportTextRole role) const
{
    MutableAttributedString result(filled(pattern, pieces, role));
    // Tidying has to come before joining, whose patterns expect exactly one space: an empty piece
    // between "de" and "Anna" leaves two, and the elision would be missed.
    ReportBuilderDetail::tidy(result, true);
    ReportBuilderDetail::joinWords(result, generator_.localizationIdentifier());
    return result;
}

// Puts the localised separator before the last piece and commas before the others: three pieces
// give "A, B", the separator, then "C", while two have the separator alone. Empty pieces are not
// skipped, so the caller should leave them out.
AttributedString ReportBuilder::joined(const QList<AttributedString>& pieces, ReportTextRole role) const
{
    MutableAttributedString result;
    const QVariantMap attributes = this->attributes(role);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            result.append(i == pieces.size() - 1 ? text(QStringLiteral("_Report_LastSeparator")) : QStringLiteral(", "),
                          attributes);
        result.appendAttributedString(pieces.at(i));
    }
    return result;
}

QString ReportBuilder::ageText(double years)
{
    // Negative, infinite and not-a-number ages give empty text. Others are rounded down to
    // completed years, so 41.9 gives "41".
    if (years < 0 || !std::isfinite(years)) return QString();
    return QString::number(qint64(std::floor(years)));
}

// --- blocks

ReportElementRef ReportBuilder::titleBlock(const AttributedString& title, const QString& subtitle) const
{
    using namespace ReportBuilderDetail;
    // The title and subtitle form a section of their own, because it is returned alone when there
    // are no images and becomes the middle cell when there are.
    Platform::Ref<ReportSectionElement> texts = ReportSectionElement::create();
    texts->addChild(ReportTextElement::create(title));
    if (!subtitle.isEmpty()) texts->addChild(ReportTextElement::create(plain(subtitle, ReportTextRole::Subtitle)));
    texts->setPadding(QMarginsF(0, 0, 0, style_->sectionSpacing()));

    const QImage first = generator_.titleFirstImage();
    const QImage second = generator_.titleSecondImage();
    if (first.isNull() && second.isNull()) return texts;

    // The images stand beside the title, each in a column of the same
    // width, so that the title stays in the middle of the page.
    auto imageCell = [&](const QImage& image) {
        Platform::Ref<ReportTableCellElement> cell = ReportTableCellElement::create();
        cell->setPadding(QMarginsF());
        // With one image missing its cell stays empty but still takes its column, which keeps the
        // title centred.
        if (!image.isNull()) {
            // Scales to fit the square both ways: 200 by 100 shrinks to 72 by 36, and 36 by 18
            // grows to the same size.
            const QSizeF size = QSizeF(image.size()).scaled(QSizeF(kTitleImageSize, kTitleImageSize), Qt::KeepAspectRatio);
            cell->addChild(ReportImageElement::create(image, QSizeF(std::round(size.width()), std::round(size.height()))));
        }
        return cell;
    };
    Platform::Ref<ReportTableRowElement> row = ReportTableRowElement::create();
    row->addCell(imageCell(first));
    Platform::Ref<ReportTableCellElement> middle = ReportTableCellElement::create();
    middle->setPadding(QMarginsF(8, 0, 8, 0));
    middle->addChild(texts);
    row->addCell(middle);
    row->addCell(imageCell(second));
    Platform::Ref<ReportTableElement> table = ReportTableElement::create();
    table->setColumnWidths({kTitleImageColumn, 0, kTitleImageColumn});
    table->addRow(row);
    return table;
}

ReportElementRef ReportBuilder::heading(const QString& text, int level) const
{
    // Levels outside 1 to 3 take the nearest role, and the outline level below is clamped the same
    // way: 0 counts as 1, and 5 as 3.
    const ReportTextRole role = level <= 1 ? ReportTextRole::Heading1
        : level == 2                       ? ReportTextRole::Heading2
                                           : ReportTextRole::Heading3;
    Platform::Ref<ReportTextElement> element = ReportTextElement::create(plain(text, role));
    element->setKeepWithNext(true);
    element->setOutlineLevel(std::clamp(level, 1, 3));
    return element;
}

ReportElementRef ReportBuilder::paragraph(const AttributedString& text) const
{
    return ReportTextElement::create(text);
}

ReportElementRef ReportBuilder::list(const QList<AttributedString>& items) const
{
    Platform::Ref<ReportSectionElement> section = ReportSectionElement::create();
    for (const AttributedString& item : items) {
        // The bullet has the body attributes, while the item appended after it keeps its own, so
        // links in a list still work.
        MutableAttributedString line(QStringLiteral("\u2022 "), attributes(ReportTextRole::Body));
        line.appendAttributedString(item);
        section->addChild(ReportTextElement::create(line));
    }
    return section;
}

ReportElementRef ReportBuilder::picture(const QImage& image, const QSizeF& maxSize, const AttributedString& caption) const
{
    QSizeF size(image.size());
    // Shrinks but does not enlarge, unlike the title images: 800 by 600 within 400 by 400 becomes
    // 400 by 300, and 200 by 100 stays as it is.
    if (size.width() > maxSize.width() || size.height() > maxSize.height())
        size = size.scaled(maxSize, Qt::KeepAspectRatio);
    Platform::Ref<ReportImageElement> element =
        ReportImageElement::create(image, QSizeF(std::round(size.width()), std::round(size.height())));
    element->setTitle(caption);
    return element;
}

// Returns the section itself, not a general element, so that the caller can add its content after
// the optional heading.
Platform::Ref<ReportSectionElement> ReportBuilder::boxedSection(const QString& title) const
{
    Platform::Ref<ReportSectionElement> section = ReportSectionElement::create();
    section->setBackgroundColor(style_->colorWithKey(SectionBackgroundColorKey));
    const double padding = 2 * style_->cellPadding();
    section->setPadding(QMarginsF(padding, padding, padding, padding));
    if (!title.isEmpty()) section->addChild(heading(title, 2));
    return section;
}

ReportElementRef ReportBuilder::spacer() const
{
    return ReportSpacerElement::create(style_->sectionSpacing());
}

Platform::Ref<ReportTableCellElement> ReportBuilder::cell(const QList<AttributedString>& lines, ReportTextRole role,
                                                          const QColor& background) const
{
    Platform::Ref<ReportTableCellElement> cell = ReportTableCellElement::create();
    const double padding = style_->cellPadding();
    cell->setPadding(QMarginsF(padding, padding * 0.75, padding, padding * 0.75));
    if (background.isValid()) cell->setBackgroundColor(background);
    for (const AttributedString& line : lines) {
        // Empty lines are dropped, so callers can pass missing values without leaving gaps in the
        // cell.
        if (line.isEmpty()) continue;
        cell->addChild(ReportTextElement::create(line));
    }
    // An empty cell still holds an empty line, so the row keeps its height.
    if (cell->childElements().isEmpty()) cell->addChild(ReportTextElement::create(plain(QString(), role)));
    return cell;
}

// Draws a rule along the bottom edge alone, twice as thick under a header. A style with no valid
// rule colour gets a mid grey.
void ReportBuilder::applyCellBorders(ReportTableCellElement* cell, bool header) const
{
    const QColor rule = style_->colorWithKey(RuleColorKey).isValid() ? style_->colorWithKey(RuleColorKey) : QColor(160, 160, 160);
    const double width = style_->tableBorderWidth();
    cell->setBorderWidths({0, 0, header ? width * 2 : width, 0});
    cell->setBottomBorderColor(rule);
}

Platform::Ref<ReportTableElement> ReportBuilder::factTable(const QList<Column>& columns, const QList<Row>& rows) const
{
    Platform::Ref<ReportTableElement> table = ReportTableElement::create();
    QList<double> widths;
    for (const Column& column : columns) widths.append(column.width);
    table->setColumnWidths(widths);
    // Must match the number of header rows added below, which is one.
    table->setHeaderRowCount(1);

    const QColor shade = style_->colorWithKey(TableHeaderBackgroundColorKey);
    Platform::Ref<ReportTableRowElement> header = ReportTableRowElement::create();
    for (const Column& column : columns) {
        Platform::Ref<ReportTableCellElement> c = cell({plain(column.title, ReportTextRole::TableHeader)}, ReportTextRole::TableHeader, shade);
        applyCellBorders(c.get(), true);
        header->addCell(c);
    }
    table->addRow(header);

    for (const Row& row : rows) {
        Platform::Ref<ReportTableRowElement> r = ReportTableRowElement::create();
        // Goes by the columns, not by the row's cells: a short row is filled up with empty cells,
        // and cells beyond the last column are ignored.
        for (qsizetype i = 0; i < columns.size(); ++i) {
            QList<AttributedString> lines{row.cells.value(i)};
            lines += row.cellLines.value(i);
            Platform::Ref<ReportTableCellElement> c = cell(lines, ReportTextRole::TableBody, QColor());
            // A row with a note becomes two table rows. The rule is left out here and drawn under
            // the note instead, so the two read as one entry.
            if (row.note.isEmpty()) applyCellBorders(c.get(), false);
            r->addCell(c);
        }
        table->addRow(r);
        if (!row.note.isEmpty()) {
            Platform::Ref<ReportTableRowElement> noteRow = ReportTableRowElement::create();
            Platform::Ref<ReportTableCellElement> c = cell({row.note}, ReportTextRole::Small, QColor());
            // The note row has a single cell, which must span all the columns: four columns give a
            // span of 4.
            c->setColumnSpan(int(columns.size()));
            applyCellBorders(c.get(), false);
            noteRow->addCell(c);
            table->addRow(noteRow);
        }
    }
    return table;
}

Platform::Ref<ReportTableElement> ReportBuilder::labelledTable(const QList<QPair<QString, Row>>& rows, double labelWidth) const
{
    Platform::Ref<ReportTableElement> table = ReportTableElement::create();
    table->setColumnWidths({labelWidth, 0});
    for (const auto& [label, row] : rows) {
        Platform::Ref<ReportTableRowElement> r = ReportTableRowElement::create();
        Platform::Ref<ReportTableCellElement> labelCell = cell({plain(label, ReportTextRole::TableHeader)}, ReportTextRole::TableHeader, QColor());
        applyCellBorders(labelCell.get(), false);
        r->addCell(labelCell);
        // Just the first cell of the row is used, since the label takes the other column. The note
        // becomes a further line in the same cell, so no second table row is needed.
        QList<AttributedString> lines{row.cells.value(0)};
        lines += row.cellLines.value(0);
        if (!row.note.isEmpty()) lines.append(row.note);
        Platform::Ref<ReportTableCellElement> valueCell = cell(lines, ReportTextRole::TableBody, QColor());
        applyCellBorders(valueCell.get(), false);
        r->addCell(valueCell);
        table->addRow(r);
    }
    return table;
}

ReportElementRef ReportBuilder::endnotes() const
{
    // With nothing cited the result is a null reference, so the caller has to check it before
    // adding it to the report.
    if (endnoteTexts_.isEmpty()) return {};
    Platform::Ref<ReportSectionElement> section = ReportSectionElement::create();
    section->addChild(heading(text(QStringLiteral("_Report_Sources")), 1));
    // The notes carry their numbers in their text and stand in numbering order, so they must not
    // be sorted here.
    for (const AttributedString& note : endnoteTexts_) section->addChild(ReportTextElement::create(note));
    return section;
}
