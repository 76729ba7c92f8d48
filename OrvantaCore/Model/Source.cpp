/*
 * Gives sources, the citations that tie them to records, source repositories and to-dos their
 * behaviour, and publishes derived values as computed keys. A citation is made by
 * Source::addObjectToSource, which checks both ends before inserting anything; pasting takes the
 * same path once the pasteboard content has been checked and a source found, reused or created.
 * Quality, information and evidence are small integer codes that one helper range-checks, whether
 * they come from settings, a pasteboard or a record, and the key lists turn them into text.
 * Pasting also shares a session-wide table of the source copies it made. registerSourceClasses
 * ties the getters to their keys, with the keys each one depends on.
 */
#include "OrvantaCore/Model/Source.h"

#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QHash>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace SourceFile {

const QString sourcesTable = QStringLiteral("CoreSources");
const QString toDosTable = QStringLiteral("CoreToDos");
const QString bundle = QStringLiteral("OrvantaCore");

const QString kSource = QStringLiteral("source");
const QString kSourceContainer = QStringLiteral("sourceContainer");
const QString kSourceRelations = QStringLiteral("sourceRelations");
const QString kMediaRelations = QStringLiteral("mediaRelations");
const QString kPage = QStringLiteral("page");
const QString kQuality = QStringLiteral("quality");
const QString kInformation = QStringLiteral("information");
const QString kEvidence = QStringLiteral("evidence");
const QString kNotes = QStringLiteral("notes");
const QString kObjects = QStringLiteral("objects");

// Pasteboard property-list keys.
const QString pbSourceID = QStringLiteral("sourceID");
// Written by copySourceRelationToPasteboard and read by readPasteboard. Changing one of these
// strings makes citations copied under the old key lose that field or, for the source ID, become
// unreadable.
const QString pbSourceTitle = QStringLiteral("sourceTitle");
const QString pbPage = QStringLiteral("page");
const QString pbQuality = QStringLiteral("quality");
const QString pbInformation = QStringLiteral("information");
const QString pbEvidence = QStringLiteral("evidence");
const QString pbNotes = QStringLiteral("notes");

// Looks a key up in one of the two string tables of this bundle; the callers choose between the
// sources table and the to-dos table.
QString text(const QString& key, const QString& table)
{
    return Platform::localizedString(key, table, bundle);
}

// The text of a code from a list of keys; null outside the list.
template <size_t N>
QString codeText(qint64 code, const std::array<const char*, N>& keys, const QString& table)
{
    // N is deduced from the list, so the bound follows its length: with four keys, code 3 gives
    // the last text and code 4 or -1 gives a null string. The cast keeps the comparison signed.
    if (code < 0 || code >= qint64(N)) return {};
    return text(QString::fromLatin1(keys[size_t(code)]), table);
}

// The counterpart of codeText for names that are not translated, such as icon names: the list
// entry itself is returned, and a code outside the list gives a null string.
template <size_t N>
QString codeName(qint64 code, const std::array<const char*, N>& names)
{
    if (code < 0 || code >= qint64(N)) return {};
    return QString::fromLatin1(names[size_t(code)]);
}

// The position in each of these lists is the stored code, so reordering or inserting entries would
// change the meaning of values already saved. The lengths also have to agree with the counts that
// the assessment checks use, or a value could pass the check and still have no text.
const std::array<const char*, 3> qualityKeys{"_SourceRelation_Quality_Original", "_SourceRelation_Quality_Derivative",
                                             "_SourceRelation_Quality_Authored"};
const std::array<const char*, 3> informationKeys{"_SourceRelation_Information_Primary",
                                                 "_SourceRelation_Information_Secondary",
                                                 "_SourceRelation_Information_Undetermined"};
const std::array<const char*, 4> evidenceKeys{"_SourceRelation_Evidence_Direct", "_SourceRelation_Evidence_Indirect",
                                              "_SourceRelation_Evidence_Negative",
                                              "_SourceRelation_Evidence_Undetermined"};

// As with the assessments, the index is the stored code. New entries belong at the end, since an
// insertion in the middle would relabel existing to-dos.
const std::array<const char*, 5> toDoTypeKeys{"_ToDo_Type_General", "_ToDo_Type_Correspondence", "_ToDo_Type_Research",
                                              "_ToDo_Type_ArchiveVisit", "_ToDo_Type_Interview"};
const std::array<const char*, 3> toDoPriorityKeys{"_ToDo_Priority_Low", "_ToDo_Priority_Medium", "_ToDo_Priority_High"};
const std::array<const char*, 4> toDoStatusKeys{"_ToDo_Status_Open", "_ToDo_Status_Waiting", "_ToDo_Status_InProgress",
                                                "_ToDo_Status_Closed"};
const std::array<const char*, 3> toDoPriorityIcons{"ToDoPriorityLowIcon", "ToDoPriorityMediumIcon",
                                                   "ToDoPriorityHighIcon"};
const std::array<const char*, 4> toDoStatusIcons{"ToDoStatusOpenIcon", "ToDoStatusWaitingIcon",
                                                 "ToDoStatusInProgressIcon", "ToDoStatusClosedIcon"};

