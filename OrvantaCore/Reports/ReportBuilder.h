#pragma once

#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/ReportElements.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

class BaseObject;
class BaseReportGenerator;
namespace Platform {
class ManagedObject;
}

// How generators make report elements in their style and language
// (docs/reports.md): runs of text (plain, clickable names, endnote marks),
// sentences filled from templates, and the blocks a report is made of:
// title block, headings, paragraphs, lists, captioned pictures, boxed
// sections, fact tables and the endnotes of the cited sources.
//
// One builder makes one report: it numbers the citations it is shown, one
// number per distinct citation (the same source and page), in the order
// they first appear, and endnotes() lists them.
class ReportBuilder {
public:
    explicit ReportBuilder(const BaseReportGenerator& generator);
    ~ReportBuilder();
    ReportBuilder(const ReportBuilder&) = delete;
    ReportBuilder& operator=(const ReportBuilder&) = delete;

    const BaseReportGeneratorBaseStyle& style() const { return *style_; }
    // The style's run attributes of a role, asked of the style once per report.
    const QVariantMap& attributes(ReportTextRole role) const;
    // A report text in the report's language.
    QString text(const QString& key) const;
    // A date of the tree as the report shows it (in its language when dates
    // are reformatted); empty for an empty text.
    QString date(const QString& dateText) const;
    // The date as a phrase of a sentence ("on 12 March 1850", "in 1850",
    // "about 1850", "between 1850 and 1852"); empty for an empty text.
    QString datePhrase(const QString& dateText) const;
    // Whether a date of the tree names one exact day (no qualifier, no range).
    static bool isExactDay(const QString& dateText);

    // --- runs
    Platform::AttributedString plain(const QString& text, ReportTextRole role = ReportTextRole::Body) const;
    Platform::AttributedString bold(const QString& text, ReportTextRole role = ReportTextRole::Body) const;
    // Text that links to a record: its ID string under
    // ReportControllerObjectIDAttribute, in the style's link colour (titles
    // and headings keep theirs). Plain text without a record.
    Platform::AttributedString link(const QString& text, const Platform::ManagedObject* object,
                                    ReportTextRole role = ReportTextRole::Body) const;
    // The same for a record known by its ID string (a list of thousands read
    // in bulk need not make an object of each record it names).
    Platform::AttributedString linkToObjectID(const QString& text, const QString& objectIDString,
                                              ReportTextRole role = ReportTextRole::Body) const;
    // The record's citations as raised endnote numbers ("1,3"); empty when
    // citations are off or the record cites nothing. Private citations are
    // left out.
    Platform::AttributedString citationMarks(const BaseObject* record, ReportTextRole role = ReportTextRole::Body);
    // Appends the record's marks to text; marks that follow marks are set
    // apart by a comma ("4,5", never "45").
    void appendCitationMarks(Platform::MutableAttributedString& text, const BaseObject* record,
                             ReportTextRole role = ReportTextRole::Body);
    // A template ("%1 was born %2 %3.") with %1 to %9 replaced by the pieces,
    // the template's own words in the role. As a sentence: one space between
    // words, none before a full stop, comma or closing bracket (a piece left
    // empty), a capital first letter.
    Platform::AttributedString sentence(const QString& pattern, const QList<Platform::AttributedString>& pieces,
                                        ReportTextRole role = ReportTextRole::Body) const;
    // The same without making a sentence of it (spaces kept, no capital).
    Platform::AttributedString filled(const QString& pattern, const QList<Platform::AttributedString>& pieces,
                                      ReportTextRole role = ReportTextRole::Body) const;
    // Pieces joined by ", " and the language's last separator (" and ").
    Platform::AttributedString joined(const QList<Platform::AttributedString>& pieces,
                                      ReportTextRole role = ReportTextRole::Body) const;

    // --- blocks
    // The report's title and subtitle, between the generator's two title
    // images when it has them.
    ReportElementRef titleBlock(const Platform::AttributedString& title, const QString& subtitle) const;
    // Level 1 to 3; kept with what follows.
    ReportElementRef heading(const QString& text, int level = 1) const;
    ReportElementRef paragraph(const Platform::AttributedString& text) const;
    // One paragraph per item, each after a bullet.
    ReportElementRef list(const QList<Platform::AttributedString>& items) const;
    // The picture fitted into maxSize (never enlarged), the caption under it.
    ReportElementRef picture(const QImage& image, const QSizeF& maxSize, const Platform::AttributedString& caption) const;
    // A section with the style's section background and padding, its title
    // as a heading inside; the caller adds the content.
    Platform::Ref<ReportSectionElement> boxedSection(const QString& title) const;
    // The style's room between sections.
    ReportElementRef spacer() const;

    struct Column {
        QString title;
        double width = 0; // as ReportTableElement::columnWidths (0: a share of what is left)
    };
    struct Row {
        QList<Platform::AttributedString> cells;
        // Small print in a row of its own under the cells, across the table
        // (notes); none when empty.
        Platform::AttributedString note;
        // Extra paragraphs of a cell, under its first one (a place under a
        // date, children under a partner): cellLines[i] belong to cells[i].
        QList<QList<Platform::AttributedString>> cellLines;
    };
    // A table with a shaded header row of the column titles, repeated on
    // every page the table runs on, and thin rules between the rows.
    Platform::Ref<ReportTableElement> factTable(const QList<Column>& columns, const QList<Row>& rows) const;
    // Two columns without a header: labels (in the header font) and values.
    Platform::Ref<ReportTableElement> labelledTable(const QList<QPair<QString, Row>>& rows, double labelWidth = 0.28) const;

    // The endnotes of every citation numbered so far, under the heading
    // "Sources"; null when there are none (or citations are off).
    ReportElementRef endnotes() const;
    int citationCount() const { return int(endnoteTexts_.size()); }

    // The number of whole years as the report shows an age ("42"); empty for
    // an unknown (negative) age.
    static QString ageText(double years);

private:
    Platform::Ref<ReportTableCellElement> cell(const QList<Platform::AttributedString>& lines, ReportTextRole role,
                                               const QColor& background) const;
    void applyCellBorders(ReportTableCellElement* cell, bool header) const;

    const BaseReportGenerator& generator_;
    Platform::Ref<BaseReportGeneratorBaseStyle> style_;
    bool includeCitations_ = false;
    mutable QHash<int, QVariantMap> attributes_;
    // The attributes of a link to an object in a role, made once: a report
    // names the same persons and places many times, and each run keeps its
    // attributes (shared, when they are one map).
    mutable QHash<QString, QVariantMap> linkAttributes_;
    QHash<QString, int> citationNumbers_;
    QList<Platform::AttributedString> endnoteTexts_;
};
