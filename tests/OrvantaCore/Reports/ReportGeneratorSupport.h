#pragma once

#include <QFile>

// What the report generators' tests share: a tree from GEDCOM text, the
// generators registered, and an element tree written out as lines of text
// (what a reader of the report would see, without the layout).

#include "../Charts/ChartTestSupport.h"
#include "../TreeFixture.h"

#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/BaseReportGenerator.h"
#include "OrvantaCore/Reports/OrvantaCoreReportsRegistration.h"
#include "OrvantaCore/Reports/ReportElements.h"

#include <QStringList>

namespace ReportGeneratorSupport {

// The tree.ged of a golden case folder (empty when it cannot be read), for
// tests that check more of a case's report than its text.
inline QByteArray caseTree(const char* caseName)
{
    QFile file(QStringLiteral(ORVANTA_RESOURCES_DIR "/../tests/OrvantaCore/Reports/cases/") + QLatin1String(caseName)
               + QStringLiteral("/tree.ged"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each element on a line of its own, indented by depth: "text: ...",
// "section", "table", "row: cell | cell", "image WxH: caption", "rule",
// "spacer", "page break". A cell's paragraphs are joined by " / ".
inline QString cellText(const ReportBaseElement* cell)
{
    QStringList parts;
    for (const ReportElementRef& child : cell->childElements()) {
        if (auto* text = dynamic_cast<ReportTextElement*>(child.get())) {
            if (!text->text().isEmpty()) parts.append(text->text().string());
        } else if (auto* image = dynamic_cast<ReportImageElement*>(child.get())) {
            parts.append(QStringLiteral("[image %1x%2]").arg(image->elementSize().width()).arg(image->elementSize().height()));
        } else {
            const QString inner = cellText(child.get());
            if (!inner.isEmpty()) parts.append(inner);
        }
    }
    return parts.join(QStringLiteral(" / "));
}

inline void describe(const ReportBaseElement* element, int depth, QStringList& lines)
{
    const QString indent(depth * 2, QLatin1Char(' '));
    switch (element->kind()) {
    case ReportElementKind::Text:
        lines.append(indent + QStringLiteral("text: ") + static_cast<const ReportTextElement*>(element)->text().string());
        return;
    case ReportElementKind::Image: {
        const auto* image = static_cast<const ReportImageElement*>(element);
        lines.append(indent + QStringLiteral("image %1x%2: %3")
                                  .arg(image->elementSize().width())
                                  .arg(image->elementSize().height())
                                  .arg(image->title().string()));
        return;
    }
    case ReportElementKind::Table: {
        lines.append(indent + QStringLiteral("table"));
        const auto* table = static_cast<const ReportTableElement*>(element);
        for (int r = 0; r < table->rowsCount(); ++r) {
            QStringList cells;
            for (const auto& cell : table->rowAtIndex(r)->cells()) cells.append(cellText(cell.get()));
            lines.append(indent + QStringLiteral("  row: ") + cells.join(QStringLiteral(" | ")));
        }
        return;
    }
    case ReportElementKind::Section:
        lines.append(indent + QStringLiteral("section"));
        break;
    case ReportElementKind::Rule:
        lines.append(indent + QStringLiteral("rule"));
        return;
    case ReportElementKind::Spacer:
        lines.append(indent + QStringLiteral("spacer"));
        return;
    case ReportElementKind::PageBreak:
        lines.append(indent + QStringLiteral("page break"));
        return;
    default:
        break;
    }
    for (const ReportElementRef& child : element->childElements()) describe(child.get(), depth + 1, lines);
}

inline QStringList describe(const ReportElementList& elements)
{
    QStringList lines;
    for (const ReportElementRef& element : elements) describe(element.get(), 0, lines);
    return lines;
}

// Every text run of the tree whose characters are exactly text, with its attributes.
inline void runsWithText(const ReportBaseElement* element, const QString& text, QList<QVariantMap>& found)
{
    auto scan = [&](const Platform::AttributedString& string) {
        for (const Platform::AttributedString::Run& run : string.runs()) {
            if (string.string().mid(run.start, run.length) == text) found.append(run.attributes);
        }
    };
    if (auto* t = dynamic_cast<const ReportTextElement*>(element)) scan(t->text());
    if (auto* i = dynamic_cast<const ReportImageElement*>(element)) scan(i->title());
    for (const ReportElementRef& child : element->childElements()) runsWithText(child.get(), text, found);
}

inline QList<QVariantMap> runsWithText(const ReportElementList& elements, const QString& text)
{
    QList<QVariantMap> found;
    for (const ReportElementRef& element : elements) runsWithText(element.get(), text, found);
    return found;
}

// The lines that contain text (trimmed).
inline QStringList linesContaining(const QStringList& lines, const QString& text)
{
    QStringList found;
    for (const QString& line : lines) {
        if (line.contains(text)) found.append(line.trimmed());
    }
    return found;
}

// The persons of a tree by xref, and a family by its partners' xrefs.
inline Platform::Ref<Family> findFamily(Platform::ManagedObjectContext& context, const QString& partnerXref)
{
    const Platform::Ref<Person> partner = ChartTestSupport::findPerson(context, partnerXref);
    if (!partner) return {};
    const QList<FamilyRef> families = PersonRelatives::familiesWithPersonAsParent(partner.get());
    return families.isEmpty() ? Platform::Ref<Family>() : families.first();
}

// A tree file with the report generators registered.
class ReportFixture : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerOrvantaCoreReportsClasses();
    }

    void importTree(const QByteArray& gedcom)
    {
        const QString error = ChartTestSupport::importGedcom(*context, gedcom);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    Platform::Ref<Person> person(const char* xref) { return ChartTestSupport::findPerson(*context, QLatin1String(xref)); }

    // The report of a generator as lines (an error fails the test).
    QStringList report(BaseReportGenerator& generator)
    {
        Platform::Error error;
        elements = generator.generateReportElementsWithError(&error);
        EXPECT_TRUE(error.isNull()) << error.description().toStdString();
        return describe(elements);
    }

    ReportElementList elements;
};

} // namespace ReportGeneratorSupport