// Asks the model's entity description rather than the C++ type, which lets callers test for
// entities such as SourceContainer that have no C++ class of their own here. A null object, an
// object without an entity and an entity name unknown to the model all give false.
bool isKind(const Platform::ManagedObject* object, const QString& entityName)
{
    if (!object || !object->entity()) return false;
    const Platform::EntityDescription* kind = orvantaModel()->entity(entityName);
    return kind && object->entity()->isKindOfEntity(kind);
}

// The check made before objects are linked: both ends of a relation have to belong to the same
// context, and a deleted object must not gain new relations. Null for either argument gives false,
// so callers need no null check of their own.
bool isLiveObjectOf(const Platform::ManagedObject* object, const Platform::ManagedObjectContext* context)
{
    return object && context && !object->isDeleted() && object->managedObjectContext() == context;
}

// An assessment value as stored: a whole number in 0..count-1, else invalid.
std::optional<qint64> assessment(const QVariant& value, int count)
{
    // Absent values and values out of range both end as nullopt, so a caller that must tell them
    // apart has to test for null first, as setAssessment does. With a count of 3, the values 0, 1
    // and 2 pass, while 3 and -1 do not.
    if (!value.isValid() || value.isNull()) return std::nullopt;
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    if (!ok || v < 0 || v >= count) return std::nullopt;
    return v;
}

// A property-list integer from a pasteboard: absent is fine (not assessed),
// anything but a whole number in range is malformed.
bool readPastedAssessment(const QVariantMap& map, const QString& key, int count, QVariant* out)
{
    // A missing key is a success with a null result. That null matters later: it overwrites the
    // user's default, so a citation copied without an assessment is also pasted without one.
    if (!map.contains(key)) {
        *out = QVariant();
        return true;
    }
    const QVariant v = map.value(key);
    // The type is tested before the value because QVariant would also convert a string such as "1"
    // to a number. Only true integers get through to the range check. On failure the output is
    // left as it was.
    const int type = v.typeId();
    if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt && type != QMetaType::ULongLong)
        return false;
    const std::optional<qint64> a = assessment(v, count);
    if (!a) return false;
    *out = QVariant(*a);
    return true;
}

// The citation as read from a pasteboard, checked for form.
struct PastedCitation {
    // The one required field; readPasteboard refuses a missing or empty ID.
    QString sourceID;
    // Absent on pasteboards written before the title travelled along; such a
    // citation pastes only into its own tree.
    std::optional<QString> sourceTitle;
    // Stays null when the pasteboard has no page. The three assessments below are likewise null
    // when they were not carried.
    QString page;
    QVariant quality, information, evidence;
    QStringList notes;
};

// Accepts or refuses the content as a whole: an optional field may be missing, but one that is
// present with the wrong type makes the result nullopt. Nothing is looked up or created here, so
// both the check for pasting and the paste itself can call it.
std::optional<PastedCitation> readPasteboard(const Platform::Pasteboard& pasteboard)
{
    const QVariant plist = pasteboard.propertyListForType(SourceRelation::pasteboardType);
    if (plist.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = plist.toMap();
    PastedCitation c;
    const QVariant id = map.value(pbSourceID);
    if (id.typeId() != QMetaType::QString || id.toString().isEmpty()) return std::nullopt;
    c.sourceID = id.toString();
    // Presence is tested apart from content, since an untitled source is copied with an empty
    // title. Such a title still counts as carried and allows pasting into another tree.
    if (map.contains(pbSourceTitle)) {
        if (map.value(pbSourceTitle).typeId() != QMetaType::QString) return std::nullopt;
        c.sourceTitle = map.value(pbSourceTitle).toString();
    }
    if (map.contains(pbPage)) {
        if (map.value(pbPage).typeId() != QMetaType::QString) return std::nullopt;
        c.page = map.value(pbPage).toString();
    }
    if (!readPastedAssessment(map, pbQuality, SourceRelation::qualityCount, &c.quality) ||
        !readPastedAssessment(map, pbInformation, SourceRelation::informationCount, &c.information) ||
        !readPastedAssessment(map, pbEvidence, SourceRelation::evidenceCount, &c.evidence))
        return std::nullopt;
    if (map.contains(pbNotes)) {
        // The list must be a QVariantList, which is what copySourceRelationToPasteboard writes.
        // One entry that is not a string refuses the whole citation rather than dropping that
        // note.
        if (map.value(pbNotes).typeId() != QMetaType::QVariantList) return std::nullopt;
        for (const QVariant& note : map.value(pbNotes).toList()) {
            if (note.typeId() != QMetaType::QString) return std::nullopt;
            c.notes.append(note.toString());
        }
    }
    return c;
}

// The pasteboard's source, when it is a live source of this context.
Platform::ManagedObjectRef pastedSource(const PastedCitation& c, Platform::ManagedObjectContext& context)
{
    // The ID is resolved only in a context that has a store. What it finds must then prove to be a
    // live Source, because the ID comes from outside and may name a record of another kind.
    if (!context.hasStore()) return {};
    Platform::ManagedObjectRef source = context.objectForID(c.sourceID);
    if (!isLiveObjectOf(source.get(), &context) || !isKind(source.get(), QStringLiteral("Source"))) return {};
    return source;
}

// The copies that pasting made of sources of other trees, by the copied
// source's ID and the target store's identifier, so that pasting one copied
// citation again cites the same copy instead of making one more duplicate.
// Kept for the session only; an entry whose copy is gone is made anew.
QHash<QPair<QString, QString>, QString>& pastedSourceCopies()
{
    // Created on the first call and then shared by all callers through the reference. It holds ID
    // strings rather than references, so it keeps no source alive.
    static QHash<QPair<QString, QString>, QString> copies;
    return copies;
}

// The source a pasted citation cites in this context: its own source when the
// ID resolves to a live source here; otherwise, for a citation carrying its
// source's title, the copy an earlier paste made here, or a new source with
// that title. Null (nothing made) without either.
Platform::ManagedObjectRef sourceForPastedCitation(const PastedCitation& c, Platform::ManagedObjectContext& context)
{
    // Trying the citation's own source first means that a paste within the same tree cites the
    // original and never reaches the copying below.
    if (Platform::ManagedObjectRef own = pastedSource(c, context)) return own;
    if (!c.sourceTitle) return {};
    // The store identifier is part of the key because one source may be copied into several trees.
    // Pasting source S into trees A and B makes two entries, and a second paste into A finds the
    // copy in A.
    const QPair<QString, QString> key(c.sourceID, context.storeIdentifier());
    const auto known = pastedSourceCopies().constFind(key);
    if (known != pastedSourceCopies().constEnd()) {
        // The copy may have been deleted since the earlier paste, so the remembered ID is resolved
        // and checked again. If it fails, control falls through and a fresh copy is made.
        Platform::ManagedObjectRef copy = context.objectForID(known.value());
        if (isLiveObjectOf(copy.get(), &context) && isKind(copy.get(), QStringLiteral("Source"))) return copy;
    }
    Platform::ManagedObjectRef copy = ContextAdditions::createNewSource(context);
    auto* source = dynamic_cast<Source*>(copy.get());
    if (!source) return {};
    // The title is the only thing of the foreign source that travels with a citation; the copy's
    // other fields are left as createNewSource made them.
    source->setTitle(*c.sourceTitle);
    // Inserting under an existing key replaces its value, so an entry whose copy had gone now
    // points to the new one.
    pastedSourceCopies().insert(key, source->objectIDString());
    return copy;
}

// Parts made only of white space are dropped, but the parts kept are not trimmed. The parts
// "Register", " " and "1850" give "Register 1850"; with nothing to keep, the result is empty.
QString joinNonEmpty(const QStringList& parts)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty()) kept.append(p);
    return kept.join(QLatin1Char(' '));
}

