/*
 * Counts how many persons bear each last name or first name and lays the most frequent names out
 * as rows of label, bar and figure. nameDistribution gets raw values with their counts, from the
 * store or from fetched persons, then merges them into cleaned names and sorts them.
 * buildDiagramInObjectsContainer turns that result into text and bar objects, gathering the names
 * beyond the chosen number in a last row. y grows upwards, so the caption sits above zero and the
 * rows go down into negative values.
 */
#include "OrvantaCore/Charts/NameDistributionDiagramGenerator.h"

#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "OrvantaCore/Charts/NameDistributionBarObject.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/DistinctValues.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLocale>

#include <algorithm>

namespace NameDistributionDiagramGeneratorDetail {

const QString kNumberOfNames = QStringLiteral("numberOfNames");
const QString kNameType = QStringLiteral("nameType");
const QString kPerson = QStringLiteral("Person");

// Rows: their pitch, the bar's thickness, the room of the longest bar, the
// widest name column and the count column.
constexpr qreal kRowPitch = 24;
constexpr qreal kBarHeight = 15;
constexpr qreal kLongestBar = 440;
constexpr qreal kMaximumNameColumn = 240;
constexpr qreal kCountColumn = 130;
constexpr qreal kGap = 8;

// The name as counted: trimmed, and for first names the first given name.
QString countedName(const QString& value, bool firstName)
{
    // "Anna Maria" counts as "Anna" among first names, while the last name "von Berg" stays whole.
    // Trimming first means the text cannot begin with a space, so the cut does not yield an empty
    // name.
    const QString trimmed = value.trimmed();
    if (!firstName) return trimmed;
    for (qsizetype i = 0; i < trimmed.size(); ++i)
        if (trimmed[i].isSpace()) return trimmed.left(i);
    return trimmed;
}

// Tells whether the context holds changes to persons that a count in the store would miss. One
// inserted, updated or deleted person is enough, whichever attribute changed.
bool hasUnsavedPersons(const Platform::ManagedObjectContext& context)
{
    for (const QList<Platform::ManagedObjectRef>& objects : {context.insertedObjects(), context.updatedObjects(), context.deletedObjects()})
        for (const Platform::ManagedObjectRef& object : objects)
            if (object && object->entity() && object->entity()->name() == kPerson) return true;
    return false;
}

Platform::Ref<DiagramTextObject> addText(DiagramObjectsContainer* container, const QString& text, const QVariantMap& style,
                                         const QFont& font, int alignment, const QRectF& row)
{
    QVariantMap textStyle = style;
    textStyle.insert(QStringLiteral("font"), DiagramStyles::fontString(font));
    // The height of 10 is provisional. Font and alignment are set before sizeToFitHeight, because
    // the font decides the height; the frame is then centred, so a text 16 high in a row from 0 to
    // 24 starts at y 4.
    Platform::Ref<DiagramTextObject> object = DiagramTextObject::textObject(text, QRectF(row.x(), 0, row.width(), 10));
    object->setStyle(textStyle);
    object->setAlignment(alignment);
    object->sizeToFitHeight();
    // Centred on the row.
    const qreal height = object->frame().height();
    object->setFrame(QRectF(row.x(), row.center().y() - height / 2, row.width(), height));
    object->setZPosition(1);
    container->addDiagramObject(object.get());
    return object;
}

} // namespace NameDistributionDiagramGeneratorDetail

NameDistributionDiagramGenerator::NameDistributionDiagramGenerator()
{
    using namespace NameDistributionDiagramGeneratorDetail;
    optionValues().insert(kNumberOfNames, 30);
    optionValues().insert(kNameType, 0);
    // Adds the bar's style to the configurations already there, so the other kinds keep theirs.
    QVariantMap configurations = diagramObjectConfigurationDictionaries();
    configurations.insert(NameDistributionBarObject::kind(), NameDistributionBarObject::defaultStyle());
    setDiagramObjectConfigurationDictionaries(configurations);
}