// A getter for a computed key of class T; nil for objects of other classes.
template <class T, class F>
std::function<QVariant(const Platform::KeyValueCoding*)> getter(F fn)
{
    // The function is captured by value, so the returned getter stays usable after the
    // registration call has ended.
    return [fn](const Platform::KeyValueCoding* o) -> QVariant {
        const T* object = dynamic_cast<const T*>(o);
        return object ? QVariant(fn(object)) : QVariant();
    };
}

// A null QString put into a QVariant still makes a valid variant. Turning it into an invalid one
// lets a computed key answer nil, for example for an icon whose code is out of range. An empty
// string that is not null passes through unchanged.
QVariant nullableString(const QString& s)
{
    return s.isNull() ? QVariant() : QVariant(s);
}

// Does for dates what nullableString does for texts: a blank or unreadable date becomes nil
// instead of a variant holding an invalid QDateTime.
QVariant nullableDate(const QDateTime& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

// Wraps each reference as a variant, keeping the order of the list, so that media and sources can
// be answered as key values.
QVariant objectList(const QList<Platform::ManagedObjectRef>& objects)
{
    QVariantList list;
    list.reserve(objects.size());
    for (const Platform::ManagedObjectRef& o : objects) list.append(Platform::toVariant(o));
    return list;
}

} // namespace SourceFile

// ---------------------------------------------------------------- Source

void Source::setSourceRepository(Platform::ManagedObject* repository)
{
    using namespace SourceFile;
    // Null is let through and clears the repository. A deleted object, one of another context or
    // one of another kind is ignored without a message, and the present repository stays.
    if (repository && (!isLiveObjectOf(repository, managedObjectContext()) ||
                       !isKind(repository, QStringLiteral("SourceRepository"))))
        return;
    setObjectForKey(repository, QStringLiteral("sourceRepository"));
}

QList<Platform::ManagedObjectRef> Source::media() const
{
    QList<Platform::ManagedObjectRef> relations = objectsForKey(SourceFile::kMediaRelations);
    // The order is stored on the relation, not on the medium. A relation without an order reads as
    // 0, and the stable sort leaves relations of equal order as they came: orders 2, none, 1 are
    // shown as none, 1, 2.
    std::stable_sort(relations.begin(), relations.end(), [](const Platform::ManagedObjectRef& a, const Platform::ManagedObjectRef& b) {
        return a->valueForKey(QStringLiteral("order")).toLongLong() < b->valueForKey(QStringLiteral("order")).toLongLong();
    });
    QList<Platform::ManagedObjectRef> media;
    for (const Platform::ManagedObjectRef& relation : relations) {
        if (relation->isDeleted()) continue;
        Platform::ManagedObjectRef m = relation->objectForKey(QStringLiteral("baseMedia"));
        // A medium linked twice appears once, at the place of its first relation.
        if (m && !m->isDeleted() && !media.contains(m)) media.append(m);
    }
    return media;
}

// The date is kept as the text that was typed and is parsed anew on each call. Blank text gives an
// invalid date without asking the parser; callers test the result with isValid.
QDateTime Source::dateAsDate() const
{
    const QString typed = date();
    if (typed.trimmed().isEmpty()) return {};
    return DateParser::dateFromString(typed);
}

// Makes a new citation on every call, even when the container already cites this source, so one
// record can cite a source several times with different pages.
SourceRelationRef Source::addObjectToSource(Platform::ManagedObject* container)
{
    using namespace SourceFile;
    Platform::ManagedObjectContext* context = managedObjectContext();
    // Everything is checked before the insertion, so a refused call leaves no half-linked citation
    // in the context.
    if (!context || isDeleted() || !isLiveObjectOf(container, context) ||
        !isKind(container, QStringLiteral("SourceContainer")))
        return {};
    // The temporary reference returned by the insertion lives until the end of this statement, so
    // the object is still held when the citation reference takes over the raw pointer.
    SourceRelationRef citation(
        dynamic_cast<SourceRelation*>(context->insertNewObject(QStringLiteral("SourceRelation")).get()));
    if (!citation) return {};
    citation->setObjectForKey(this, kSource);
    citation->setObjectForKey(container, kSourceContainer);
    return citation;
}

QString Source::objectDescription() const
{
    const QString t = title();
    if (!t.trimmed().isEmpty()) return t;
    return SourceFile::text(QStringLiteral("_Source_UnnamedTitle"), SourceFile::sourcesTable);
}

// The fields read here are repeated as dependencies in registerSourceClasses; a field added here
// has to be added there as well, or the computed key would not follow its changes.
QString Source::stringForSearching() const
{
    return SourceFile::joinNonEmpty(
        {title(), abbreviation(), author(), publication(), place(), agency(), referenceNumber()});
}

// ---------------------------------------------------------------- SourceRelation

const QString SourceRelation::defaultQualityKey = QStringLiteral("defaultSourceRelationQuality");
const QString SourceRelation::defaultInformationKey = QStringLiteral("defaultSourceRelationInformation");
const QString SourceRelation::defaultEvidenceKey = QStringLiteral("defaultSourceRelationEvidence");
const QString SourceRelation::pasteboardType = QStringLiteral("SourceRelationPasteboardType");

void SourceRelation::awakeFromInsert()
{
    // The base class goes first, so that the defaults below are written last and are not
    // overridden by it.
    BaseObject::awakeFromInsert();
    // The user's defaults for new citations; part of the insertion, so no undo
    // of their own.
    for (const auto& [key, value] : defaultAssessments()) setPrimitiveValue(QVariant(value), key);
}

// Reads the settings afresh on each call, so a changed setting applies to the next citation. A
// setting that is absent or out of range yields no entry, and that assessment stays unset.
QList<QPair<QString, qint64>> SourceRelation::defaultAssessments()
{
    QList<QPair<QString, qint64>> result;
    const struct {
        const QString& setting;
        const QString& key;
        int count;
    } defaults[] = {{defaultQualityKey, SourceFile::kQuality, qualityCount},
                    {defaultInformationKey, SourceFile::kInformation, informationCount},
                    {defaultEvidenceKey, SourceFile::kEvidence, evidenceCount}};
    Platform::UserDefaults* settings = Platform::UserDefaults::standardUserDefaults();
    for (const auto& d : defaults) {
        const std::optional<qint64> v = SourceFile::assessment(settings->objectForKey(d.setting), d.count);
        if (v) result.append({d.key, *v});
    }
    return result;
}

// The shared path of the three setters. A null value clears the assessment and counts as success;
// a value out of range is logged and refused with false, and the stored one stays. What is stored
// is the checked integer, not the variant passed in, so a numeric string is saved as a number.
bool SourceRelation::setAssessment(const QVariant& v, const QString& key, int count)
{
    if (!v.isValid() || v.isNull()) {
        setValueForKey(QVariant(), key);
        return true;
    }
    const std::optional<qint64> a = SourceFile::assessment(v, count);
    if (!a) {
        Platform::log(QStringLiteral("Citation %1: refused %2 value %3").arg(objectIDString(), key, v.toString()));
        return false;
    }
    setValueForKey(QVariant(*a), key);
    return true;
}

bool SourceRelation::setQuality(const QVariant& v) { return setAssessment(v, SourceFile::kQuality, qualityCount); }
bool SourceRelation::setInformation(const QVariant& v) { return setAssessment(v, SourceFile::kInformation, informationCount); }
bool SourceRelation::setEvidence(const QVariant& v) { return setAssessment(v, SourceFile::kEvidence, evidenceCount); }

// Lists the assessments that are set, in the order quality, information, evidence. A stored value
// out of range is treated as not assessed, so it is left out instead of showing an empty text.
QString SourceRelation::localizedCertaintyDescription() const
{
    using namespace SourceFile;
    QStringList parts;
    if (const auto q = assessment(quality(), qualityCount))
        parts.append(Platform::format(text(QStringLiteral("_SourceRelation_QualityFormat"), sourcesTable),
                                      localizedStringForSourceRelationQuality(*q)));
    if (const auto i = assessment(information(), informationCount))
        parts.append(Platform::format(text(QStringLiteral("_SourceRelation_InformationFormat"), sourcesTable),
                                      localizedStringForSourceRelationInformation(*i)));
    if (const auto e = assessment(evidence(), evidenceCount))
        parts.append(Platform::format(text(QStringLiteral("_SourceRelation_EvidenceFormat"), sourcesTable),
                                      localizedStringForSourceRelationEvidence(*e)));
    if (parts.isEmpty()) return text(QStringLiteral("_SourceRelation_NotAssessed"), sourcesTable);
    return parts.join(QStringLiteral(", "));
}