void NameDistributionDiagramGenerator::registerClass()
{
    BaseDiagramGenerator::registerGeneratorClass<NameDistributionDiagramGenerator>(QStringLiteral("NameDistributionDiagramGenerator"));
    // Gives the archive a way to make an empty bar for this kind, which readArchiveProperties can
    // then fill.
    DiagramArchive::registerObjectKind(NameDistributionBarObject::kind(),
                                       [] { return Platform::Ref<BaseDiagramObject>(NameDistributionBarObject::barObject()); });
}

QStringList NameDistributionDiagramGenerator::optionKeys() const
{
    using namespace NameDistributionDiagramGeneratorDetail;
    return BaseDiagramGenerator::optionKeys() + QStringList{kNumberOfNames, kNameType};
}

QVariant NameDistributionDiagramGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace NameDistributionDiagramGeneratorDetail;
    if (key == kNumberOfNames) return DiagramGeneratorSupport::integerOption(value, 1, 200);
    // The value also indexes kindKeys and captionKeys in the build, which have three entries each;
    // a further name type needs an entry in both.
    if (key == kNameType) return DiagramGeneratorSupport::integerOption(value, 0, 2);
    return BaseDiagramGenerator::validatedOptionValue(key, value);
}

QString NameDistributionDiagramGenerator::diagramName() const
{
    return localizedString(QStringLiteral("Name Distribution"));
}

// Returns an empty result without an error when there is no context; error is written when the
// fetch fails and is otherwise left alone.
NameDistributionDiagramGenerator::Distribution NameDistributionDiagramGenerator::nameDistribution(Platform::Error* error) const
{
    using namespace NameDistributionDiagramGeneratorDetail;
    Distribution result;
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return result;
    const int nameType = optionValues().value(kNameType).toInt();
    const bool firstNames = nameType != 0;
    const QString attribute = firstNames ? QStringLiteral("firstName") : QStringLiteral("lastName");
    // Type 0 counts last names of all persons, 1 first names of men, 2 first names of women.
    // gender matches isFemale as a number, with -1 for no filter.
    const int gender = nameType == 1 ? 0 : nameType == 2 ? 1 : -1;

    QList<QPair<QString, qint64>> rows;
    Platform::ValueCountQuery query{kPerson, attribute, {}, false};
    if (gender >= 0) {
        query.filterKey = QStringLiteral("isFemale");
        query.filterValue = gender == 1;
    }
    // Counting in the store avoids loading the persons, but it fits only while no person has
    // unsaved changes. The same fallback serves when the store query fails; rows is cleared so
    // that nothing left by that attempt is counted twice.
    if (hasUnsavedPersons(*context) || !Platform::countValuesInStore(*context, query, &rows)) {
        rows.clear();
        Platform::Error fetchError;
        const QList<Platform::ManagedObjectRef> persons =
            context->executeFetchRequest(Platform::FetchRequest(kPerson), &fetchError);
        if (!fetchError.isNull()) {
            if (error) *error = fetchError;
            return result;
        }
        QHash<QString, qint64> values;
        for (const Platform::ManagedObjectRef& object : persons) {
            const auto* person = dynamic_cast<const Person*>(object.get());
            if (!person || (gender >= 0 && int(person->isFemale()) != gender)) continue;
            // Grouped by the raw value, as the store query does, so both ways share the cleaning
            // below.
            ++values[person->stringValue(attribute)];
        }
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) rows.append({it.key(), it.value()});
    }

    // Different raw values can give the same name: "Miller" with 5 and " Miller " with 2 become
    // one entry of 7. Upper and lower case stay apart, so "miller" is a name of its own. Blank
    // values go to personsWithoutName and stay out of the shares.
    QHash<QString, qint64> counts;
    for (const auto& [value, count] : std::as_const(rows)) {
        const QString name = countedName(value, firstNames);
        if (name.isEmpty()) result.personsWithoutName += count;
        else {
            counts[name] += count;
            result.personsWithName += count;
        }
    }
    result.names.reserve(counts.size());
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) result.names.append({it.key(), it.value()});
    // Largest count first, then alphabetical without regard to case, then by exact text. The last
    // step leaves no ties, which matters because a QHash has no fixed order and the chart could
    // otherwise change from one build to the next.
    std::sort(result.names.begin(), result.names.end(), [](const NameCount& a, const NameCount& b) {
        if (a.count != b.count) return a.count > b.count;
        const int folded = a.name.compare(b.name, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.name < b.name;
    });
    return result;
}