qint64 SourceRelation::valueToSortByCertainty() const
{
    using namespace SourceFile;
    // Each value scores from 1 (least certain) up; not assessed scores 0, so
    // a citation with no assessment sorts first at 0.
    auto score = [](std::optional<qint64> v, int count) -> qint64 { return v ? count - *v : 0; };
    // Each score stays below 10, so the weights 100, 10 and 1 keep them in separate digits and
    // quality outweighs the other two together. Taking 3, 3 and 4 as the counts, quality 0,
    // information 1 and no evidence give 3*100 + 2*10 + 0 = 320, and the highest value is 334.
    return score(assessment(quality(), qualityCount), qualityCount) * 100 +
           score(assessment(information(), informationCount), informationCount) * 10 +
           score(assessment(evidence(), evidenceCount), evidenceCount);
}

QString SourceRelation::localizedNotesCountString() const
{
    using namespace SourceFile;
    // None and one have texts of their own, because the format with a number serves the plural.
    const qint64 count = countForKey(kNotes);
    if (count == 0) return text(QStringLiteral("_SourceRelation_NoNotes"), sourcesTable);
    if (count == 1) return text(QStringLiteral("_SourceRelation_OneNote"), sourcesTable);
    return Platform::format(text(QStringLiteral("_SourceRelation_Notes"), sourcesTable), count);
}

QString SourceRelation::objectDescription() const
{
    const Platform::ManagedObjectRef s = source();
    // The cast of a null pointer gives null, so a citation without a source also falls through to
    // the description of the base class.
    if (const auto* cited = dynamic_cast<const Source*>(s.get())) return cited->objectDescription();
    return BaseObject::objectDescription();
}

// Writes two forms: a property list that readPasteboard can turn back into a citation, and plain
// text for other uses. It returns false when the citation or its source is deleted or no source is
// set.
bool SourceRelation::copySourceRelationToPasteboard(Platform::Pasteboard& pasteboard) const
{
    using namespace SourceFile;
    const Platform::ManagedObjectRef s = source();
    if (!s || s->isDeleted() || isDeleted()) return false;
    QVariantMap map;
    map.insert(pbSourceID, s->objectIDString());
    // Carried so that the citation can be pasted into a tree where the source ID means nothing;
    // sourceForPastedCitation then makes a source with this title.
    map.insert(pbSourceTitle, s->valueForKey(QStringLiteral("title")).toString());
    map.insert(pbPage, page());
    // An assessment that is unset or invalid is left out altogether, which readPastedAssessment
    // reads as not assessed.
    if (const auto q = assessment(quality(), qualityCount)) map.insert(pbQuality, *q);
    if (const auto i = assessment(information(), informationCount)) map.insert(pbInformation, *i);
    if (const auto e = assessment(evidence(), evidenceCount)) map.insert(pbEvidence, *e);
    QList<Platform::ManagedObjectRef> noteObjects = notes();
    // Sorting by object ID fixes the order of the note texts, so that copying the same citation
    // twice gives the same list and the paste creates the notes in that order.
    std::sort(noteObjects.begin(), noteObjects.end(),
              [](const Platform::ManagedObjectRef& a, const Platform::ManagedObjectRef& b) { return a->objectID() < b->objectID(); });
    QVariantList noteTexts;
    for (const Platform::ManagedObjectRef& n : noteObjects) noteTexts.append(n->valueForKey(QStringLiteral("text")).toString());
    map.insert(pbNotes, noteTexts);

    QString plain = objectDescription();
    if (!page().isEmpty()) plain += QStringLiteral(", ") + page();

    // The content is cleared only after the checks and once all texts are composed, so a citation
    // that cannot be copied leaves the pasteboard as it was.
    pasteboard.clearContents();
    if (!pasteboard.setPropertyList(map, pasteboardType)) return false;
    pasteboard.setString(plain, Platform::Pasteboard::StringType);
    return true;
}

bool SourceRelation::canPasteSourceRelationFromPasteboard(const Platform::Pasteboard& pasteboard,
                                                          Platform::ManagedObjectContext& context)
{
    if (!context.hasStore()) return false;
    const std::optional<SourceFile::PastedCitation> c = SourceFile::readPasteboard(pasteboard);
    // Follows the choice made in sourceForPastedCitation without creating anything: a carried
    // title, even an empty one, is enough, and otherwise the source has to be live in this
    // context. The record to paste onto is not judged here.
    return c && (c->sourceTitle || SourceFile::pastedSource(*c, context));
}

// With a replacing source, the new citation keeps the pasted page, assessments and notes but cites
// that source, so neither the pasted ID nor the title is used. Without one, the source is worked
// out from the pasteboard. A null result means that no citation was made.
SourceRelationRef SourceRelation::createNewSourceRelationFromPasteboard(const Platform::Pasteboard& pasteboard,
                                                                        Platform::ManagedObjectContext& context,
                                                                        Platform::ManagedObject* replacingSource,
                                                                        Platform::ManagedObject* sourceContainer)
{
    using namespace SourceFile;
    if (!context.hasStore()) return {};
    const std::optional<PastedCitation> c = readPasteboard(pasteboard);
    if (!c) return {};
    Platform::ManagedObjectRef sourceObject;
    if (replacingSource) {
        // The container is not tested in this branch, where no source can be created;
        // addObjectToSource refuses an unsuitable one before it inserts.
        if (!isLiveObjectOf(replacingSource, &context) || !isKind(replacingSource, QStringLiteral("Source"))) return {};
        sourceObject = Platform::ManagedObjectRef(replacingSource);
    } else {
        // Checked first, so that a paste onto something that cites nothing
        // makes no copy of a foreign source either.
        if (!isLiveObjectOf(sourceContainer, &context) || !isKind(sourceContainer, QStringLiteral("SourceContainer")))
            return {};
        sourceObject = sourceForPastedCitation(*c, context);
    }
    auto* source = dynamic_cast<Source*>(sourceObject.get());
    if (!source) return {};
    SourceRelationRef citation = source->addObjectToSource(sourceContainer);
    if (!citation) return {};
    // The pasted values win over the defaults for new citations.
    citation->setPage(c->page);
    // Written directly, since readPastedAssessment has already checked the range. Null values are
    // written too: with a default quality of 1 and a pasted citation without quality, the new
    // citation ends up not assessed.
    citation->setValueForKey(c->quality, kQuality);
    citation->setValueForKey(c->information, kInformation);
    citation->setValueForKey(c->evidence, kEvidence);
    for (const QString& noteText : c->notes) {
        BaseObjectRef note = citation->createEmptyNoteWithoutPlaceholder();
        // The note starts without placeholder text, so it holds just the pasted text. If no note
        // could be made, that text is skipped and the citation is still returned.
        if (note) note->setValueForKey(noteText, QStringLiteral("text"));
    }
    return citation;
}

QString SourceRelation::localizedStringForSourceRelationQuality(qint64 quality)
{
    return SourceFile::codeText(quality, SourceFile::qualityKeys, SourceFile::sourcesTable);
}

QString SourceRelation::localizedStringForSourceRelationInformation(qint64 information)
{
    return SourceFile::codeText(information, SourceFile::informationKeys, SourceFile::sourcesTable);
}

QString SourceRelation::localizedStringForSourceRelationEvidence(qint64 evidence)
{
    return SourceFile::codeText(evidence, SourceFile::evidenceKeys, SourceFile::sourcesTable);
}

// ---------------------------------------------------------------- SourceRepository

QString SourceRepository::objectDescription() const
{
    const QString n = name();
    if (!n.trimmed().isEmpty()) return n;
    return BaseObject::objectDescription(); // the localised entity name, as for any record without a name
}

QString SourceRepository::objectIcon() const
{
    return QStringLiteral("SourceRepositoryIcon");
}

QString SourceRepository::stringForSearching() const
{
    const QString words = SourceFile::joinNonEmpty({name(), address(), email(), url()});
    // Unlike a source, a repository with no searchable fields falls back to its description, so
    // the search text is that of the entity name instead of empty.
    return words.isEmpty() ? objectDescription() : words;
}

// ---------------------------------------------------------------- ToDo

int ToDo::addObjectsToToDo(const QList<Platform::ManagedObjectRef>& objects)
{
    using namespace SourceFile;
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context || isDeleted()) return 0;
    // Collects the IDs already attached and grows with each addition, so objects repeated within
    // the list are caught as well. For a to-do holding A, the list A, B, B, null adds B once and
    // returns 1.
    QSet<qint64> present;
    for (const Platform::ManagedObjectRef& o : this->objects()) present.insert(o->objectID());
    int added = 0;
    for (const Platform::ManagedObjectRef& o : objects) {
        // Unsuitable entries, null ones included, are skipped one by one; they do not stop the
        // rest of the list from being added.
        if (!isLiveObjectOf(o.get(), context) || !isKind(o.get(), QStringLiteral("BaseObject"))) continue;
        if (present.contains(o->objectID())) continue;
        addObject(o.get(), kObjects);
        present.insert(o->objectID());
        ++added;
    }
    // Called once for the whole list, and not at all when nothing was added, so a call without
    // effect does not mark the to-do as changed.
    if (added) noteRecordChanged();
    return added;
}

bool ToDo::removeObjectFromToDo(Platform::ManagedObject* object)
{
    if (!object) return false;
    bool found = false;
    // Membership is established first, so that an object the to-do does not hold gives false and
    // no change is noted. The comparison is by pointer, not by ID as in addObjectsToToDo.
    for (const Platform::ManagedObjectRef& o : objects())
        if (o.get() == object) found = true;
    if (!found) return false;
    removeObject(object, SourceFile::kObjects);
    noteRecordChanged();
    return true;
}

QString ToDo::titleOrUnnamedString() const
{
    const QString t = title();
    if (!t.trimmed().isEmpty()) return t;
    return SourceFile::text(QStringLiteral("_ToDo_UnnamedTitle"), SourceFile::toDosTable);
}