Platform::Error NameDistributionDiagramGenerator::buildDiagramInObjectsContainer(DiagramObjectsContainer* container)
{
    using namespace NameDistributionDiagramGeneratorDetail;
    setRootObject(nullptr);
    // Checked before counting, as nameDistribution would return an empty result that looks like a
    // tree without names.
    if (!managedObjectContext())
        return DiagramGeneratorSupport::noTreeError(*this);
    if (!container) return {};
    Platform::Error error;
    const Distribution distribution = nameDistribution(&error);
    if (!error.isNull()) return error;

    const int nameType = optionValues().value(kNameType).toInt();
    // With 30 asked for and 12 names found, 12 are shown.
    const int shown = std::min<int>(optionValues().value(kNumberOfNames).toInt(), int(distribution.names.size()));
    const QLocale locale(localizationIdentifier());
    const QVariantMap textStyle = styleForKind(QStringLiteral("diagramTextObject"));
    const QVariantMap barStyle = DiagramStyles::mergedStyle(NameDistributionBarObject::defaultStyle(),
                                                            diagramObjectConfigurationDictionaries().value(NameDistributionBarObject::kind()).toMap());
    const QFont nameFont = DiagramGeneratorSupport::labelFont(textStyle, 13, false);
    const QFont countFont = DiagramGeneratorSupport::labelFont(textStyle, 12, false);
    const QFont captionFont = DiagramGeneratorSupport::labelFont(textStyle, 14, false);

    static const char* const kindKeys[] = {"last names", "first names of men", "first names of women"};
    const QString kindText = localizedString(QLatin1String(kindKeys[nameType]));
    // Returning here also protects the code below, which takes the first name's count and divides
    // by personsWithName.
    if (distribution.personsWithName == 0) {
        // An empty chart says why it is empty.
        Platform::Ref<DiagramTextObject> message = addText(
            container, localizedString(QStringLiteral("The tree holds no %1 to count.")).arg(kindText), textStyle, captionFont, 1,
            QRectF(0, -kRowPitch, kLongestBar + kMaximumNameColumn, kRowPitch));
        setRootObject(message.get());
        return {};
    }

    // The name column is as wide as the longest name shown needs.
    const QFontMetricsF nameMetrics(nameFont);
    const int otherNames = int(distribution.names.size()) - shown;
    const QString otherLabel = localizedString(QStringLiteral("All other names")) + QStringLiteral(" (")
        + locale.toString(otherNames) + QLatin1Char(')');
    qreal nameColumn = nameMetrics.horizontalAdvance(otherLabel);
    for (int i = 0; i < shown; ++i) nameColumn = std::max(nameColumn, nameMetrics.horizontalAdvance(distribution.names[i].name));
    // Rounded up with 12 to spare, but at most 240. A longest label of 101.3 gives a column of
    // 114, and fitted allows 104, so it stays whole; texts wider than 230 are cut.
    nameColumn = std::min(std::ceil(nameColumn) + 12, kMaximumNameColumn);
    // A name longer than the column is cut, so every row keeps one line.
    const auto fitted = [&](const QString& name) { return nameMetrics.elidedText(name, Qt::ElideRight, nameColumn - 10); };

    // What is left after taking off the names shown: with 100 persons and shown counts of 40 and
    // 25, the other names share 35.
    qint64 rest = distribution.personsWithName;
    QList<NameCount> rowsToDraw = distribution.names.mid(0, shown);
    for (const NameCount& row : std::as_const(rowsToDraw)) rest -= row.count;
    qint64 largest = rowsToDraw.first().count;
    // The remaining names together often outnumber the top name, so they take part in the scale;
    // otherwise their bar would run past the longest length. With a top name of 50 and a rest of
    // 200, the top bar is 440 * 50 / 200 = 110 long.
    if (rest > 0) largest = std::max(largest, rest);

    // Rows from the top (y up, so downwards is negative), the caption above.
    const qreal barLeft = nameColumn + kGap;
    // A name column of 114 puts the bars at 122 and makes the chart 122 + 440 + 8 + 130 = 700
    // wide.
    const qreal width = barLeft + kLongestBar + kGap + kCountColumn;
    static const char* const captionKeys[] = {"%1 persons with a last name: %2 different names",
                                               "%1 men with a first name: %2 different names",
                                               "%1 women with a first name: %2 different names"};
    QString caption = localizedString(QLatin1String(captionKeys[nameType]))
                          .arg(locale.toString(distribution.personsWithName), locale.toString(distribution.names.size()));
    if (distribution.personsWithoutName > 0)
        caption += QStringLiteral("; ") + localizedString(QStringLiteral("%1 without one")).arg(locale.toString(distribution.personsWithoutName));
    Platform::Ref<DiagramTextObject> captionObject = addText(container, caption, textStyle, captionFont, 1, QRectF(0, 6, width, kRowPitch));

    // Adds label, bar and figure for one row. Rows count from 1, so the first band spans y -48 to
    // -24, leaving a free strip of 24 below zero under the caption.
    const auto addRow = [&](int row, const QString& name, qint64 count, bool other) {
        const qreal top = -row * kRowPitch;
        const QRectF band(0, top - kRowPitch, width, kRowPitch);
        addText(container, fitted(name), textStyle, nameFont, 2, QRectF(0, band.y(), nameColumn, kRowPitch));
        // In proportion to the largest count, but at least 1, so that a rare name still shows: 1
        // against 10000 would give 0.044.
        const qreal length = std::max<qreal>(1, kLongestBar * qreal(count) / qreal(largest));
        Platform::Ref<NameDistributionBarObject> bar = NameDistributionBarObject::barObject();
        bar->setStyle(barStyle);
        // The bar keeps the full name even where the label beside it is cut.
        bar->setName(name);
        bar->setCount(count);
        bar->setIsOther(other);
        bar->setFrame(QRectF(barLeft, band.center().y() - kBarHeight / 2, length, kBarHeight));
        bar->setZPosition(1);
        container->addDiagramObject(bar.get());
        // Taken of the persons with a name, so the rows, the remaining names included, add up to
        // 100 apart from rounding. Shares below 10 get one decimal: 3 of 40 reads 7.5, 12 of 40
        // reads 30.
        const qreal share = 100.0 * qreal(count) / qreal(distribution.personsWithName);
        const QString countText = QStringLiteral("%1  (%2 %)").arg(locale.toString(count), locale.toString(share, 'f', share < 10 ? 1 : 0));
        // The figure starts 2 after the end of its bar, and its box narrows as the bar grows, so
        // the right edge is the same in all rows. A bar of 110 leaves 130 + 440 - 110 = 460.
        addText(container, countText, textStyle, countFont, 0, QRectF(barLeft + length + 2, band.y(), kCountColumn + kLongestBar - length, kRowPitch));
    };
    for (int i = 0; i < rowsToDraw.size(); ++i) addRow(i + 1, rowsToDraw[i].name, rowsToDraw[i].count, false);
    // Left out when the names shown already cover all persons with a name.
    if (rest > 0)
        addRow(int(rowsToDraw.size()) + 1, otherLabel, rest, true);
    // A chart of names has no central person, so the caption serves as the root.
    setRootObject(captionObject.get());
    return {};
}