// Works like Source::dateAsDate: the typed text is parsed on each call, and blank text gives an
// invalid date.
QDateTime ToDo::dueDateAsDate() const
{
    const QString typed = dueDate();
    if (typed.trimmed().isEmpty()) return {};
    return DateParser::dateFromString(typed);
}

bool ToDo::isOverdue() const
{
    if (status() == StatusClosed) return false;
    const QDateTime due = dueDateAsDate();
    // Only the calendar days are compared, so a to-do due today is not overdue until tomorrow,
    // whatever the time. A missing or unreadable due date never counts as overdue, and neither
    // does a closed to-do.
    return due.isValid() && due.date() < QDate::currentDate();
}

QString ToDo::stringForSearching() const
{
    return SourceFile::joinNonEmpty({title(), note()});
}

QString ToDo::localizedToDoTypeForType(qint64 type)
{
    return SourceFile::codeText(type, SourceFile::toDoTypeKeys, SourceFile::toDosTable);
}

QString ToDo::localizedToDoTypeForPriority(qint64 priority)
{
    return SourceFile::codeText(priority, SourceFile::toDoPriorityKeys, SourceFile::toDosTable);
}

QString ToDo::localizedToDoStatusForStatus(qint64 status)
{
    return SourceFile::codeText(status, SourceFile::toDoStatusKeys, SourceFile::toDosTable);
}

QString ToDo::iconForPriority(qint64 priority)
{
    return SourceFile::codeName(priority, SourceFile::toDoPriorityIcons);
}

QString ToDo::iconForStatus(qint64 status)
{
    return SourceFile::codeName(status, SourceFile::toDoStatusIcons);
}

// ---------------------------------------------------------------- source containers

namespace SourceContainerAdditions {

bool hasSources(const Platform::ManagedObject* container)
{
    // The property is looked up before counting because any kind of object may be passed in,
    // including one whose entity has no source relations. Null gives false.
    if (!container || !container->entity() || !container->entity()->property(SourceFile::kSourceRelations)) return false;
    if (SourceFile::isKind(container, QStringLiteral("Source"))) return false; // its relations are the citations of it
    return container->countForKey(SourceFile::kSourceRelations) > 0;
}

QString hasSourcesIcon(const Platform::ManagedObject* container)
{
    return hasSources(container) ? QStringLiteral("HasSourceIcon") : QString();
}

QList<Platform::ManagedObjectRef> allSources(const Platform::ManagedObject* container)
{
    // Also covers a null container and a Source itself, so the relation below is read only from
    // records that can cite.
    if (!hasSources(container)) return {};
    QList<Platform::ManagedObjectRef> citations = container->objectsForKey(SourceFile::kSourceRelations);
    // Ordering by citation ID makes the result repeatable. Citations 12 of B, 5 of A and 20 of A
    // give A, B: each source is listed once, at its lowest citation.
    std::sort(citations.begin(), citations.end(),
              [](const Platform::ManagedObjectRef& a, const Platform::ManagedObjectRef& b) { return a->objectID() < b->objectID(); });
    QList<Platform::ManagedObjectRef> sources;
    for (const Platform::ManagedObjectRef& c : citations) {
        if (c->isDeleted()) continue;
        Platform::ManagedObjectRef s = c->objectForKey(SourceFile::kSource);
        if (s && !s->isDeleted() && !sources.contains(s)) sources.append(s);
    }
    return sources;
}

} // namespace SourceContainerAdditions

// ---------------------------------------------------------------- registration

void registerSourceClasses()
{
    using namespace SourceFile;
    // The name of the date format setting, passed as an additional dependency by the keys whose
    // values come from parsed dates.
    const QString dateFormats = coreDataPackageController_DateFormatUserDefaultsKey;

    Platform::ClassObject* source = registerModelClass<Source>(QStringLiteral("Source"));
    // The dependencies reach through the relation, because media() reads the order and the medium
    // of each one: reordering media changes the answer even though the set of relations stays the
    // same.
    source->addComputedKey(QStringLiteral("media"), getter<Source>([](const Source* s) { return objectList(s->media()); }),
                           {kMediaRelations, QStringLiteral("mediaRelations.order"), QStringLiteral("mediaRelations.baseMedia")});
    source->addComputedKey(QStringLiteral("dateAsDate"),
                           [](const Platform::KeyValueCoding* o) -> QVariant {
                               const auto* s = dynamic_cast<const Source*>(o);
                               return s ? nullableDate(s->dateAsDate()) : QVariant();
                           },
                           {QStringLiteral("date")}, {dateFormats});
    source->addComputedKey(QStringLiteral("objectDescription"),
                           getter<Source>([](const Source* s) { return s->objectDescription(); }), {QStringLiteral("title")});
    source->addComputedKey(QStringLiteral("stringForSearching"),
                           getter<Source>([](const Source* s) { return s->stringForSearching(); }),
                           {QStringLiteral("title"), QStringLiteral("abbreviation"), QStringLiteral("author"),
                            QStringLiteral("publication"), QStringLiteral("place"), QStringLiteral("agency"),
                            QStringLiteral("referenceNumber")});

    Platform::ClassObject* citation = registerModelClass<SourceRelation>(QStringLiteral("SourceRelation"));
    const QStringList assessmentKeys{kQuality, kInformation, kEvidence};
    citation->addComputedKey(QStringLiteral("localizedCertaintyDescription"),
                             getter<SourceRelation>([](const SourceRelation* c) { return c->localizedCertaintyDescription(); }),
                             assessmentKeys);
    citation->addComputedKey(QStringLiteral("valueToSortByCertainty"),
                             getter<SourceRelation>([](const SourceRelation* c) { return c->valueToSortByCertainty(); }),
                             assessmentKeys);
    citation->addComputedKey(QStringLiteral("localizedNotesCountString"),
                             getter<SourceRelation>([](const SourceRelation* c) { return c->localizedNotesCountString(); }),
                             {kNotes});
    // The title of the source is a dependency beside the source itself, so renaming the cited
    // source also updates the descriptions of its citations.
    citation->addComputedKey(QStringLiteral("objectDescription"),
                             getter<SourceRelation>([](const SourceRelation* c) { return c->objectDescription(); }),
                             {kSource, QStringLiteral("source.title")});

    Platform::ClassObject* repository = registerModelClass<SourceRepository>(QStringLiteral("SourceRepository"));
    repository->addComputedKey(QStringLiteral("objectDescription"),
                               getter<SourceRepository>([](const SourceRepository* r) { return r->objectDescription(); }),
                               {QStringLiteral("name")});
    repository->addComputedKey(QStringLiteral("stringForSearching"),
                               getter<SourceRepository>([](const SourceRepository* r) { return r->stringForSearching(); }),
                               {QStringLiteral("name"), QStringLiteral("address"), QStringLiteral("email"), QStringLiteral("url")});

    Platform::ClassObject* toDo = registerModelClass<ToDo>(QStringLiteral("ToDo"));
    toDo->addComputedKey(QStringLiteral("titleOrUnnamedString"),
                         getter<ToDo>([](const ToDo* t) { return t->titleOrUnnamedString(); }), {QStringLiteral("title")});
    toDo->addComputedKey(QStringLiteral("objectDescription"),
                         getter<ToDo>([](const ToDo* t) { return t->objectDescription(); }), {QStringLiteral("title")});
    toDo->addComputedKey(QStringLiteral("stringForSearching"),
                         getter<ToDo>([](const ToDo* t) { return t->stringForSearching(); }),
                         {QStringLiteral("title"), QStringLiteral("note")});
    toDo->addComputedKey(QStringLiteral("dueDateAsDate"),
                         [](const Platform::KeyValueCoding* o) -> QVariant {
                             const auto* t = dynamic_cast<const ToDo*>(o);
                             return t ? nullableDate(t->dueDateAsDate()) : QVariant();
                         },
                         {QStringLiteral("dueDate")}, {dateFormats});
    // Depends on the status as well as the date, since closing a to-do ends its being overdue.
    toDo->addComputedKey(QStringLiteral("isOverdue"), getter<ToDo>([](const ToDo* t) { return t->isOverdue(); }),
                         {QStringLiteral("dueDate"), QStringLiteral("status")}, {dateFormats});
    toDo->addComputedKey(QStringLiteral("statusIcon"),
                         [](const Platform::KeyValueCoding* o) -> QVariant {
                             const auto* t = dynamic_cast<const ToDo*>(o);
                             return t ? nullableString(t->statusIcon()) : QVariant();
                         },
                         {QStringLiteral("status")});
    toDo->addComputedKey(QStringLiteral("priorityIcon"),
                         [](const Platform::KeyValueCoding* o) -> QVariant {
                             const auto* t = dynamic_cast<const ToDo*>(o);
                             return t ? nullableString(t->priorityIcon()) : QVariant();
                         },
                         {QStringLiteral("priority")});

    // Every record that cites sources answers these; events and lists show them.
    Platform::ClassObject* container = Platform::ClassRegistry::shared().mutableClassNamed(QStringLiteral("SourceContainer"));
    // The keys are added to the class shared by all citing records, which is looked up and not
    // registered here. Without that class in the registry the three keys are left out, so it has
    // to be there before this function runs.
    if (container) {
        // Casts to ManagedObject rather than to one model class, because the records that cite
        // sources are of different classes. Objects that are not managed answer nil.
        auto containerGetter = [](auto fn) {
            return [fn](const Platform::KeyValueCoding* o) -> QVariant {
                const auto* m = dynamic_cast<const Platform::ManagedObject*>(o);
                return m ? fn(m) : QVariant();
            };
        };
        container->addComputedKey(QStringLiteral("hasSources"), containerGetter([](const Platform::ManagedObject* m) {
                                      return QVariant(SourceContainerAdditions::hasSources(m));
                                  }),
                                  {kSourceRelations});
        container->addComputedKey(QStringLiteral("hasSourcesIcon"), containerGetter([](const Platform::ManagedObject* m) {
                                      return nullableString(SourceContainerAdditions::hasSourcesIcon(m));
                                  }),
                                  {kSourceRelations});
        // Needs the source of each citation as a dependency too: pointing a citation at another
        // source changes this list but not the set of relations, which is all that the two keys
        // above look at.
        container->addComputedKey(QStringLiteral("allSources"), containerGetter([](const Platform::ManagedObject* m) {
                                      return objectList(SourceContainerAdditions::allSources(m));
                                  }),
                                  {kSourceRelations, QStringLiteral("sourceRelations.source")});
    }
}
