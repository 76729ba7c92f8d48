/*
 * Turns the lines of a GEDCOM file into the persons, families, sources, media and notes of a tree,
 * and lists the lines it could not place. run() lets the parser read the file and then drives a
 * Builder in small steps through three passes over the same records: make them, link partners and
 * children, fill in the rest. So a pointer may name a record further down in the file. A store
 * with nothing loaded is filled by a worker thread through its own context, with much of the data
 * written as plain rows; a tree in use is changed on the calling thread in one undo group. The
 * Builder looks records up by views into the parser's text, so the parser has to outlive it. A
 * cancelled import takes its objects, rows and copied media files out again.
 */
#include "OrvantaCore/Gedcom/GedcomImporter.h"

#include "OrvantaCore/Gedcom/GedcomRowWriter.h"

#include "OrvantaCore/Model/Associate.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Label.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/Services/ProgressWindowProtocol.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/SqliteStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <pthread.h>

using Platform::ManagedObject;
using Platform::ManagedObjectRef;

namespace GedcomImporterDetail {

// The chain of tags above a line, kept on the stack while records are walked;
// made into a shared chain only when a line under it is dropped, and then
// once: the dropped lines under one line share it.
struct Where {
    // Points at the Where of the calling function, which lives on that function's stack. A Where
    // may therefore be handed down to calls, but not kept after the function that made it returns;
    // what is kept is the chain.
    const Where* up = nullptr;
    QStringView tag;
    // Mutable because superTagsOf fills it in through const pointers when the first line under
    // this one is dropped. Unset means not asked for yet; an empty chain is a valid answer.
    mutable std::optional<GedcomTagChain> chain = {};
};

// Builds the chain from the outermost line inwards by recursion and stores it at each level on the
// way back. With SOUR under BIRT under INDI, the first dropped line below SOUR makes three chains;
// a second one copies the finished one. A Where without a tag adds no link, so the nameless one of
// the create pass leaves its lines at the top level.
GedcomTagChain superTagsOf(const Where* where)
{
    if (!where) return {};
    if (!where->chain) {
        const GedcomTagChain up = superTagsOf(where->up);
        where->chain = where->tag.isEmpty() ? up : GedcomTagChain(where->tag.toString(), up);
    }
    return *where->chain;
}

// The line as written, cut like the parser's dropped lines (a value joined
// from continuation lines can be long).
QString lineText(const GedcomNode& node)
{
    // Puts the line together again from its parsed parts in the order level, cross-reference, tag,
    // then pointer or value. A node with a pointer shows the pointer alone.
    QString text = QString::number(node.level());
    if (!node.xrefView().isEmpty()) {
        text += QLatin1String(" @");
        text += node.xrefView();
        text += QLatin1Char('@');
    }
    text += QLatin1Char(' ') + node.tag();
    if (!node.pointerView().isEmpty()) {
        text += QLatin1String(" @");
        text += node.pointerView();
        text += QLatin1Char('@');
    } else if (!node.valueView().isEmpty()) {
        text += QLatin1Char(' ');
        // One character more than the maximum is taken, so that a value that was cut still leaves
        // the text over the limit when shortened() gets it. Cutting here first spares a copy of a
        // value that may run over many continuation lines.
        text += node.valueView().first(std::min(node.valueView().size(), GedcomDroppedLine::maximumTextLength + 1));
    }
    return GedcomDroppedLine::shortened(text);
}

// A tag against an upper-case ASCII name, without a call per comparison:
// a file's every line is compared against a dozen names or more.
template <size_t N>
inline bool tagIs(const QString& tag, const char (&name)[N])
{
    // N counts the terminating zero of the literal: "HUSB" has N = 5 and is compared with tags of
    // four characters. The length test comes first because it settles most comparisons, and it
    // keeps the loop within the tag's text.
    if (tag.size() != qsizetype(N - 1)) return false;
    const char16_t* t = reinterpret_cast<const char16_t*>(tag.constData());
    for (size_t i = 0; i + 1 < N; ++i)
        if (t[i] != char16_t(name[i])) return false;
    return true;
}

// The same comparison for a node. The match is by case, so a tag in small letters matches none of
// the names.
template <size_t N>
inline bool is(const GedcomNode& node, const char (&tag)[N])
{
    return tagIs(node.tag(), tag);
}

// Lines of other programs' bookkeeping that hold nothing of the tree.
bool isBookkeeping(const QString& tag)
{
    // Lines with these tags are passed over without an entry in the dropped lines, and so is what
    // stands under them, since the callers do not go into a line they skip. Adding a tag here
    // hides data from the user's report; a tag belongs here only when nothing of the tree is lost
    // with it.
    static const QSet<QString> tags = {QStringLiteral("CHAN"), QStringLiteral("RIN"), QStringLiteral("_UID"), QStringLiteral("UID"),
                                       QStringLiteral("_UPD"), QStringLiteral("SUBM"), QStringLiteral("_PRIM"), QStringLiteral("_CUTOUT"),
                                       QStringLiteral("_PARENTRIN"), QStringLiteral("_PERSONALPHOTO"), QStringLiteral("_PHOTO_RIN"),
                                       QStringLiteral("_FILESIZE"), QStringLiteral("_PRIM_CUTOUT"), QStringLiteral("_POSITION"),
                                       QStringLiteral("_ALBUM"), QStringLiteral("_CREAT"), QStringLiteral("CREA"),
                                       // interest flags towards the submitter, the preferred parents of several
                                       QStringLiteral("ANCI"), QStringLiteral("DESI"), QStringLiteral("_PREF")};
    return tags.contains(tag);
}

QString stripCalendarEscape(QString date)
{
    // Takes off the Gregorian escape alone: its 13 characters go, so "@#DGREGORIAN@ 4 MAY 1870"
    // becomes "4 MAY 1870". The escape of another calendar stays in the text, as the days after it
    // are not Gregorian. The date readers and addEvent both go through here, which makes a result
    // read ahead fit the text that is stored.
    date = date.trimmed();
    if (date.startsWith(QLatin1String("@#DGREGORIAN@"), Qt::CaseInsensitive)) date = date.mid(13).trimmed();
    return date;
}

qint64 pedigreeType(const QString& value)
{
    // Matches by the beginning of the word, so "adopted" and "Adoption" both give 1. Whatever is
    // not recognised, "birth" and an empty value among them, gives 0. The callers keep the
    // greatest number they meet for a child, so the order of these numbers decides which statement
    // wins.
    const QString v = value.trimmed().toLower();
    if (v.startsWith(QLatin1String("adopt"))) return 1;
    if (v.startsWith(QLatin1String("step"))) return 2;
    if (v.startsWith(QLatin1String("foster"))) return 3;
    return 0;
}

// The additional-name type of a NAME TYPE value; -1 for the married name,
// which the person keeps in "marriedName" when free.
qint64 additionalNameType(const QString& value)
{
    // An empty or unknown TYPE ends at 2, so a second NAME without a TYPE becomes an additional
    // name of that kind. The number 3 is not given here: addName puts it in place of -1 when the
    // person's married name is taken already.
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("birth") || v == QLatin1String("maiden")) return 0;
    if (v == QLatin1String("artist") || v == QLatin1String("artist's")) return 1;
    if (v == QLatin1String("married")) return -1;
    if (v == QLatin1String("double-barrelled")) return 4;
    if (v == QLatin1String("family")) return 5;
    if (v == QLatin1String("variation") || v == QLatin1String("fone") || v == QLatin1String("romn")) return 6;
    if (v == QLatin1String("nickname") || v == QLatin1String("nick")) return 7;
    if (v == QLatin1String("adoptive") || v == QLatin1String("adopted")) return 8;
    if (v == QLatin1String("formal")) return 9;
    if (v == QLatin1String("religious")) return 10;
    return 2; // aka, immigrant and everything else
}

// What a structure is filled into: an object, or (a new tree's events,
// citations and notes) a row written without the object layer.
struct Target {
    // At most one of the two pointers is set, and neither is owned. The one-argument constructors
    // are deliberately not explicit: helpers take a Target, and callers hand them an object or a
    // row as it is.
    BaseObject* object = nullptr;
    GedcomRowWriter::Row* row = nullptr;
    Target() = default;
    Target(BaseObject* o) : object(o) {}
    Target(GedcomRowWriter::Row* r) : row(r) {}
    bool isNull() const { return !object && !row; }
    // The ID that rows use to point at this target, for objects and rows alike; 0 when there is no
    // target. Pairs of these IDs are also the key under which child relations are found.
    qint64 id() const { return object ? object->objectID() : row ? row->id : 0; }
    const Platform::EntityDescription* entity() const { return object ? object->entity() : row ? row->entity : nullptr; }
};

// Structures that need an object to hang on (media links, labels, to-dos):
// an event holding one is made as an object even when events go as rows.
bool needsObject(const GedcomNode& node)
{
    // Looks at the lines under the node at every depth but not at the node's own tag. A picture
    // below a citation below an event is therefore found from the event and from the person or
    // family record around it, and both decide alike.
    for (const GedcomNode& child : node.childNodes()) {
        const QString& tag = child.tag();
        if (tagIs(tag, "OBJE") || tagIs(tag, "_LABEL") || tagIs(tag, "_TODO")) return true;
        if (needsObject(child)) return true;
    }
    return false;
}

// A person or family of the builder: an object, or (a new tree's records
// that hold nothing needing an object) a row kept until the record is done.
struct RecordRef {
    // The object is held by reference; the row is a plain pointer. Create sets one of the two for
    // a record, and target() hands out whichever it is.
    Platform::Ref<BaseObject> object;
    GedcomRowWriter::Row* row = nullptr;
    Target target() const { return object ? Target(object.get()) : Target(row); }
    bool isNull() const { return !object && !row; }
};

// What of a person record can only hang on a person object: additional names
// (a further NAME, nicknames, variants, ALIA, a second married name), facts,
// associates, and whatever needsObject finds.
bool personRecordNeedsObject(const GedcomNode& record)
{
    // Has to say true for whatever makes fillPerson or addName use the person object, because for
    // a row that pointer is null. A new branch there that needs the object needs its counterpart
    // here.
    if (needsObject(record)) return true;
    int names = 0;
    for (const GedcomNode& child : record.childNodes()) {
        const QString& tag = child.tag();
        if (tagIs(tag, "NAME")) {
            // The first NAME fits the person's own fields. From the second on a name may need an
            // AdditionalName, which hangs on a person object.
            if (++names > 1) return true;
            for (const GedcomNode& sub : child.childNodes())
                if (tagIs(sub.tag(), "NICK") || tagIs(sub.tag(), "FONE") || tagIs(sub.tag(), "ROMN")) return true;
        } else if (tagIs(tag, "ASSO") || tagIs(tag, "ALIA") || tagIs(tag, "_MARNM")) {
            // This is _MARNM directly under the person. Under a NAME it merely sets the
            // marriedName field, which a row has too, so there it does not count.
            return true;
        } else if (EventCatalogue::eventTypeForGedcomTag(EventKind::Person, tag) < 0 && EventCatalogue::factTypeForGedcomTag(tag) >= 0) {
            // Asked in the same order as in fillPerson: a tag that is known as an event is an
            // event, even if the fact list knows it as well. Only what is left over as a fact asks
            // for an object.
            return true;
        }
    }
    return false;
}

// Call prepare() once and then step() until it returns true. The Builder writes into the lists and
// counts handed to it by reference, so they have to outlive it. Given a GedcomRowWriter it makes
// rows where it can; without one everything becomes objects of the context.
class Builder {
public:
    // An empty folder is left out when media files are looked for. With importMedia off, makeMedia
    // returns before it looks for any file and reports no file as missing.
    struct Settings {
        bool importMedia = true;
        QString gedFolder;
        QString mediaFolder;
    };

    // With rows, events, citations and notes are written as rows through it.
    Builder(Platform::ManagedObjectContext& context, const GedcomParser& parser, Settings settings, QList<GedcomDroppedLine>& dropped,
            QList<GedcomInvalidDate>& invalid, GedcomImportStatistics& statistics, QStringList& copiedMediaFiles,
            QStringList& outsideMediaFiles, GedcomRowWriter* rows = nullptr)
        : context_(context), settings_(std::move(settings)), dropped_(dropped), invalid_(invalid), stats_(statistics),
          copiedMediaFiles_(copiedMediaFiles), outsideMediaFiles_(outsideMediaFiles), rows_(rows)
    {
        // The passes walk this list by position three times, and recordTargets_ is matched to it
        // by that position. Its order must not change after prepare().
        records_ = parser.records();
        lineCount_ = parser.lineCount();
        // These values serve rows alone. A citation row gets the default assessments one by one,
        // and a person row's cached names are formatted by finishPersonRow; reading the settings
        // here saves asking again for each person and citation.
        if (rows_) {
            citationDefaults_ = SourceRelation::defaultAssessments();
            nameFormat_ = Person::nameFormat();
            sortingNameFormat_ = Person::nameFormatForSorting();
            sortingNameHasPrefix_ = Person::nameFormatForSortingIncludesNamePrefix();
        }
    }

    // The readers use records_ and the date arrays of this object, so they have to end before the
    // members go. Destroying a std::thread that was not joined would also end the program.
    ~Builder() { stopReadingDates(); }
    // A copy would leave the reading threads pointing at the first object, as they capture its
    // address.
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // Must run before the first step(): create() writes to recordTargets_ by index, and it is
    // given its size there.
    void prepare();
    // Applies up to budget records; true when all is done.
    bool step(int budget);
    double fraction() const
    {
        // The three passes count alike, one third each. With 1000 records, record 500 of the fill
        // pass gives (2 * 1000 + 500) / 3000, about 0.83. A file without records counts as done,
        // which also avoids dividing by zero.
        const double total = double(records_.size()) * 3;
        if (total <= 0) return 1;
        return std::min(1.0, (double(int(phase_)) * records_.size() + index_) / total);
    }
    // Records are only made and linked before the fill pass: saving then would
    // write rows that the fill rewrites.
    bool isFilling() const { return phase_ >= Phase::Fill; }
    // When the fill pass began (for the import's phases); unset before.
    std::optional<std::chrono::steady_clock::time_point> fillStarted() const { return fillStarted_; }

private:
    // The numbers matter: step() goes to the next phase by adding one, fraction() multiplies by
    // them, and isFilling() compares them. A new phase needs its place in the order and a change
    // of the 3 in fraction().
    enum class Phase { Create = 0, Link = 1, Fill = 2, Done = 3 };

    bool citesSources(const Target& record) const
    {
        // Notes are not checked this way by their tag but by what holds them: a SOUR under a NOTE
        // is cited by the record with the note, and that works only if its entity can hold
        // citations.
        return !record.isNull() && record.entity()->isKindOfEntity(context_.entity(QStringLiteral("SourceContainer")));
    }
    void setValue(const Target& target, const QString& key, const QVariant& value)
    {
        // The one place where objects and rows part for plain values. A null target is passed over
        // without a word.
        if (target.object) target.object->setValueForKey(value, key);
        else if (target.row) rows_->setValue(target.row, key, value);
    }
    void setText(const Target& target, const char* key, const QString& value)
    {
        // An empty text is not stored. The field then stays as it was, so an empty line further
        // down does not wipe out a value set earlier.
        if (!value.isEmpty()) setValue(target, keyText(key), value);
    }
    // A key given as a literal, as one text for the whole import: rows look
    // their properties up by where a key's text lives, and a text made per
    // call would never be found.
    const QString& keyText(const char* key)
    {
        // The table is searched by the address of the literal, not by its characters. So key has
        // to be a string literal, or at least text that stays where it is during the import. The
        // returned reference is meant for use at once: adding another key may move the table's
        // entries.
        auto found = keyTexts_.constFind(key);
        if (found == keyTexts_.cend()) found = keyTexts_.insert(key, QString::fromLatin1(key));
        return found.value();
    }
    QVariant valueOf(const Target& target, const QString& key) const
    {
        if (target.object) return target.object->valueForKey(key);
        return target.row ? rows_->value(target.row, key) : QVariant();
    }
    qint64 toOneOf(const Target& target, const QString& key) const
    {
        // Gives the ID of the destination, or 0 for none, so callers can use the result as a test
        // for "is set" and compare it with another target's id().
        if (target.object) {
            const ManagedObjectRef destination = target.object->objectForKey(key);
            return destination ? destination->objectID() : 0;
        }
        return target.row ? rows_->toOne(target.row, key) : 0;
    }
    // Object to object, or a row's to-one by ID (records made as objects are
    // never given a row as destination: see markRecordsNeedingObjects).
    void setToOneOf(const Target& target, const QString& key, const Target& destination)
    {
        if (target.object) target.object->setObjectForKey(destination.object, key);
        else if (target.row) rows_->setToOne(target.row, key, destination.id());
    }
    // Which persons and families of a new tree must be objects.
    void markRecordsNeedingObjects();
    // A person's row is complete: its cached names are worked out and it goes.
    void finishPersonRow(GedcomRowWriter::Row* row);
    // The owner's cached dates from the events that went as rows (and the
    // objects among them), written once when its record is done.
    void applyCachedDates(const Target& owner, bool isPerson);
    ManagedObjectRef insert(const char* entity) { return context_.insertNewObject(QLatin1String(entity)); }
    void set(ManagedObject* object, const char* key, const QString& value)
    {
        if (!value.isEmpty()) object->setValueForKey(value, keyText(key));
    }

    // Reports this line alone. Lines under it are left to the caller, which may still use them or
    // drop them one by one.
    void drop(const GedcomNode& node, const QString& reason, const Where* where)
    {
        GedcomDroppedLine line;
        line.lineNumber = node.lineNumber();
        line.text = lineText(node);
        line.reason = reason;
        line.superTags = superTagsOf(where);
        dropped_.append(std::move(line));
    }
    // The line and every line under it.
    void dropSubtree(const GedcomNode& node, const QString& reason, const Where* where)
    {
        // The line comes first and then the ones under it, as in the file, all with the same
        // reason. The children share the Where made here, so their chain of tags is built once
        // however many there are.
        drop(node, reason, where);
        const Where here{where, node.tag()};
        for (const GedcomNode& child : node.childNodes()) dropSubtree(child, reason, &here);
    }
    void notImported(const GedcomNode& node, const Where* where) { dropSubtree(node, QStringLiteral("not imported"), where); }

    void create(const GedcomNode& record, qsizetype index);
    void link(const GedcomNode& record);
    void fill(const GedcomNode& record, qsizetype index);
    void finish();

    void fillPerson(const Target& person, const GedcomNode& record);
    void fillFamily(const Target& family, const GedcomNode& record);
    void fillSource(ManagedObject* source, const GedcomNode& record);
    void fillRepository(ManagedObject* repository, const GedcomNode& record);
    // The first medium of the record reports what it could not place.
    void fillMediaRecord(BaseMedia* media, const GedcomNode& record, bool report);
    void fillNoteRecord(const GedcomNode& record);

    // True means that the line was dealt with, which includes lines passed over on purpose. On
    // false nothing was stored, and the caller reports the line. The two flags say whether
    // citations and media are accepted for this kind of record.
    bool handleCommon(const Target& record, const GedcomNode& child, const Where& where, bool citations, bool media);
    void addNote(const Target& record, const GedcomNode& node, const Where& where);
    void addNoteText(const Target& record, const QString& text);
    void addCitation(const Target& container, const GedcomNode& node, const Where& where);
    void addMediaLink(BaseObject* container, const GedcomNode& node, const Where& where);
    void addToDo(BaseObject* record, const GedcomNode& node, const Where& where);
    void addLabel(BaseObject* record, const QString& title);
    void addName(const Target& person, const GedcomNode& node, bool primary, const Where& where);
    void addEvent(const Target& owner, EventKind kind, qint64 type, const GedcomNode& node, const Where& where);
    void addFact(Person* person, qint64 type, const GedcomNode& node, const Where& where);
    void addAssociate(Person* person, const GedcomNode& node, const Where& where);
    void addChildOf(const Target& person, const GedcomNode& node, const Where& where);
    void addSpouseOf(const Target& person, const GedcomNode& node, const Where& where);
    // A child in a family: an object, or (new trees) a row kept until the end,
    // since a later FAMC may still raise its type.
    struct ChildLink {
        // Which of the two is set depends on the whole import, not on the family: rows when there
        // is a row writer, objects otherwise. typeOf and setType rely on one of them being there.
        ManagedObjectRef object;
        GedcomRowWriter::Row* row = nullptr;
    };
    ChildLink childRelation(const Target& family, const Target& child);
    qint64 typeOf(const ChildLink& link) const
    {
        return (link.object ? link.object->valueForKey(QStringLiteral("type")) : rows_->value(link.row, QStringLiteral("type"))).toLongLong();
    }
    void setType(const ChildLink& link, qint64 type)
    {
        if (link.object) link.object->setValueForKey(type, QStringLiteral("type"));
        else rows_->setValue(link.row, QStringLiteral("type"), type);
    }
    Platform::Ref<Place> placeFor(const QStringList& components);
    // The place of a PLAC text, looked up by the text as written: files name
    // the same places over and over.
    struct PlaceEntry {
        // Null when the text holds no place, for example when it is nothing but commas. The entry
        // is kept all the same, so the text is not taken apart again.
        Platform::Ref<Place> place;
        QList<QVariant> eventValues;   // the place's text as event rows take it; made on first use
        bool hasCoordinate = false;    // known to have one (false: not known)
    };
    // The pointer leads into placesByText_ and is good until another text is added there. addEvent
    // holds it while it adds notes and citations, which do not look up places.
    PlaceEntry* placeEntryFor(QStringView text);
    // One medium per FILE of an OBJE structure.
    QList<BaseMediaRef> makeMedia(const GedcomNode& node, const Where& where, bool isRecord);
    QString resolveMediaFile(const QString& file) const;
    bool isInsideImportFolders(const QString& path) const;
    QString addressText(const GedcomNode& node, QList<QPair<QString, QString>>* extras) const;
    QString noteRecordText(QStringView xref);
    ManagedObjectRef inlineSource(const QString& text);
    ManagedObjectRef repositoryNamed(const QString& name);

    Platform::ManagedObjectContext& context_;
    Settings settings_;
    QList<GedcomDroppedLine>& dropped_;
    QList<GedcomInvalidDate>& invalid_;
    GedcomImportStatistics& stats_;
    QStringList& copiedMediaFiles_;   // paths in the tree's media folder, removed again when the import is abandoned
    QStringList& outsideMediaFiles_;  // real paths of media taken from outside the GEDCOM's (and the media) folder
    QList<GedcomNode> records_;
    Phase phase_ = Phase::Create;
    // The record that step() takes next in the current pass; set back to 0 at the end of each
    // pass.
    qsizetype index_ = 0;
    std::optional<std::chrono::steady_clock::time_point> fillStarted_;

    // Keyed by views into the parser's text, which outlives the builder: no
    // string is made per record or per lookup.
    QHash<QStringView, RecordRef> persons_;
    QHash<qint64, RecordRef> unnamedPersons_; // by line number
    QHash<QStringView, RecordRef> families_;
    // The person or family each record made, by the record's place in the
    // file: the fill finds it without a lookup by cross-reference.
    std::vector<RecordRef> recordTargets_;
    // New trees: the persons (by xref, or line number when unnamed) and families that must be objects.
    QSet<QStringView> objectPersons_;
    QSet<qint64> objectUnnamedPersons_;
    QSet<QStringView> objectFamilies_;
    QList<GedcomRowWriter::Row*> familyRows_;   // written at the end: a later FAMS may still fill in a partner
    QHash<QStringView, ManagedObjectRef> sources_;
    QHash<QStringView, ManagedObjectRef> repositories_;
    QHash<QStringView, QList<BaseMediaRef>> media_;   // OBJE records; empty when no file was imported
    QHash<QStringView, GedcomNode> noteRecords_;
    // Note records whose text was asked for at least once. What is in noteRecords_ but not here is
    // reported by finish().
    QSet<QStringView> usedNoteRecords_;
    // Keyed by placeKey, so two spellings that give the same four parts lead to the same Place.
    QHash<QString, Platform::Ref<Place>> places_;
    // Keyed by views into the parser's text, like the records.
    QHash<QStringView, PlaceEntry> placesByText_;
    QHash<QString, LabelRef> labels_;
    QHash<QString, ManagedObjectRef> toDos_;
    QHash<QString, ManagedObjectRef> inlineSources_;
    QHash<QString, ManagedObjectRef> repositoriesByName_;
    // Keyed by the address as written for a web medium and by the absolute path for a file. A
    // picture used by twenty persons is copied once and linked twenty times.
    QHash<QString, BaseMediaRef> mediaByFile_;
    // Keyed by family ID and child ID. A child is mostly named twice, by CHIL in the family and by
    // FAMC in the person, and both have to reach the same relation.
    QHash<QPair<qint64, qint64>, ChildLink> childRelations_;
    QHash<qint64, QList<GedcomRowWriter::Row*>> childrenOfFamilies_;   // child relation rows by family ID, in the family's order
    GedcomRowWriter* rows_ = nullptr;
    QHash<const char*, QString> keyTexts_;
    QList<QPair<QString, qint64>> citationDefaults_;
    // An owner's events as far as its cached dates go, with what their dates
    // read as where the readers ahead read all of them.
    struct OwnerEvents {
        QList<PersonDates::EventTypeAndDate> events;
        QList<QVariant> dates;
        bool allRead = true;
    };
    QHash<qint64, OwnerEvents> ownerEvents_;   // by owner ID, in the order of linking
    qint64 nameFormat_ = 0;
    qint64 sortingNameFormat_ = 0;
    bool sortingNameHasPrefix_ = false;
    std::vector<std::thread> dateReaders_;
    // Set when the Builder goes, so that a cancelled import does not wait until the readers have
    // gone through their whole share.
    std::atomic<bool> stopDateReaders_{false};
    // What the readers found of each DATE line: 0 not read (yet), 1 a date
    // (its milliseconds in dateMsecs_), 2 no date.
    std::unique_ptr<std::atomic<quint8>[]> dateValidity_;
    // Both arrays are indexed by line number and have one entry more than lineCount_, since line
    // numbers up to and including the count are looked up.
    std::unique_ptr<std::atomic<qint64>[]> dateMsecs_;
    qint64 lineCount_ = 0;
    // What the (stripped) text of the DATE line reads as, as read ahead: a
    // date, or nil for no date; false where it was not read ahead.
    bool dateReadAhead(qint64 line, QVariant* date) const
    {
        // The acquire here belongs to the release in the reader. A reader stores the milliseconds
        // first and the mark after them, so whoever sees mark 1 sees the matching milliseconds. If
        // the reader has not come to the line yet, the mark is 0 and the caller reads the date
        // itself; nothing waits. The line -1 of an event without a date falls out by the range
        // test.
        const quint8 known = dateValidity_ && line >= 0 && line <= lineCount_ ? dateValidity_[line].load(std::memory_order_acquire) : 0;
        if (known == 1) *date = QDateTime::fromMSecsSinceEpoch(dateMsecs_[line].load(std::memory_order_relaxed), Qt::UTC);
        else *date = QVariant();
        return known != 0;
    }
    void startReadingDates();
    void stopReadingDates();
};

void Builder::applyCachedDates(const Target& target, bool isPerson)
{
    // Without a row writer nothing is gathered in ownerEvents_. With one, the entry may be older
    // than the record's own fill: a child's sealing read in the link pass waits here until the
    // child's record is done.
    if (!rows_) return;
    const auto it = ownerEvents_.constFind(target.id());
    if (it == ownerEvents_.cend()) return;
    const OwnerEvents& owned = it.value();
    QList<QVariant> values;
    // The dates are handed along only if each of the owner's events had its date read ahead. One
    // gap makes the list unusable as a whole, and then the events go alone with their date texts.
    if (owned.allRead)
        values = isPerson ? PersonDates::cachedDatesForEvents(owned.events, owned.dates) : FamilyDates::cachedMarriageDateForEvents(owned.events, owned.dates);
    else
        values = isPerson ? PersonDates::cachedDatesForEvents(owned.events) : FamilyDates::cachedMarriageDateForEvents(owned.events);
    // Keys and values run side by side: the value at i belongs to the key at i.
    const QStringList& keys = isPerson ? PersonDates::cachedDateKeys() : FamilyDates::cachedMarriageDateKeys();
    BaseObject* owner = target.object;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (!owner) {
            rows_->setValue(target.row, keys.at(i), values.at(i));
            continue;
        }
        // An object is touched only where the value differs, so that a person whose dates stay the
        // same is not marked as changed. Validity is compared on its own, to keep "no date" apart
        // from a date.
        const QVariant current = owner->primitiveValueForKey(keys.at(i));
        if (current.isValid() == values.at(i).isValid() && current == values.at(i)) continue;
        owner->changeValueForKey(keys.at(i), [&] { owner->setPrimitiveValue(values.at(i), keys.at(i)); });
    }
    // The owner's events are used up. Letting the entry go keeps the table small while a large
    // file is filled.
    ownerEvents_.erase(it);
}

QString placeKey(const QStringList& components)
{
    // Joined with a control character instead of a comma, because the place part may hold commas
    // itself: "A, B" without a county must not equal "A" in the county "B". Both callers pass the
    // parts in the order place, county, state, country, already trimmed.
    return components.join(QChar(0x1f));
}

// Decides before anything is made, because create() has to know for each record and a row is not
// turned into an object later. First each record is judged by its own lines, then what points at
// whom is followed.
void Builder::markRecordsNeedingObjects()
{
    // An object points at objects only: a family made as an object takes its
    // partners as objects, an associate or a child's sealing needing an
    // object makes the person it names one.
    // Whether each record itself holds what needs an object: a read of the
    // whole file, on several threads for a large one (records are only read).
    const qsizetype count = records_.size();
    // One byte per record and not a vector<bool>: that would pack neighbouring records into one
    // byte, and two threads writing at the border of their shares would spoil each other's result.
    std::vector<char> holdsObjectData(size_t(count), 0);
    const auto decide = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const GedcomNode& record = records_.at(i);
            if (is(record, "INDI")) holdsObjectData[size_t(i)] = personRecordNeedsObject(record);
            else if (is(record, "FAM")) holdsObjectData[size_t(i)] = needsObject(record);
        }
    };
    // The number of processors may be reported as 0, hence the lower bound of 1. Below 5000
    // records this thread does the work alone.
    const int threads = count >= 5000 ? int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)) : 1;
    std::vector<std::thread> deciders;
    // Shares are cut by multiplying first, so they meet without a gap. 10001 records on four
    // threads give the borders 2500, 5000, 7500 and 10001; the share from 0 to 2500 is done on
    // this thread below.
    for (int t = 1; t < threads; ++t) deciders.emplace_back(decide, count * t / threads, count * (t + 1) / threads);
    decide(0, count / threads);
    // The results may be read only after this. From here on a single thread goes on, because the
    // sets filled below are not made for several writers.
    for (std::thread& decider : deciders) decider.join();
    for (qsizetype i = 0; i < count; ++i) {
        const GedcomNode& record = records_.at(i);
        if (is(record, "INDI")) {
            if (holdsObjectData[size_t(i)]) {
                // A person without a cross-reference cannot be found by name, so its line number
                // stands for it. create() asks in the same way.
                if (record.xrefView().isEmpty()) objectUnnamedPersons_.insert(record.lineNumber());
                else objectPersons_.insert(record.xrefView());
            }
            // This is about the person who is named, not the one who names. The link from an
            // AssociateRelation is made between objects, and addAssociate finds the other person
            // only if it is one.
            for (const GedcomNode& child : record.childNodes())
                if (is(child, "ASSO") && !child.pointerView().isEmpty()) objectPersons_.insert(child.pointerView());
        } else if (is(record, "FAM")) {
            if (holdsObjectData[size_t(i)]) objectFamilies_.insert(record.xrefView());
            // A sealing below CHIL becomes an event of the child. If it holds a picture, a label
            // or a to-do, that event is an object, and then the child it belongs to has to be one
            // as well.
            for (const GedcomNode& child : record.childNodes())
                if (is(child, "CHIL") && !child.pointerView().isEmpty() && needsObject(child)) objectPersons_.insert(child.pointerView());
        }
    }
    if (objectFamilies_.isEmpty()) return;
    // A second walk, because the set of families is complete only now and a partner may stand
    // before the family in the file. One round is enough: it adds persons but no families, so
    // nothing new follows from it.
    for (const GedcomNode& record : std::as_const(records_)) {
        if (is(record, "FAM") && objectFamilies_.contains(record.xrefView())) {
            for (const GedcomNode& child : record.childNodes())
                if ((is(child, "HUSB") || is(child, "WIFE")) && !child.pointerView().isEmpty()) objectPersons_.insert(child.pointerView());
        } else if (is(record, "INDI") && !record.xrefView().isEmpty()) {
            // The family may fail to name this person while the person names the family.
            // addSpouseOf then puts the person in as a partner, so it has to be an object just as
            // if HUSB or WIFE had named it.
            for (const GedcomNode& child : record.childNodes())
                if (is(child, "FAMS") && objectFamilies_.contains(child.pointerView())) objectPersons_.insert(record.xrefView());
        }
    }
}

// Has to come after the name, the dates and all other fields of the person, for the row is handed
// over in the last line.
void Builder::finishPersonRow(GedcomRowWriter::Row* row)
{
    PersonNameParts parts;
    parts.firstName = rows_->text(row, QStringLiteral("firstName"));
    parts.nameMiddle = rows_->text(row, QStringLiteral("nameMiddle"));
    parts.lastName = rows_->text(row, QStringLiteral("lastName"));
    parts.namePrefix = rows_->text(row, QStringLiteral("namePrefix"));
    parts.nameSuffix = rows_->text(row, QStringLiteral("nameSuffix"));
    // A person without a name keeps nil caches, as an object's do.
    const auto text = [](const QString& name) { return name.isNull() ? QVariant() : QVariant(name); };
    // As Person::fullNameForParts and fullNameForSortingForParts, with the
    // name formats read once per import instead of once per person.
    const QString fullName = Person::formattedName(parts, nameFormat_);
    rows_->setValue(row, QStringLiteral("cached_fullName"), text(fullName));
    // Sorted by the same format (the default) and nothing to leave out: the same text.
    const bool sameForSorting = sortingNameFormat_ == nameFormat_ && (sortingNameHasPrefix_ || parts.namePrefix.isEmpty());
    // Cleared only now, after the full name was made and the comparison above has looked at the
    // prefix. For a person with the prefix "Dr." and a sorting format without prefixes, the
    // comparison fails and the name is formatted a second time without it.
    if (!sortingNameHasPrefix_) parts.namePrefix.clear();
    rows_->setValue(row, QStringLiteral("cached_fullNameForSorting"),
                    text(sameForSorting ? fullName : Person::formattedName(parts, sortingNameFormat_)));
    rows_->finish(row);
}

// Events' dates are read once each and are mostly different: they are read
// ahead on other threads while records are made and linked, so that the fill
// finds them in the date parser's cache (which is shared and locked).
void Builder::startReadingDates()
{
    // One processor is left to the thread that makes the records, and three readers are the limit.
    // With one processor, or where the number is unknown and reported as 0, nothing is read ahead
    // and each date is read when its event is made.
    const int threads = std::min(int(std::thread::hardware_concurrency()) - 1, 3);
    if (threads < 1 || records_.size() < 5000) return;
    const qsizetype count = records_.size();
    // make_unique sets the entries to zero, which is the mark for "not read". The size follows the
    // line numbers rather than the dates: some room is wasted, but no table has to be locked.
    dateValidity_ = std::make_unique<std::atomic<quint8>[]>(size_t(lineCount_) + 1);
    dateMsecs_ = std::make_unique<std::atomic<qint64>[]>(size_t(lineCount_) + 1);
    for (int t = 0; t < threads; ++t) {
        const qsizetype from = count * t / threads, to = count * (t + 1) / threads;
        // The readers take records_ as it is and write to entries of their own lines, so they need
        // no lock against the passes that run meanwhile.
        dateReaders_.emplace_back([this, from, to] {
            pthread_setname_np(pthread_self(), "gedcom-dates");
            // The stop flag is looked at between records, so stopping waits for one record per
            // thread at most.
            for (qsizetype i = from; i < to && !stopDateReaders_.load(std::memory_order_relaxed); ++i) {
                const GedcomNode& record = records_.at(i);
                if (!is(record, "INDI") && !is(record, "FAM")) continue;
                for (const GedcomNode& event : record.childNodes()) {
                    // The date of the last change is bookkeeping and is not asked for later.
                    if (is(event, "CHAN")) continue;
                    // Looks one level below the event. A date further down, like that of a sealing
                    // under CHIL, is not found here; its mark stays 0 and addEvent reads it
                    // itself.
                    for (const GedcomNode& sub : event.childNodes())
                        if (is(sub, "DATE") && sub.lineNumber() >= 0 && sub.lineNumber() <= lineCount_) {
                            const QDateTime date = DateParser::dateFromString(stripCalendarEscape(sub.value()));
                            if (date.isValid()) dateMsecs_[sub.lineNumber()].store(date.toMSecsSinceEpoch(), std::memory_order_relaxed);
                            // Stored last and with release, so that the mark is not seen before
                            // the milliseconds it vouches for.
                            dateValidity_[sub.lineNumber()].store(date.isValid() ? 1 : 2, std::memory_order_release);
                        }
                }
            }
        });
    }
}

void Builder::stopReadingDates()
{
    // The flag first, then the joins; the other way round each reader would finish its share. With
    // no readers started, this does nothing.
    stopDateReaders_ = true;
    for (std::thread& reader : dateReaders_) reader.join();
    dateReaders_.clear();
}

void Builder::prepare()
{
    // Started first, so that the readers already work while this thread marks records and fetches
    // places.
    startReadingDates();
    // Room for every record at once instead of growing step by step.
    persons_.reserve(records_.size());
    // One slot per record, empty for the kinds that are neither person nor family. Sized here
    // since create() writes by index and does not append.
    recordTargets_.resize(size_t(records_.size()));
    families_.reserve(records_.size() / 3);
    if (rows_) markRecordsNeedingObjects();
    // Places and labels of an open tree are reused, looked up in memory: one
    // query per event would not do for a hundred thousand events.
    for (const ManagedObjectRef& object : context_.executeFetchRequest(Platform::FetchRequest(QStringLiteral("Place")))) {
        auto* place = dynamic_cast<Place*>(object.get());
        if (!place) continue;
        // Trimmed because placeComponents gives trimmed parts too; a stray blank in a stored place
        // would otherwise lead to a second place of the same name.
        const QStringList components = {place->place().trimmed(), place->county().trimmed(), place->state().trimmed(), place->country().trimmed()};
        const QString key = placeKey(components);
        // If the tree already has two places with the same four parts, the first one fetched is
        // used for the whole import.
        if (!places_.contains(key)) places_.insert(key, Platform::Ref<Place>(place));
    }
    for (const ManagedObjectRef& object : context_.executeFetchRequest(Platform::FetchRequest(QStringLiteral("Label")))) {
        LabelRef label = Platform::ref_cast<Label>(object);
        if (label && !labels_.contains(label->title())) labels_.insert(label->title(), label);
    }
}

bool Builder::step(int budget)
{
    // A change of phase uses up one unit of the budget like a record does. 1000 records take 3 *
    // 1000 + 3 rounds, so with a budget of 500 the seventh call returns true. The budget has to be
    // above zero, or nothing moves on.
    while (budget-- > 0 && phase_ != Phase::Done) {
        if (index_ >= records_.size()) {
            index_ = 0;
            // The next pass starts over with the first record. finish() is called right here when
            // the last pass ends, so it runs once and before the caller hears that all is done.
            phase_ = Phase(int(phase_) + 1);
            if (phase_ == Phase::Fill) fillStarted_ = std::chrono::steady_clock::now();
            if (phase_ == Phase::Done) finish();
            continue;
        }
        // Counted on before the work, so fraction() includes the record that was just handled.
        const qsizetype index = index_++;
        const GedcomNode& record = records_.at(index);
        switch (phase_) {
        case Phase::Create: create(record, index); break;
        case Phase::Link: link(record); break;
        case Phase::Fill: fill(record, index); break;
        case Phase::Done: break;
        }
    }
    return phase_ == Phase::Done;
}

// Makes what other records may point at, mostly still empty. Contents wait for the fill pass, when
// the target of a pointer is known wherever it stands in the file.
void Builder::create(const GedcomNode& record, qsizetype index)
{
    const QStringView xref = record.xrefView();
    // Without a tag on purpose: the lines dropped here are records themselves or stand in a media
    // record, whose own tag makeMedia adds.
    const Where where{nullptr, QStringView()};
    if (is(record, "INDI")) {
        RecordRef person;
        // Without a row writer everything is an object. Otherwise markRecordsNeedingObjects has
        // decided, by cross-reference or, where there is none, by line number.
        const bool asObject = !rows_ || (xref.isEmpty() ? objectUnnamedPersons_.contains(record.lineNumber()) : objectPersons_.contains(xref));
        if (asObject) person.object = Platform::ref_cast<Person>(insert("Person"));
        else person.row = rows_->makeRow(QStringLiteral("Person"), true); // filled (and given memory) in its turn
        // The fill pass takes the person from this slot by the record's position.
        recordTargets_[size_t(index)] = person;
        if (!xref.isEmpty()) {
            if (person.object) setValue(person.target(), QStringLiteral("gedcomID"), xref.toString());
            persons_.insert(xref, person);
        } else {
            // Nothing points at it, but it points at others: filled with the rest.
            unnamedPersons_.insert(record.lineNumber(), person);
        }
        ++stats_.persons;
    } else if (is(record, "FAM")) {
        RecordRef family;
        if (!rows_ || objectFamilies_.contains(xref)) family.object = Platform::ref_cast<Family>(insert("Family"));
        else {
            family.row = rows_->makeRow(QStringLiteral("Family"));
            // Family rows are not finished in their turn like persons. They are gathered here and
            // written by finish().
            familyRows_.append(family.row);
        }
        families_.insert(xref, family);
        recordTargets_[size_t(index)] = family;
        ++stats_.families;
    } else if (is(record, "SOUR")) {
        sources_.insert(xref, insert("Source"));
        ++stats_.sources;
    } else if (is(record, "REPO")) {
        repositories_.insert(xref, insert("SourceRepository"));
        ++stats_.repositories;
    } else if (is(record, "OBJE")) {
        // Media are made completely in this pass, files copied included. The entry is made even
        // when the list is empty: addMediaLink can then tell a medium that was not imported, and
        // was reported here, from one that the file does not have.
        media_.insert(xref, makeMedia(record, where, true));
    } else if (is(record, "NOTE")) {
        if (!xref.isEmpty()) noteRecords_.insert(xref, record);
    } else if (is(record, "HEAD") || is(record, "TRLR") || is(record, "SUBM") || is(record, "SUBN")) {
        // The file's own description: nothing of the tree.
    } else {
        // An unknown kind of record is reported with all its lines; there is no line above it,
        // hence no Where.
        dropSubtree(record, QStringLiteral("record kind not imported"), nullptr);
    }
}

void Builder::link(const GedcomNode& record)
{
    // Partners and children are linked from the family's side before any person is filled. So the
    // family's own order of children counts, and FAMC and FAMS in the persons find the links
    // already made.
    if (!is(record, "FAM")) return;
    const Target family = families_.value(record.xrefView()).target();
    if (family.isNull()) return;
    const Where where{nullptr, record.tag()};
    for (const GedcomNode& child : record.childNodes()) {
        const bool husband = is(child, "HUSB"), wife = is(child, "WIFE"), kid = is(child, "CHIL");
        // The family's events, notes and other lines have their turn in the fill pass.
        if (!husband && !wife && !kid) continue;
        const Target person = persons_.value(child.pointerView()).target();
        if (person.isNull()) {
            drop(child, child.pointerView().isEmpty() ? QStringLiteral("no person named") : QStringLiteral("the person it names is not in the file"), &where);
            continue;
        }
        if (husband || wife) {
            const QString key = husband ? QStringLiteral("man") : QStringLiteral("woman");
            // The first HUSB and the first WIFE win; a second one of the same kind is reported
            // instead of replacing the first.
            if (toOneOf(family, key)) drop(child, QStringLiteral("the family has this partner already"), &where);
            else setToOneOf(family, key, person);
            continue;
        }
        const ChildLink relation = childRelation(family, person);
        // The father's and the mother's statement share one number, and the greater one is kept.
        // "_FREL Natural" gives 0 and "_MREL Adopted" gives 1, so the child counts as adopted.
        qint64 type = 0;
        for (const GedcomNode& sub : child.childNodes()) {
            if (is(sub, "_FREL") || is(sub, "_MREL")) type = std::max(type, pedigreeType(sub.value()));
            else if (is(sub, "SLGC")) {
                // The child's sealing to these parents is the child's event.
                const Where here{&where, child.tag()};
                addEvent(person, EventKind::Person, EventCatalogue::eventTypeForGedcomTag(EventKind::Person, sub.tag()), sub, here);
            } else if (!isBookkeeping(sub.tag())) {
                const Where here{&where, child.tag()};
                notImported(sub, &here);
            }
        }
        // 0 is not written: the relation then keeps the type it was made with.
        if (type) setType(relation, type);
    }
}

// Returns the one relation between this family and this child and makes it when it is first asked
// for. A child named by CHIL and again by FAMC therefore stands once in the family.
Builder::ChildLink Builder::childRelation(const Target& family, const Target& child)
{
    const QPair<qint64, qint64> key(family.id(), child.id());
    const auto found = childRelations_.constFind(key);
    if (found != childRelations_.cend()) return found.value();
    ChildLink relation;
    if (rows_) {
        relation.row = rows_->makeRow(QStringLiteral("ChildRelation"));
        rows_->setToOne(relation.row, QStringLiteral("child"), child.id());
        rows_->setToOne(relation.row, QStringLiteral("family"), family.id());
        // The order of this list becomes the order of the children. As the link pass comes first,
        // children named by the family are in the family's order, and those known from a FAMC
        // alone follow after them.
        childrenOfFamilies_[family.id()].append(relation.row);
    } else {
        relation.object = insert("ChildRelation");
        relation.object->setObjectForKey(child.object, QStringLiteral("child"));
        // Added through the family's list instead of setting the family on the relation, so the
        // child takes the next place in it.
        family.object->addObject(relation.object.get(), QStringLiteral("childRelations"));
    }
    childRelations_.insert(key, relation);
    return relation;
}

void Builder::fill(const GedcomNode& record, qsizetype index)
{
    const QStringView xref = record.xrefView();
    if (is(record, "INDI")) {
        const Target person = recordTargets_[size_t(index)].target();
        // A person object got its gedcomID when it was made; a row gets it here, as nothing was
        // written into it before its turn.
        if (person.row && !xref.isEmpty()) rows_->setValue(person.row, QStringLiteral("gedcomID"), xref.toString());
        if (!person.isNull()) fillPerson(person, record);
    } else if (is(record, "FAM")) {
        // Families without a cross-reference share one entry, as in the link pass.
        const Target family = (xref.isEmpty() ? families_.value(xref) : recordTargets_[size_t(index)]).target();
        if (!family.isNull()) fillFamily(family, record);
    } else if (is(record, "SOUR")) {
        if (ManagedObject* source = sources_.value(xref).get()) fillSource(source, record);
    } else if (is(record, "REPO")) {
        if (ManagedObject* repository = repositories_.value(xref).get()) fillRepository(repository, record);
    } else if (is(record, "OBJE")) {
        const QList<BaseMediaRef> media = media_.value(xref);
        // An OBJE record with several files has made several media. Each gets the record's notes
        // and citations, but just the first reports, or each dropped line would be listed once per
        // file.
        for (qsizetype i = 0; i < media.size(); ++i) fillMediaRecord(media.at(i).get(), record, i == 0);
    } else if (is(record, "NOTE")) {
        fillNoteRecord(record);
    }
}

void Builder::finish()
{
    if (rows_) {
        // The child relations go now that nothing changes them, with their places in the families.
        for (auto it = childrenOfFamilies_.cbegin(); it != childrenOfFamilies_.cend(); ++it)
            for (qsizetype i = 0; i < it.value().size(); ++i) rows_->setPosition(it.value().at(i), QStringLiteral("family"), i);
        for (auto it = childRelations_.cbegin(); it != childRelations_.cend(); ++it)
            if (it.value().row) rows_->finish(it.value().row);
        childRelations_.clear();
        childrenOfFamilies_.clear();
        // Only now is it certain that no FAMS line will put another partner into a family.
        for (GedcomRowWriter::Row* row : std::as_const(familyRows_)) rows_->finish(row);
        familyRows_.clear();
    }
    // Just the NOTE line is reported here, as fillNoteRecord has listed the lines under it. The
    // order is that of the hash table, not that of the file.
    for (auto it = noteRecords_.cbegin(); it != noteRecords_.cend(); ++it)
        if (!usedNoteRecords_.contains(it.key())) drop(it.value(), QStringLiteral("note not attached to any record"), nullptr);
}

// ---- records ------------------------------------------------------------------

void Builder::fillPerson(const Target& person, const GedcomNode& record)
{
    // Set for records that personRecordNeedsObject made objects.
    auto* personObject = static_cast<Person*>(person.object);
    const Where where{nullptr, record.tag()};
    // Set by the first NAME line, which fills the person's own name fields. The ones after it
    // become additional names or the married name.
    bool hadName = false;
    // Several REFN lines have to share one field; they are gathered and joined as "12, A-7" after
    // the loop.
    QStringList references;
    for (const GedcomNode& child : record.childNodes()) {
        const QString& tag = child.tag();
        if (tagIs(tag, "NAME")) {
            addName(person, child, !hadName, where);
            hadName = true;
        } else if (tagIs(tag, "SEX")) {
            // Anything that does not start with F gives false, "M" and "X" alike. addSpouseOf
            // reads this field to choose a free partner's place, so it helps there when SEX stands
            // before FAMS.
            setValue(person, QStringLiteral("isFemale"), child.valueView().trimmed().startsWith(QLatin1Char('F'), Qt::CaseInsensitive));
        } else if (const qint64 type = EventCatalogue::eventTypeForGedcomTag(EventKind::Person, tag); type >= 0) {
            // Asked before the facts, in the same order as in personRecordNeedsObject. If the two
            // disagreed, a person made as a row could reach addFact without an object.
            addEvent(person, EventKind::Person, type, child, where);
        } else if (const qint64 fact = EventCatalogue::factTypeForGedcomTag(tag); fact >= 0) {
            addFact(personObject, fact, child, where);
        } else if (tagIs(tag, "FAMC")) {
            addChildOf(person, child, where);
        } else if (tagIs(tag, "FAMS")) {
            addSpouseOf(person, child, where);
        } else if (tagIs(tag, "ASSO")) {
            addAssociate(personObject, child, where);
        } else if (tagIs(tag, "REFN")) {
            if (!child.value().trimmed().isEmpty()) references << child.value().trimmed();
        } else if (tagIs(tag, "AFN")) {
            setText(person, "ancestralFileNumberID", child.value().trimmed());
        } else if (tagIs(tag, "_FSFTID") || tagIs(tag, "_FSID") || tagIs(tag, "_FID")
                   || tagIs(tag, "FSID")) {
            setText(person, "familySearchID", child.value().trimmed());
        } else if (tagIs(tag, "ALIA") && child.pointerView().isEmpty() && !child.value().trimmed().isEmpty()) {
            // An ALIA that holds a name is an additional name of kind 2, the one also used for
            // "aka". An ALIA that points at another record does not come here and is reported as
            // not imported.
            const GedcomImporter::NameParts parts = GedcomImporter::splitNameValue(child.value());
            Platform::Ref<AdditionalName> name = personObject->addAdditionName(2);
            if (name) {
                set(name.get(), "firstName", parts.given.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty));
                set(name.get(), "nameMiddle", parts.given.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty));
                set(name.get(), "lastName", parts.surname);
                set(name.get(), "nameSuffix", parts.suffix);
            }
        } else if (tagIs(tag, "_MARNM")) {
            // The first married name fills the person's own field; each further one becomes an
            // additional name of kind 3 with nothing but a last name.
            if (personObject->marriedName().isEmpty()) set(personObject, "marriedName", child.value().trimmed());
            else {
                Platform::Ref<AdditionalName> name = personObject->addAdditionName(3);
                if (name) set(name.get(), "lastName", child.value().trimmed());
            }
        } else if (!handleCommon(person, child, where, true, true)) {
            notImported(child, &where);
        }
    }
    if (!references.isEmpty()) setText(person, "referenceNumberID", references.join(QStringLiteral(", ")));
    // Both steps wait for the end of the record: the dates need its events, and the dates have to
    // be set before finishPersonRow hands the row over.
    applyCachedDates(person, true);
    if (person.row) finishPersonRow(person.row);
}

void Builder::fillFamily(const Target& family, const GedcomNode& record)
{
    const Where where{nullptr, record.tag()};
    for (const GedcomNode& child : record.childNodes()) {
        const QString& tag = child.tag();
        // Passed over without a report; the link pass has used them or has said why not.
        if (tagIs(tag, "HUSB") || tagIs(tag, "WIFE") || tagIs(tag, "CHIL")) continue; // linked before
        if (const qint64 type = EventCatalogue::eventTypeForGedcomTag(EventKind::Family, tag); type >= 0)
            addEvent(family, EventKind::Family, type, child, where);
        else if (!handleCommon(family, child, where, true, true))
            notImported(child, &where);
    }
    // The family's row is not finished here, because a person further down may still be put in as
    // a partner.
    applyCachedDates(family, false);
}

void Builder::fillSource(ManagedObject* source, const GedcomNode& record)
{
    const Where where{nullptr, record.tag()};
    // Sources and repositories are made as objects in a new tree as well, so that media, labels
    // and to-dos can hang on them directly.
    auto* base = dynamic_cast<BaseObject*>(source);
    for (const GedcomNode& child : record.childNodes()) {
        const QString& tag = child.tag();
        if (tagIs(tag, "TITL")) set(source, "title", child.value());
        else if (tagIs(tag, "AUTH")) set(source, "author", child.value());
        else if (tagIs(tag, "PUBL")) set(source, "publication", child.value());
        else if (tagIs(tag, "ABBR")) set(source, "abbreviation", child.value());
        else if (tagIs(tag, "TEXT")) set(source, "text", child.value());
        else if (tagIs(tag, "DATA")) {
            const Where data{&where, child.tag()};
            for (const GedcomNode& sub : child.childNodes()) {
                if (is(sub, "EVEN")) {
                    const Where even{&data, sub.tag()};
                    for (const GedcomNode& e : sub.childNodes()) {
                        if (is(e, "DATE")) set(source, "date", stripCalendarEscape(e.value()));
                        else if (is(e, "PLAC")) set(source, "place", e.value().trimmed());
                        else notImported(e, &even);
                    }
                } else if (is(sub, "DATE")) {
                    set(source, "date", stripCalendarEscape(sub.value()));
                } else if (is(sub, "AGNC")) {
                    set(source, "agency", sub.value());
                } else if (is(sub, "NOTE")) {
                    // A note under DATA becomes a note of the source; the chain with DATA in it
                    // serves the report alone.
                    addNote(base, sub, data);
                } else {
                    notImported(sub, &data);
                }
            }
        } else if (tagIs(tag, "REPO")) {
            ManagedObjectRef repository;
            if (!child.pointerView().isEmpty()) {
                repository = repositories_.value(child.pointerView());
                // Only the REPO line is reported. What stands under it, such as the call number,
                // belongs to the source and is still read below.
                if (!repository) drop(child, QStringLiteral("the repository it names is not in the file"), &where);
            } else if (!child.value().trimmed().isEmpty()) {
                repository = repositoryNamed(child.value().trimmed());
            }
            // Skipped without a repository, so a pointer that leads nowhere does not clear a
            // repository set by an earlier line.
            if (repository) source->setObjectForKey(repository.get(), QStringLiteral("sourceRepository"));
            const Where repo{&where, child.tag()};
            for (const GedcomNode& sub : child.childNodes()) {
                if (is(sub, "CALN")) {
                    // A source has one reference number, and the first CALN keeps it. The medium
                    // type goes by the same rule in a field of its own.
                    if (source->valueForKey(QStringLiteral("referenceNumber")).toString().isEmpty()) set(source, "referenceNumber", sub.value().trimmed());
                    const GedcomNode medium = sub.child(u"MEDI");
                    if (medium.isValid() && source->valueForKey(QStringLiteral("referenceType")).toString().isEmpty())
                        set(source, "referenceType", medium.value().trimmed());
                } else if (is(sub, "NOTE")) {
                    addNote(base, sub, repo);
                } else {
                    notImported(sub, &repo);
                }
            }
        } else if (tagIs(tag, "REFN")) {
            set(source, "referenceNumber", child.value().trimmed());
            set(source, "referenceType", child.childValue(u"TYPE").trimmed());
        } else if (!handleCommon(base, child, where, false, true)) {
            notImported(child, &where);
        }
    }
}

void Builder::fillRepository(ManagedObject* repository, const GedcomNode& record)
{
    const Where where{nullptr, record.tag()};
    auto* base = dynamic_cast<BaseObject*>(repository);
    for (const GedcomNode& child : record.childNodes()) {
        const QString& tag = child.tag();
        if (tagIs(tag, "NAME")) set(repository, "name", child.value().trimmed());
        else if (tagIs(tag, "ADDR")) {
            QList<QPair<QString, QString>> extras;
            set(repository, "address", addressText(child, &extras));
            // Phone, email and web address found inside the address fill a field only while it is
            // empty. A line of the record's own sets the field outright, whichever of the two
            // comes first.
            for (const auto& [key, value] : std::as_const(extras))
                if (repository->valueForKey(key).toString().isEmpty()) repository->setValueForKey(value, key);
        } else if (tagIs(tag, "PHON")) set(repository, "phoneNumber", child.value().trimmed());
        else if (tagIs(tag, "EMAIL") || tagIs(tag, "_EMAIL")) set(repository, "email", child.value().trimmed());
        else if (tagIs(tag, "WWW") || tagIs(tag, "_WWW") || tagIs(tag, "_URL"))
            set(repository, "url", child.value().trimmed());
        else if (!handleCommon(base, child, where, false, false)) notImported(child, &where);
    }
}

void Builder::fillMediaRecord(BaseMedia* media, const GedcomNode& record, bool report)
{
    const Where where{nullptr, record.tag()};
    for (const GedcomNode& child : record.childNodes()) {
        const QString& tag = child.tag();
        // FILE, FORM, TITL and the date were read when the medium was made.
        if (tagIs(tag, "FILE") || tagIs(tag, "FORM") || tagIs(tag, "TITL") || tagIs(tag, "_DATE")
            || tagIs(tag, "DATE") || tagIs(tag, "_TYPE") || tagIs(tag, "TYPE"))
            continue;
        if (tagIs(tag, "NOTE") && child.pointerView().isEmpty()) {
            // The first note written out in the record becomes the description. Once there is one,
            // further texts are added as notes; a note record that is pointed at goes through
            // handleCommon and is a note from the start.
            if (media->userDescription().isEmpty()) media->setUserDescription(child.value());
            else addNote(media, child, where);
        } else if (tagIs(tag, "BLOB")) {
            if (report) dropSubtree(child, QStringLiteral("embedded media data is not imported"), &where);
        } else if (!handleCommon(media, child, where, true, false)) {
            if (report) notImported(child, &where);
        }
    }
}

void Builder::fillNoteRecord(const GedcomNode& record)
{
    // The text itself is read by noteRecordText when something points at the note. What is left to
    // do here is to report lines under it that have no place in a Note.
    const Where where{nullptr, record.tag()};
    for (const GedcomNode& child : record.childNodes()) {
        if (isBookkeeping(child.tag()) || is(child, "REFN")) continue;
        notImported(child, &where);
    }
}

// ---- structures of every record -------------------------------------------------

bool Builder::handleCommon(const Target& record, const GedcomNode& child, const Where& where, bool citations, bool media)
{
    // Handles what may stand in nearly every record. Callers check their own tags first and come
    // here last, so a tag with a special meaning in one kind of record is taken there before the
    // general reading.
    const QString& tag = child.tag();
    if (tagIs(tag, "NOTE")) {
        addNote(record, child, where);
    } else if (tagIs(tag, "SOUR")) {
        if (!citations) return false;
        addCitation(record, child, where);
    } else if (tagIs(tag, "OBJE")) {
        // Records written as rows hold none of these (needsObject).
        if (!media || !record.object) return false;
        addMediaLink(record.object, child, where);
    } else if (tagIs(tag, "RESN")) {
        // "locked" is accepted without effect, for the tree has no such state here. Any other
        // unknown word returns false and is reported, so a restriction is not lost in silence.
        const QString v = child.value().trimmed().toLower();
        if (v == QLatin1String("privacy") || v == QLatin1String("confidential")) setValue(record, QStringLiteral("isPrivate"), true);
        else if (v != QLatin1String("locked")) return false;
    } else if (tagIs(tag, "_BOOKMARK")) {
        // A bare _BOOKMARK counts as yes. A different word, "N" for instance, sets the flag to
        // false.
        const QString v = child.value().trimmed().toUpper();
        setValue(record, QStringLiteral("isBookmarked"), v.isEmpty() || v == QLatin1String("Y") || v == QLatin1String("YES"));
    } else if (tagIs(tag, "_LABEL")) {
        // A label without a title is refused like one on a row, and the caller reports it. Records
        // that hold a _LABEL were made objects for this reason.
        if (child.value().trimmed().isEmpty() || !record.object) return false;
        addLabel(record.object, child.value().trimmed());
    } else if (tagIs(tag, "_TODO")) {
        if (!record.object) return false;
        addToDo(record.object, child, where);
    } else if (!isBookkeeping(tag)) {
        return false;
    }
    return true;
}

QString Builder::noteRecordText(QStringView xref)
{
    // Besides giving the text, this marks the note as used, and that keeps it off finish()'s list
    // of notes not attached to any record. Call it only when the text is really going to be used.
    const auto it = noteRecords_.constFind(xref);
    if (it == noteRecords_.cend()) return QString();
    usedNoteRecords_.insert(xref);
    return it.value().value();
}

void Builder::addNoteText(const Target& record, const QString& text)
{
    // A note of blanks makes nothing and is not counted. The test uses the trimmed text, but the
    // text is stored as written.
    if (record.isNull() || text.trimmed().isEmpty()) return;
    if (rows_) {
        GedcomRowWriter::Row* note = rows_->makeRow(QStringLiteral("Note"));
        rows_->setValue(note, QStringLiteral("text"), text);
        // The row points at its holder by ID, so it can be finished at once while the holder is
        // still being filled, and it does not matter whether the holder is a row or an object.
        rows_->setToOne(note, QStringLiteral("noteContainer"), record.id());
        rows_->finish(note);
    } else {
        ManagedObjectRef note = insert("Note");
        note->setValueForKey(text, QStringLiteral("text"));
        note->setObjectForKey(record.object, QStringLiteral("noteContainer"));
    }
    ++stats_.notes;
}

// Handles both a pointer to a NOTE record and a text written in place. Each use makes a Note of
// its own: a record named by three persons gives three notes with the same text.
void Builder::addNote(const Target& record, const GedcomNode& node, const Where& where)
{
    QString text;
    if (!node.pointerView().isEmpty()) {
        if (!noteRecords_.contains(node.pointerView())) {
            drop(node, QStringLiteral("the note it names is not in the file"), &where);
            return;
        }
        text = noteRecordText(node.pointerView());
    } else {
        text = node.value();
    }
    addNoteText(record, text);
    const Where here{&where, node.tag()};
    for (const GedcomNode& sub : node.childNodes()) {
        // A Note does not carry citations in this import; the source is cited by the record that
        // holds the note. Where that record cannot cite either, the line is reported.
        if (is(sub, "SOUR") && citesSources(record))
            addCitation(record, sub, here);
        else if (!isBookkeeping(sub.tag()))
            notImported(sub, &here);
    }
}

// A citation without a pointer holds the description of its source as text. The same text again
// leads to the same Source, so fifty citations of "Family bible" do not make fifty sources.
ManagedObjectRef Builder::inlineSource(const QString& text)
{
    ManagedObjectRef source = inlineSources_.value(text);
    if (source) return source;
    source = insert("Source");
    const QString firstLine = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    set(source.get(), "title", firstLine.left(250));
    // "Parish register\nVolume 4" gives the title "Parish register" and keeps both lines in text.
    // With a single line the title says it already.
    if (firstLine != text.trimmed()) set(source.get(), "text", text);
    inlineSources_.insert(text, source);
    ++stats_.sources;
    return source;
}

ManagedObjectRef Builder::repositoryNamed(const QString& name)
{
    // A repository given by name instead of by pointer; sources that write the same name share
    // one.
    ManagedObjectRef repository = repositoriesByName_.value(name);
    if (repository) return repository;
    repository = insert("SourceRepository");
    set(repository.get(), "name", name);
    repositoriesByName_.insert(name, repository);
    ++stats_.repositories;
    return repository;
}

void Builder::addCitation(const Target& container, const GedcomNode& node, const Where& where)
{
    ManagedObjectRef source;
    if (!node.pointerView().isEmpty()) {
        source = sources_.value(node.pointerView());
        if (!source) {
            // Without a source the citation has nothing to hang on, so its page, quality and notes
            // go to the report together with it.
            dropSubtree(node, QStringLiteral("the source it names is not in the file"), &where);
            return;
        }
    } else {
        QString text = node.value();
        const GedcomNode inlineText = node.child(u"TEXT");
        // Some files leave the SOUR line empty and write the source into a TEXT line below it;
        // that text then takes the place of the value.
        if (text.trimmed().isEmpty() && inlineText.isValid()) text = inlineText.value();
        if (text.trimmed().isEmpty()) {
            dropSubtree(node, QStringLiteral("a citation without a source"), &where);
            return;
        }
        source = inlineSource(text);
    }
    ManagedObjectRef citationObject;
    Target base;
    if (rows_) {
        base = rows_->makeRow(QStringLiteral("SourceRelation"));
        // Set before the lines of the citation are read, so that a QUAY further down replaces the
        // default quality. The source is an object, yet the row points at it by ID.
        for (const auto& [key, value] : std::as_const(citationDefaults_)) rows_->setValue(base.row, key, value);
        rows_->setToOne(base.row, QStringLiteral("source"), source->objectID());
        rows_->setToOne(base.row, QStringLiteral("sourceContainer"), container.id());
    } else {
        citationObject = insert("SourceRelation");
        citationObject->setObjectForKey(source.get(), QStringLiteral("source"));
        citationObject->setObjectForKey(container.object, QStringLiteral("sourceContainer"));
        base = dynamic_cast<BaseObject*>(citationObject.get());
    }
    ++stats_.citations;
    const Where here{&where, node.tag()};
    for (const GedcomNode& sub : node.childNodes()) {
        const QString& tag = sub.tag();
        if (tagIs(tag, "PAGE")) {
            setText(base, "page", sub.value());
        } else if (tagIs(tag, "QUAY")) {
            bool ok = false;
            // The tree counts the other way round, 0 for original to 2 for authored: 3 - 3 = 0, 3
            // - 2 = 1, 3 - 1 = 2. A QUAY of 0 would give 3, which is beyond the list, and is put
            // with authored. "high" or "5" is reported and the default stays.
            const int quay = sub.value().trimmed().toInt(&ok);
            // 3 original, 2 derivative, 1 and 0 authored (unreliable).
            if (ok && quay >= 0 && quay <= 3) setValue(base, QStringLiteral("quality"), qint64(quay == 0 ? 2 : 3 - quay));
            else drop(sub, QStringLiteral("not a quality of 0 to 3"), &here);
        } else if (tagIs(tag, "DATA")) {
            const Where data{&here, sub.tag()};
            for (const GedcomNode& d : sub.childNodes()) {
                // The citation has no field for the quoted text or for the date of the entry, so
                // both are kept as notes of the citation; the date gets a word in front to tell
                // what it is.
                if (is(d, "TEXT")) addNoteText(base, d.value());
                else if (is(d, "DATE")) addNoteText(base, QStringLiteral("Date: ") + d.value().trimmed());
                else notImported(d, &data);
            }
        } else if (tagIs(tag, "TEXT")) {
            if (!node.pointerView().isEmpty()) addNoteText(base, sub.value());
        } else if (tagIs(tag, "NOTE")) {
            addNote(base, sub, here);
        } else if (tagIs(tag, "OBJE")) {
            // A citation shows no media here: the record that cites does.
            if (container.object) addMediaLink(container.object, sub, here);
            else notImported(sub, &here);
        } else if (!isBookkeeping(tag)) {
            notImported(sub, &here);
        }
    }
    // Last, after the page, the quality and the private flag. The notes made on the way are rows
    // of their own and refer to this one by its ID.
    if (base.row) rows_->finish(base.row);
}

void Builder::addMediaLink(BaseObject* container, const GedcomNode& node, const Where& where)
{
    QList<BaseMediaRef> media;
    if (!node.pointerView().isEmpty()) {
        // Asks whether the key is there, not whether the list holds anything: a known record
        // without an imported file has been reported once, and its pointers are not reported
        // again.
        if (!media_.contains(node.pointerView())) {
            drop(node, QStringLiteral("the medium it names is not in the file"), &where);
            return;
        }
        media = media_.value(node.pointerView()); // empty: its file was not imported, said at the record
        const Where here{&where, node.tag()};
        for (const GedcomNode& sub : node.childNodes())
            if (!isBookkeeping(sub.tag())) notImported(sub, &here);
    } else {
        // An OBJE written out in place makes its media here and reports its own lines, so there is
        // nothing left to walk through.
        media = makeMedia(node, where, false);
    }
    for (const BaseMediaRef& medium : media) MediaContainer::addMedia(container, medium.get());
}

void Builder::addLabel(BaseObject* record, const QString& title)
{
    // Labels match by their exact title, those of the open tree included, so importing a second
    // file does not double them.
    LabelRef label = labels_.value(title);
    if (!label) {
        label = ContextAdditions::createNewLabel(context_, title);
        if (!label) return;
        labels_.insert(title, label);
    }
    record->addLabel(label.get());
}

void Builder::addToDo(BaseObject* record, const GedcomNode& node, const Where& where)
{
    QString title = node.value().trimmed(), due, note;
    qint64 priority = 0, status = 0, type = 0;
    const Where here{&where, node.tag()};
    // Our files write numbers; files written by hand or by other programs the
    // English words of the lists.
    auto number = [&](const GedcomNode& sub, const QStringList& words, qint64* out) {
        const QString text = sub.value().trimmed();
        bool ok = false;
        // A number is taken as it is, otherwise the word's position in the list is its number: "In
        // Progress" becomes "inprogress" and gives 2. An unknown word gives -1 and fails the range
        // test, as "7" does; the value then stays 0 and the line is reported.
        qint64 v = text.toLongLong(&ok);
        if (!ok) {
            QString word = text.toLower();
            word.remove(QLatin1Char(' '));
            v = words.indexOf(word);
        }
        if (v >= 0 && v < words.size()) *out = v;
        else drop(sub, QStringLiteral("not a known value"), &here);
    };
    // The position in these lists is the number that is stored, and the same one that the exporter
    // writes. New words go to the end.
    static const QStringList priorities = {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high")};
    static const QStringList states = {QStringLiteral("open"), QStringLiteral("waiting"), QStringLiteral("inprogress"), QStringLiteral("closed")};
    static const QStringList types = {QStringLiteral("general"), QStringLiteral("correspondence"), QStringLiteral("research"),
                                      QStringLiteral("archivevisit"), QStringLiteral("interview")};
    for (const GedcomNode& sub : node.childNodes()) {
        const QString& tag = sub.tag();
        // A title or description line replaces the text on the _TODO line; the last one wins.
        if (tagIs(tag, "TITL") || tagIs(tag, "DESC") || tagIs(tag, "_DESC")) title = sub.value();
        else if (tagIs(tag, "DATE")) due = sub.value().trimmed();
        else if (tagIs(tag, "_PRIO")) number(sub, priorities, &priority);
        else if (tagIs(tag, "_STAT")) number(sub, states, &status);
        else if (tagIs(tag, "TYPE")) number(sub, types, &type);
        else if (tagIs(tag, "NOTE")) note = sub.pointerView().isEmpty() ? sub.value() : noteRecordText(sub.pointer());
        else if (!isBookkeeping(tag)) notImported(sub, &here);
    }
    // A to-do of several records is written under each of them: one to-do again.
    const QString key = QStringList{title, due, note, QString::number(priority), QString::number(status), QString::number(type)}.join(QChar(0x1f));
    // The key is made of the six values that describe a to-do, so two that agree in all of them
    // are one and the record is merely added to it. A difference in the due date alone makes a
    // second one.
    ManagedObjectRef toDo = toDos_.value(key);
    if (!toDo) {
        toDo = insert("ToDo");
        set(toDo.get(), "title", title);
        set(toDo.get(), "dueDate", due);
        set(toDo.get(), "note", note);
        // 0 is not written for priority, status and type, as it is the value that stands for low,
        // open and general.
        if (priority) toDo->setValueForKey(priority, QStringLiteral("priority"));
        if (status) toDo->setValueForKey(status, QStringLiteral("status"));
        if (type) toDo->setValueForKey(type, QStringLiteral("type"));
        toDos_.insert(key, toDo);
        ++stats_.toDos;
    }
    record->addObject(toDo.get(), QStringLiteral("toDos"));
}

// ---- persons -------------------------------------------------------------------

void Builder::addName(const Target& person, const GedcomNode& node, bool primary, const Where& where)
{
    // Only the first NAME of a person made as a row comes here, without
    // nicknames or variants (personRecordNeedsObject).
    auto* personObject = static_cast<Person*>(person.object);
    const QString marriedNameKey = QStringLiteral("marriedName");
    // The parts cut from the NAME value are a first guess. GIVN, SURN, NSFX and the others below
    // replace them where the file gives them one by one.
    const GedcomImporter::NameParts parts = GedcomImporter::splitNameValue(node.value());
    QString given = parts.given, surname = parts.surname, suffix = parts.suffix, prefix, surnamePrefix, type;
    QStringList nicknames;
    // Gathered and used at the end, because the name object they may belong to is known only after
    // the type has been read.
    QList<GedcomNode> notes, citations, variants;
    const Where here{&where, node.tag()};
    for (const GedcomNode& sub : node.childNodes()) {
        const QString& tag = sub.tag();
        if (tagIs(tag, "GIVN")) given = sub.value().trimmed();
        else if (tagIs(tag, "SURN")) surname = sub.value().trimmed();
        else if (tagIs(tag, "NPFX")) prefix = sub.value().trimmed();
        else if (tagIs(tag, "NSFX")) suffix = sub.value().trimmed();
        else if (tagIs(tag, "SPFX")) surnamePrefix = sub.value().trimmed();
        else if (tagIs(tag, "NICK")) nicknames << sub.value().trimmed();
        else if (tagIs(tag, "TYPE")) type = sub.value().trimmed();
        else if (tagIs(tag, "NOTE")) notes << sub;
        else if (tagIs(tag, "SOUR")) citations << sub;
        else if (tagIs(tag, "FONE") || tagIs(tag, "ROMN")) variants << sub;
        else if (tagIs(tag, "_MARNM")) {
            // A married name that is there already is kept; this line may come from a program that
            // repeats it under each name.
            if (valueOf(person, marriedNameKey).toString().isEmpty()) setText(person, "marriedName", sub.value().trimmed());
        } else if (!isBookkeeping(tag)) notImported(sub, &here);
    }
    // Adds the prefix only where it is missing: "van" and "Berg" give "van Berg", and a surname
    // already written "van Berg" is left alone.
    if (!surnamePrefix.isEmpty() && !surname.startsWith(surnamePrefix + QLatin1Char(' ')))
        surname = (surnamePrefix + QLatin1Char(' ') + surname).trimmed();
    // The first word is the first name and the rest are middle names: "Anna Maria Luise" gives
    // "Anna" and "Maria Luise". Empty parts are skipped, so double blanks do no harm.
    const QString first = given.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    const QString middle = given.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty);

    // Where notes go: to the person, unless a further name is made below and takes them.
    Target holder = person;
    if (primary) {
        setText(person, "firstName", first);
        setText(person, "nameMiddle", middle);
        setText(person, "lastName", surname);
        setText(person, "namePrefix", prefix);
        setText(person, "nameSuffix", suffix);
    } else {
        qint64 kind = additionalNameType(type);
        // A further NAME of type married goes into the person's field while that is free. Later
        // ones, and those without a surname, become an additional name of kind 3. -1 is a sign
        // between the two functions and must not reach addAdditionName.
        if (kind == -1 && personObject->marriedName().isEmpty() && !surname.isEmpty()) {
            set(personObject, "marriedName", surname);
        } else {
            if (kind == -1) kind = 3;
            Platform::Ref<AdditionalName> name = personObject->addAdditionName(kind);
            if (name) {
                set(name.get(), "firstName", first);
                set(name.get(), "nameMiddle", middle);
                set(name.get(), "lastName", surname);
                set(name.get(), "namePrefix", prefix);
                set(name.get(), "nameSuffix", suffix);
                holder = name.get();
            }
        }
    }
    // Nicknames and the variants below use the person object without a check. For a person made as
    // a row both lists are empty, because such lines had made it an object.
    for (const QString& nick : nicknames) {
        if (nick.isEmpty()) continue;
        Platform::Ref<AdditionalName> name = personObject->addAdditionName(7);
        if (name) set(name.get(), "firstName", nick);
    }
    for (const GedcomNode& variant : variants) {
        const GedcomImporter::NameParts v = GedcomImporter::splitNameValue(variant.value());
        Platform::Ref<AdditionalName> name = personObject->addAdditionName(6);
        if (!name) continue;
        set(name.get(), "firstName", v.given.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty));
        set(name.get(), "nameMiddle", v.given.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty));
        set(name.get(), "lastName", v.surname);
    }
    for (const GedcomNode& note : notes) addNote(holder, note, here);
    // Names cite nothing of their own here: the person does.
    for (const GedcomNode& citation : citations) addCitation(person, citation, here);
}

// Makes one event and fills it, then ties it to its owner at the end. Persons and families share
// it; kind picks the entity, the owner's key and the lines that have a meaning. The link pass uses
// it too, for a child's sealing.
void Builder::addEvent(const Target& owner, EventKind kind, qint64 type, const GedcomNode& node, const Where& where)
{
    const bool isPerson = kind == EventKind::Person;
    const QString entityName = isPerson ? QStringLiteral("PersonEvent") : QStringLiteral("FamilyEvent");
    // A new tree's events go as rows unless they hold what needs an object.
    Platform::Ref<Event> eventObject;
    Target event;
    // A record made as a row holds nothing that needs an object (markRecordsNeedingObjects).
    if (rows_ && (owner.row || !needsObject(node))) {
        // The first test is a shortcut: a record that is a row has been searched to its full
        // depth, so its events need not be searched again.
        event = rows_->makeRow(entityName);
    } else {
        eventObject = Platform::ref_cast<Event>(context_.insertNewObject(entityName));
        event = eventObject.get();
    }
    if (event.isNull()) return;
    ++stats_.events;
    setValue(event, QStringLiteral("type"), type);
    const Where here{&where, node.tag()};
    // For EVEN the text on the line says what happened, while TYPE names the kind; the two are
    // joined after the loop.
    const bool custom = tagIs(node.tag(), "EVEN");
    const QString value = node.value().trimmed();
    const bool valueIsFlag = value.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
    QString description, date, address;
    qint64 dateLine = -1;
    QStringList ages;
    for (const GedcomNode& sub : node.childNodes()) {
        const QString& tag = sub.tag();
        if (tagIs(tag, "TYPE")) {
            description = sub.value().trimmed();
        } else if (tagIs(tag, "DATE")) {
            date = stripCalendarEscape(sub.value());
            // The line number is the key to the result read ahead and has to belong to the same
            // DATE line as the text. Both are replaced together if another DATE follows.
            dateLine = sub.lineNumber();
        } else if (tagIs(tag, "PLAC")) {
            PlaceEntry* entry = placeEntryFor(sub.valueView());
            const Platform::Ref<Place> place = entry->place;
            const Where plac{&here, sub.tag()};
            // Latitude and longitude come on separate lines and count only as a pair. A half, or
            // one that could not be read, sets nothing.
            double latitude = 0, longitude = 0;
            bool hasLatitude = false, hasLongitude = false;
            for (const GedcomNode& p : sub.childNodes()) {
                if (is(p, "MAP")) {
                    const Where map{&plac, p.tag()};
                    for (const GedcomNode& m : p.childNodes()) {
                        if (is(m, "LATI") && GedcomImporter::readDegrees(m.value(), true, &latitude)) hasLatitude = true;
                        else if (is(m, "LONG") && GedcomImporter::readDegrees(m.value(), false, &longitude)) hasLongitude = true;
                        else drop(m, QStringLiteral("not a coordinate"), &map);
                    }
                } else if (is(p, "NOTE")) {
                    // The note stands under the place, so it goes to the Place; without a place
                    // the event keeps it rather than losing it.
                    addNote(place ? Target(place.get()) : event, p, plac);
                } else if (is(p, "FORM")) {
                    // The file's place hierarchy; parts are read from the right.
                } else if (is(p, "SOUR") && place) {
                    addCitation(place.get(), p, plac);
                } else if (!isBookkeeping(p.tag())) {
                    notImported(p, &plac);
                }
            }
            if (place) {
                // A coordinate that the place has already is not changed, whether it came from the
                // open tree or from an earlier event. The flag in the entry saves asking the place
                // again at its next use.
                if (hasLatitude && hasLongitude && !entry->hasCoordinate) {
                    if (!place->hasCoordinate()) {
                        Platform::Ref<Coordinate> coordinate = place->createCoordinate();
                        if (coordinate) {
                            coordinate->setLatitude(latitude);
                            coordinate->setLongitude(longitude);
                        }
                    }
                    entry->hasCoordinate = place->hasCoordinate();
                }
                if (eventObject) {
                    eventObject->setAssignedPlace(place.get());
                } else {
                    // What assigning the place does to an event object: it takes the place's text
                    // (which no one changes while the import runs).
                    rows_->setToOne(event.row, QStringLiteral("assignedPlace"), place->objectID());
                    const QStringList& keys = Event::componentKeys();
                    // Worked out at the first event that uses this text and taken over by the
                    // rest. An empty part is stored as no value, not as an empty text. The list
                    // has one entry per key, in the order of componentKeys().
                    if (entry->eventValues.isEmpty()) {
                        const QStringList components = Event::componentsOfPlace(place.get());
                        for (qsizetype i = 0; i < keys.size(); ++i) {
                            const QString value = components.value(i).trimmed();
                            entry->eventValues.append(value.isEmpty() ? QVariant() : QVariant(value));
                        }
                    }
                    for (qsizetype i = 0; i < keys.size(); ++i) rows_->setValue(event.row, keys.at(i), entry->eventValues.at(i));
                }
            }
        } else if (tagIs(tag, "ADDR")) {
            QList<QPair<QString, QString>> extras;
            address = addressText(sub, &extras);
            // An event has no fields for a phone number or a web address, so they are put under
            // the address as further lines. The field names that come with them are for
            // repositories.
            for (const auto& extra : std::as_const(extras)) address += QLatin1Char('\n') + extra.second;
        } else if (tagIs(tag, "PHON") || tagIs(tag, "EMAIL") || tagIs(tag, "WWW")) {
            address += (address.isEmpty() ? QString() : QStringLiteral("\n")) + sub.value().trimmed();
        } else if (tagIs(tag, "AGNC")) {
            setText(event, "agency", sub.value());
        } else if (tagIs(tag, "CAUS")) {
            setText(event, "cause", sub.value());
        } else if (tagIs(tag, "AGE")) {
            // The event has no field for an age. The texts in this list become notes of the event
            // after the loop.
            ages << QStringLiteral("Age: ") + sub.value().trimmed();
        } else if ((tagIs(tag, "HUSB") || tagIs(tag, "WIFE")) && !isPerson) {
            // In a family's event these lines hold the ages of the partners. In a person's event
            // they have no meaning and end up in the report.
            const QString age = sub.childValue(u"AGE").trimmed();
            if (!age.isEmpty())
                ages << (tagIs(tag, "HUSB") ? QStringLiteral("Age of the husband: ") : QStringLiteral("Age of the wife: ")) + age;
            const Where partner{&here, sub.tag()};
            for (const GedcomNode& a : sub.childNodes())
                if (!is(a, "AGE")) notImported(a, &partner);
        } else if (tagIs(tag, "TEMP")) {
            // Stored as the position in the list of codes, so that list must keep its order for
            // trees already saved.
            const qint64 temple = EventCatalogue::ldsTempleCodes().indexOf(sub.value().trimmed().toUpper());
            if (temple >= 0) setValue(event, QStringLiteral("templeCodeIndex"), temple);
            else drop(sub, QStringLiteral("not a known temple code"), &here);
        } else if (tagIs(tag, "FAMC") && families_.contains(sub.pointerView())) {
            // The family of an adoption or sealing: the person's child relation says it.
            const Where famc{&here, sub.tag()};
            for (const GedcomNode& f : sub.childNodes())
                if (!is(f, "ADOP")) notImported(f, &famc);
        } else if (!handleCommon(event, sub, here, true, true)) {
            notImported(sub, &here);
        }
    }
    // The event's own text: an occupation's title, a custom event's kind;
    // "Y" only says that the event happened.
    if (!value.isEmpty() && !valueIsFlag) {
        if (description.isEmpty()) description = value;
        else if (custom) description += QStringLiteral(": ") + value;
        else ages.prepend(value);
    }
    setText(event, "userDescription", description);
    setText(event, "address", address);
    // Dates read ahead are not looked up again, neither here nor for the owner's cached dates.
    QVariant dateRead;
    // True also for an event without a date, since there is nothing to read. Otherwise it says
    // whether dateRead is an answer; when it is false, an empty dateRead means nothing.
    const bool readAhead = date.isEmpty() || dateReadAhead(dateLine, &dateRead);
    if (!date.isEmpty()) {
        setValue(event, QStringLiteral("date"), date);
        // A date that cannot be read is kept as text all the same. It is counted and listed for
        // the user with the event's description and the line of the event, not that of the DATE.
        if (!(readAhead ? dateRead.isValid() : DateParser::dateFromString(date).isValid())) {
            ++stats_.invalidDates;
            invalid_.append({date, eventObject ? eventObject->objectDescription() : Event::objectDescriptionForValues(kind, type, date, entityName),
                             node.lineNumber()});
        }
    }
    for (const QString& text : ages) addNoteText(event, text);
    // Linked last: the owner's cached dates are then worked out once, not per field.
    const QString ownerKey = isPerson ? QStringLiteral("person") : QStringLiteral("family");
    // Gathered for events made as objects too, because the owner's cached dates have to be drawn
    // from all of its events. events and dates grow together, so that the same position means the
    // same event.
    if (rows_) {
        OwnerEvents& owned = ownerEvents_[owner.id()];
        owned.events.append({type, date.isEmpty() ? QString() : date});
        owned.dates.append(dateRead);
        // Turns false for good with the first date that was not read ahead.
        owned.allRead = owned.allRead && readAhead;
    }
    if (eventObject) {
        // Its owner is an object too (needsObject of the record).
        eventObject->setObjectForKey(owner.object, ownerKey);
    } else {
        rows_->setToOne(event.row, ownerKey, owner.id());
        // The row is handed over here, so a value has to be set above this line. Its notes and
        // citations are already on their way and point at it by ID.
        rows_->finish(event.row);
    }
}

void Builder::addFact(Person* person, qint64 type, const GedcomNode& node, const Where& where)
{
    ManagedObjectRef fact = insert("PersonFact");
    auto* base = dynamic_cast<BaseObject*>(fact.get());
    ++stats_.facts;
    fact->setValueForKey(type, QStringLiteral("type"));
    // A fact is always an object and so is its person; personRecordNeedsObject has seen to that.
    fact->setObjectForKey(person, QStringLiteral("person"));
    QString value = node.value().trimmed();
    QStringList details;
    const Where here{&where, node.tag()};
    for (const GedcomNode& sub : node.childNodes()) {
        const QString& tag = sub.tag();
        if (tagIs(tag, "TYPE")) {
            // Our own files name the custom fact by its kind's title.
            const QString kind = sub.value().trimmed();
            // A TYPE that equals the fact's own title adds nothing and is left out. Any other is
            // put in front of the value: "Hobby" and "Chess" give "Hobby: Chess", and "Hobby"
            // alone becomes the value.
            if (kind != EventCatalogue::localizedStringForFactKey(EventCatalogue::factKeyForType(type)))
                value = value.isEmpty() ? kind : kind + QStringLiteral(": ") + value;
        } else if (tagIs(tag, "DATE")) {
            details << QStringLiteral("Date: ") + sub.value().trimmed();
        } else if (tagIs(tag, "PLAC")) {
            details << QStringLiteral("Place: ") + sub.value().trimmed();
        } else if (tagIs(tag, "AGE")) {
            details << QStringLiteral("Age: ") + sub.value().trimmed();
        } else if (tagIs(tag, "CAUS")) {
            details << QStringLiteral("Cause: ") + sub.value().trimmed();
        } else if (tagIs(tag, "AGNC")) {
            details << QStringLiteral("Agency: ") + sub.value().trimmed();
        } else if (tagIs(tag, "ADDR")) {
            QList<QPair<QString, QString>> extras;
            details << QStringLiteral("Address: ") + addressText(sub, &extras);
        } else if (!handleCommon(base, sub, here, true, true)) {
            notImported(sub, &here);
        }
    }
    set(fact.get(), "value", value);
    // A fact has no date or place of its own; they stay with it as a note.
    if (!details.isEmpty()) addNoteText(base, details.join(QLatin1Char('\n')));
}

void Builder::addAssociate(Person* person, const GedcomNode& node, const Where& where)
{
    // Persons named by an associate are objects (markRecordsNeedingObjects).
    BaseObject* other = persons_.value(node.pointerView()).object.get();
    // Also true when the line has no pointer at all. The relation is not made, and what stands
    // under it is reported with it.
    if (!other) {
        dropSubtree(node, QStringLiteral("the person it names is not in the file"), &where);
        return;
    }
    ManagedObjectRef relation = insert("AssociateRelation");
    relation->setObjectForKey(other, QStringLiteral("associatedPerson"));
    relation->setObjectForKey(person, QStringLiteral("associatedContainer"));
    auto* base = dynamic_cast<BaseObject*>(relation.get());
    const Where here{&where, node.tag()};
    qint64 type = -1;
    QString unmatched;
    for (const GedcomNode& sub : node.childNodes()) {
        if (is(sub, "RELA")) {
            const QString rela = sub.value().trimmed();
            // RELA is compared with the names in the program's current language, without regard to
            // case. A file written in another language may therefore not match; its word is then
            // kept as a note.
            for (qint64 t : EventCatalogue::availableAssociateRelationTypes())
                if (EventCatalogue::localizedAssociateRelationType(t).compare(rela, Qt::CaseInsensitive) == 0) type = t;
            if (type < 0) unmatched = rela;
        } else if (is(sub, "TYPE")) {
            // Always INDI in files of persons.
        } else if (is(sub, "SOUR")) {
            // The relation takes no citations in this import, so the person who names the
            // associate cites the source.
            addCitation(person, sub, here);
        } else if (!handleCommon(base, sub, here, false, false)) {
            notImported(sub, &here);
        }
    }
    if (type < 0) {
        const QList<qint64> types = EventCatalogue::availableAssociateRelationTypes();
        // Without a match the last type in the list is used, and 0 if the list is empty. The code
        // counts on "Other" standing last.
        type = types.isEmpty() ? 0 : types.last(); // "Other"
    }
    relation->setValueForKey(type, QStringLiteral("type"));
    if (!unmatched.isEmpty()) addNoteText(base, unmatched);
}

// Reads the person's side of the parent link. It comes after the link pass, so mostly the relation
// exists and is just looked up; it is made here when the family does not name the child.
void Builder::addChildOf(const Target& person, const GedcomNode& node, const Where& where)
{
    const Target family = families_.value(node.pointerView()).target();
    if (family.isNull()) {
        dropSubtree(node, QStringLiteral("the family it names is not in the file"), &where);
        return;
    }
    const ChildLink relation = childRelation(family, person);
    const Where here{&where, node.tag()};
    for (const GedcomNode& sub : node.childNodes()) {
        if (is(sub, "PEDI") || is(sub, "_FREL") || is(sub, "_MREL")) {
            const qint64 type = pedigreeType(sub.value());
            // Raises the type but does not lower it. If the family said adopted (1) and the person
            // says birth (0), 1 stays; if the person says foster (3), it becomes 3.
            if (type > typeOf(relation)) setType(relation, type);
        } else if (is(sub, "NOTE")) {
            addNote(person, sub, here);
        } else if (!isBookkeeping(sub.tag()) && !is(sub, "STAT")) {
            notImported(sub, &here);
        }
    }
}

void Builder::addSpouseOf(const Target& person, const GedcomNode& node, const Where& where)
{
    const Target family = families_.value(node.pointerView()).target();
    if (family.isNull()) {
        dropSubtree(node, QStringLiteral("the family it names is not in the file"), &where);
        return;
    }
    // Compared by ID, because the person and the partners may be objects or rows. When either is
    // this person, the family record has named it already and there is nothing to link.
    const qint64 man = toOneOf(family, QStringLiteral("man"));
    const qint64 woman = toOneOf(family, QStringLiteral("woman"));
    if (man != person.id() && woman != person.id()) {
        // The family record did not name this partner: take the free place.
        const bool asWoman = valueOf(person, QStringLiteral("isFemale")).toBool() ? !woman : (man && !woman);
        if (asWoman) setToOneOf(family, QStringLiteral("woman"), person);
        else if (!man) setToOneOf(family, QStringLiteral("man"), person);
        else drop(node, QStringLiteral("the family has two other partners"), &where);
    }
    const Where here{&where, node.tag()};
    for (const GedcomNode& sub : node.childNodes()) {
        if (is(sub, "NOTE")) addNote(person, sub, here);
        else if (!isBookkeeping(sub.tag())) notImported(sub, &here);
    }
}

// ---- places, media, addresses ----------------------------------------------------

Builder::PlaceEntry* Builder::placeEntryFor(QStringView text)
{
    // The text is cut into parts and looked up once for each spelling. Later events with the same
    // text get the same entry, with the values made for the first.
    auto it = placesByText_.find(text);
    if (it == placesByText_.end())
        it = placesByText_.insert(text, PlaceEntry{placeFor(GedcomImporter::placeComponents(text.toString())), {}, false});
    return &it.value();
}

Platform::Ref<Place> Builder::placeFor(const QStringList& components)
{
    // A place whose parts are all empty is none: the result is null, and nothing is made or
    // counted.
    bool empty = true;
    for (const QString& c : components) empty = empty && c.isEmpty();
    if (empty) return {};
    const QString key = placeKey(components);
    // Finds places of the open tree as well, since prepare() put them into the same table. Only a
    // place made below counts in the statistics.
    Platform::Ref<Place> place = places_.value(key);
    if (place) return place;
    place = Platform::ref_cast<Place>(insert("Place"));
    if (!place) return {};
    set(place.get(), "place", components.value(0));
    set(place.get(), "county", components.value(1));
    set(place.get(), "state", components.value(2));
    set(place.get(), "country", components.value(3));
    places_.insert(key, place);
    ++stats_.places;
    return place;
}

bool Builder::isInsideImportFolders(const QString& path) const
{
    // An empty folder contains nothing; without that test an unset folder would be compared as if
    // it were a path.
    return (!settings_.gedFolder.isEmpty() && Platform::SafeFile::isInside(path, settings_.gedFolder))
           || (!settings_.mediaFolder.isEmpty() && Platform::SafeFile::isInside(path, settings_.mediaFolder));
}

QString Builder::resolveMediaFile(const QString& file) const
{
    QString name = file.trimmed();
    // A file: address is turned into a path before backslashes are replaced. The other addresses
    // do not get here, as makeMedia has taken http, https and ftp out.
    if (name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) name = QUrl(name).toLocalFile();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty()) return QString();
    // Paths in GEDCOM files often come from another computer. "C:\Photos\a.jpg" is read as
    // "C:/Photos/a.jpg"; that is not found, but its last part "a.jpg" may lie beside the GEDCOM
    // file or in the media folder.
    const QString base = QFileInfo(name).fileName();
    // The order decides when several exist: beside the GEDCOM file before the media folder, the
    // written path before the bare name, and an absolute path last. A file delivered with the
    // GEDCOM thus goes before one elsewhere on the disk.
    QStringList candidates;
    if (!settings_.gedFolder.isEmpty()) {
        if (QFileInfo(name).isRelative()) candidates << QDir(settings_.gedFolder).filePath(name);
        candidates << QDir(settings_.gedFolder).filePath(base);
    }
    if (!settings_.mediaFolder.isEmpty()) {
        if (QFileInfo(name).isRelative()) candidates << QDir(settings_.mediaFolder).filePath(name);
        candidates << QDir(settings_.mediaFolder).filePath(base);
    }
    if (QFileInfo(name).isAbsolute()) candidates << name;
    // Anything there but a folder is taken, so that the copy's checks can say
    // what it is (a pipe, a device) rather than that nothing was found.
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).exists() && !QFileInfo(candidate).isDir()) return QFileInfo(candidate).absoluteFilePath();
    return QString();
}

// Serves OBJE records and OBJE structures written in place. Returns one medium per usable file,
// which may be fewer than there are FILE lines; each file left out is reported on its own line.
QList<BaseMediaRef> Builder::makeMedia(const GedcomNode& node, const Where& where, bool isRecord)
{
    QList<GedcomNode> files;
    QString title, date, description;
    const Where here{&where, node.tag()};
    for (const GedcomNode& sub : node.childNodes()) {
        if (is(sub, "FILE")) {
            files << sub;
        } else if (is(sub, "TITL")) {
            title = sub.value().trimmed();
        } else if (is(sub, "_DATE") || is(sub, "DATE")) {
            date = sub.value().trimmed();
        } else if (!isRecord) {
            // For a record the remaining lines are read by fillMediaRecord in the fill pass. A
            // structure in place has no second pass, so its lines are read or reported now.
            if (is(sub, "NOTE") && sub.pointerView().isEmpty()) description = sub.value();
            else if (!is(sub, "FORM") && !isBookkeeping(sub.tag()) && !is(sub, "_TYPE") && !is(sub, "TYPE")) notImported(sub, &here);
        }
    }
    QList<BaseMediaRef> result;
    // After the loop, so that unknown lines are still reported, but before the files: with media
    // switched off none is looked for or named as missing.
    if (!settings_.importMedia) return result;
    if (files.isEmpty()) {
        drop(node, QStringLiteral("a medium without a file"), &where);
        return result;
    }
    for (const GedcomNode& fileNode : files) {
        const QString file = fileNode.value().trimmed();
        const GedcomNode fileTitle = fileNode.child(u"TITL");
        // The title of the single file goes before the title of the whole OBJE.
        QString name = fileTitle.isValid() && !fileTitle.value().trimmed().isEmpty() ? fileTitle.value().trimmed() : title;
        BaseMediaRef media;
        const QString scheme = QUrl(file).scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")) {
            // A medium met before is used as it is. The title, date and description of this
            // mention are not written over the first ones.
            media = mediaByFile_.value(file);
            if (media) {
                result << media;
                continue;
            }
            media = Platform::ref_cast<BaseMedia>(insert("MediaURL"));
            if (!media) continue;
            // For a web address the address itself is stored; nothing is fetched.
            media->setValueForKey(file, QStringLiteral("url"));
            mediaByFile_.insert(file, media);
        } else {
            const QString path = resolveMediaFile(file);
            if (path.isEmpty()) {
                drop(fileNode, QStringLiteral("media file not found"), &here);
                continue;
            }
            media = mediaByFile_.value(path);
            if (media) {
                result << media;
                continue;
            }
            const QString entity = MediaStorage::mediaEntityForPath(path);
            if (entity.isEmpty() || entity == QLatin1String("MediaURL")) {
                drop(fileNode, QStringLiteral("not a picture, PDF, audio or video file"), &here);
                continue;
            }
            // Copied only when its content is of its kind, whichever folder it lies in.
            QString why;
            // On failure the identifier is empty and why may hold the reason, which is then shown
            // in the report in place of the general sentence.
            const QString identifier = MediaStorage::copyFileIntoMediaFolder(&context_, path, entity, &why);
            if (identifier.isEmpty()) {
                drop(fileNode, why.isEmpty() ? QStringLiteral("the media file could not be copied into the tree") : why, &here);
                continue;
            }
            // Noted right after the copy and before anything else can go wrong, so that an
            // abandoned import finds the file and removes it.
            copiedMediaFiles_ << MediaStorage::pathForFileIdentifier(&context_, identifier);
            // A file from elsewhere on the disk (an absolute path, "../", or a
            // link beside the GEDCOM leading away) is named in the warnings.
            const QString real = Platform::SafeFile::resolvedPath(path);
            // The path is compared with its links resolved, since a link beside the GEDCOM file
            // looks as if it lay inside. If it cannot be resolved, the path as found is listed.
            if (!isInsideImportFolders(real)) outsideMediaFiles_ << (real.isEmpty() ? path : real);
            media = Platform::ref_cast<BaseMedia>(insert(entity.toLatin1().constData()));
            if (!media) continue;
            media->setValueForKey(identifier, media->fileIdentifierKey());
            media->setOriginalFileName(QFileInfo(path).fileName());
            // Without any title the file name serves, less its last extension: "wedding.1901.jpg"
            // becomes "wedding.1901".
            if (name.isEmpty()) name = QFileInfo(path).completeBaseName();
            mediaByFile_.insert(path, media);
        }
        set(media.get(), "title", name);
        set(media.get(), "date", date);
        set(media.get(), "userDescription", description);
        ++stats_.media;
        result << media;
    }
    return result;
}

// The address as lines: the value as written, else the street lines, postal
// code with city, state and country. PHON, EMAIL and WWW found under it go to
// extras as (repository key, value).
QString Builder::addressText(const GedcomNode& node, QList<QPair<QString, QString>>* extras) const
{
    // extras must not be null: values are appended to it without a test. Each caller passes a
    // list, also the one that has no use for it.
    QStringList street;
    QString city, post, state, country;
    for (const GedcomNode& sub : node.childNodes()) {
        const QString& tag = sub.tag();
        const QString v = sub.value().trimmed();
        if (v.isEmpty()) continue;
        if (tagIs(tag, "ADR1") || tagIs(tag, "ADR2") || tagIs(tag, "ADR3")) street << v;
        else if (tagIs(tag, "CITY")) city = v;
        else if (tagIs(tag, "POST")) post = v;
        else if (tagIs(tag, "STAE")) state = v;
        else if (tagIs(tag, "CTRY")) country = v;
        else if (tagIs(tag, "PHON")) *extras << qMakePair(QStringLiteral("phoneNumber"), v);
        else if (tagIs(tag, "EMAIL") || tagIs(tag, "_EMAIL")) *extras << qMakePair(QStringLiteral("email"), v);
        else if (tagIs(tag, "WWW") || tagIs(tag, "_WWW")) *extras << qMakePair(QStringLiteral("url"), v);
    }
    // Comes after the loop on purpose, so that phone, email and web address are gathered even when
    // the address is returned as written.
    if (!node.value().trimmed().isEmpty()) return node.value();
    QStringList lines = street;
    // Joining and trimming copes with a missing half: "10115" and "Berlin" give "10115 Berlin",
    // and "Berlin" alone has no blank in front. Empty lines are left out.
    for (const QString& line : {QStringList{post, city}.join(QLatin1Char(' ')).trimmed(), state, country})
        if (!line.isEmpty()) lines << line;
    return lines.join(QLatin1Char('\n'));
}

// ---- the run -------------------------------------------------------------------------

bool onMainThread()
{
    // Without an application object there is no main thread to keep free, and the answer is yes.
    // Callers that process events also check that the application exists.
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Progress in one place for both threads: parse 0-30, records 30-95, save 95-100.
class Progress {
public:
    // A window that is a proxy already is used directly; any other is wrapped in one owned here,
    // because the worker thread reports through it. Without a window the methods do nothing and an
    // import cannot be cancelled.
    explicit Progress(ProgressWindowProtocol* window)
    {
        if (!window) return;
        proxy_ = dynamic_cast<ProgressWindowProxy*>(window);
        if (!proxy_) {
            own_ = std::make_unique<ProgressWindowProxy>(window);
            proxy_ = own_.get();
        }
        proxy_->open();
        proxy_->setProgress(0);
    }
    void set(double percent)
    {
        // Passed on in whole percent and only when the number changes, so that thousands of small
        // steps do not each bother the window. last_ has no lock: the worker sets progress while
        // the caller waits, and the caller only after the join.
        const int p = int(percent);
        if (!proxy_ || p == last_) return;
        last_ = p;
        proxy_->setProgress(float(p));
    }
    bool isCancelled() const { return proxy_ && proxy_->isCancelled(); }
    void close()
    {
        if (proxy_) proxy_->close();
    }

private:
    std::unique_ptr<ProgressWindowProxy> own_;
    ProgressWindowProxy* proxy_ = nullptr;
    int last_ = -1;
};

// What goes into the work and what comes out of it. The worker writes it while the calling thread
// waits, and run() reads the results after the join, so no lock is needed.
struct Job {
    // In
    const QByteArray* bytes = nullptr;
    // Used when bytes is null. bytes is not owned and has to stay valid until run() has finished.
    QString path;
    Builder::Settings settings;
    int chunkSize = 500;
    // Out
    QList<GedcomDroppedLine> dropped;
    QList<GedcomInvalidDate> invalid;
    GedcomImportStatistics statistics;
    QStringList copiedMediaFiles;
    QStringList outsideMediaFiles;
    Platform::Error error;

    void removeCopiedMediaFiles()
    {
        // The list holds copies in the tree's media folder, not the user's own files. It is
        // cleared so that a second call removes nothing.
        for (const QString& file : std::as_const(copiedMediaFiles)) QFile::remove(file);
        copiedMediaFiles.clear();
    }
};

Platform::Error readError(const QString& path, const QString& why)
{
    // The message names the file without its folder; the cause goes into the error as its own
    // text.
    return Platform::Error(GedcomImportErrorDomain, GedcomImportReadError,
                           QStringLiteral("The GEDCOM file “%1” could not be read.").arg(QFileInfo(path).fileName()), why);
}

Platform::Error cancelledError()
{
    return Platform::Error(GedcomImportErrorDomain, GedcomImportCancelledError, QStringLiteral("The import was cancelled."));
}

// Reads the file into the parser; false with job.error set.
bool parseInto(GedcomParser& parser, Job& job, Progress& progress)
{
    // Bytes in memory are parsed in one go, without progress and without a way to cancel in
    // between; the test further down catches a cancel afterwards.
    if (job.bytes) {
        parser.parse(*job.bytes);
    } else {
        // Only a plain file: a pipe named .ged would wait for good, a device never end.
        QFile file;
        QString why;
        if (!Platform::SafeFile::open(file, job.path, {}, &why)) {
            job.error = readError(job.path, why);
            return false;
        }
        const bool ok = parser.parse(&file, [&](qint64 read, qint64 total) {
            // Parsing takes the first 30 percent: half the file read shows 15. A size that is not
            // known gives no progress. Returning false from here makes the parser stop, and
            // wasCancelled() then tells this case from a read error.
            if (total > 0) progress.set(30.0 * double(read) / double(total));
            return !progress.isCancelled();
        });
        if (!ok) {
            job.error = parser.wasCancelled() ? cancelledError() : readError(job.path, parser.errorString());
            return false;
        }
    }
    if (progress.isCancelled()) {
        job.error = cancelledError();
        return false;
    }
    // Moved, so that the builder's own dropped lines do not copy the list.
    job.dropped = parser.takeDroppedLines();
    // Set here because the statistics travel in the job; the Builder adds its counts to the same
    // structure.
    job.statistics.lines = parser.lineCount();
    return true;
}

} // namespace GedcomImporterDetail

// ---- GedcomImporter -------------------------------------------------------------------

GedcomImporter::GedcomImporter(Platform::ManagedObjectContext& context)
    : context_(context)
{
}

GedcomImporter::~GedcomImporter() = default;

bool GedcomImporter::anyDataImported() const
{
    // Events, facts, citations and places do not count by themselves, since they come with a
    // record that does. After a cancelled import the counts are back at zero and the answer is no.
    const GedcomImportStatistics& s = statistics_;
    return s.persons + s.families + s.sources + s.repositories + s.media + s.notes > 0;
}

QString GedcomImporter::droppedLinesText() const
{
    return GedcomDroppedLine::listText(droppedLines_);
}

Platform::Error GedcomImporter::importFileAtPath(const QString& path)
{
    // The folder of the file is where relative media paths start. It is made absolute so that a
    // later change of the working folder does not matter.
    return run(path, nullptr, QFileInfo(path).absolutePath());
}

Platform::Error GedcomImporter::importData(const QByteArray& bytes, const QString& baseFolder)
{
    // There is no file here, so the caller names the folder in which media are looked for; if it
    // is empty, only the media folder and absolute paths remain.
    return run(QString(), &bytes, baseFolder);
}

Platform::Error GedcomImporter::run(const QString& path, const QByteArray* bytes, const QString& baseFolder)
{
    using namespace GedcomImporterDetail;
    QElapsedTimer timer;
    timer.start();
    // Results of an earlier run are cleared first, so that one importer can be used several times.
    droppedLines_.clear();
    invalidDates_.clear();
    mediaFilesFromOutside_.clear();
    statistics_ = GedcomImportStatistics();

    Job job;
    job.bytes = bytes;
    job.path = path;
    job.settings.importMedia = shouldImportMedia_;
    job.settings.gedFolder = baseFolder;
    job.settings.mediaFolder = pathToImportMedia_;
    job.chunkSize = chunkSize_;
    Progress progress(progressWindow_);

    // Keeps the caller's events flowing (the progress window, its cancel
    // button) while a worker thread runs.
    auto waitFor = [](std::thread& worker, std::atomic<bool>& done) {
        // Looks every few milliseconds whether the worker is done. Events are processed only on
        // the main thread; elsewhere it just waits. The worker has to set done on each way out, or
        // this loop does not end. The join afterwards makes everything it wrote visible here.
        while (!done.load()) {
            if (QCoreApplication::instance() && onMainThread()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        worker.join();
    };
    auto flushEvents = [] {
        if (QCoreApplication::instance() && onMainThread()) QCoreApplication::processEvents();
    };

    // The fast way closes the context's store and opens it again. That is possible only while no
    // object of it is loaded and nothing is unsaved: such objects would not know of the rows
    // written behind their back. It also needs leave to save, as it writes to the store on the
    // way.
    const bool newTree = saveWhileImporting_ && context_.hasStore() && !context_.hasChanges() && context_.registeredObjectCount() == 0;
    if (newTree) {
        // A tree no one else has open: a worker fills it through a context of its own.
        const QString storePath = context_.storePath();
        // Read before the store is closed, because the worker's context is a new one and has to be
        // told the same folder.
        const QString mediaFolder = MediaStorage::mediaFolder(&context_);
        // Its connection closes meanwhile: the worker's is then the only one,
        // which lets the store load a new tree without its log.
        context_.closeStore();
        std::atomic<bool> done{false};
        // The lambda uses this function's variables by reference. That holds because waitFor joins
        // the worker before the block ends.
        std::thread worker([&] {
            // Named for profilers and debuggers.
            pthread_setname_np(pthread_self(), "gedcom-import");
            GedcomImportStatistics::Phases& phases = job.statistics.phases;
            using Clock = std::chrono::steady_clock;
            Clock::time_point phaseStart = Clock::now();
            // The time since the last phase ended (or since `from`).
            const auto lap = [&phaseStart](std::optional<Clock::time_point> from = {}) {
                // Measures from the given time or the end of the last phase, and in both cases
                // starts the next phase now. So the calls have to stand in the order of the
                // phases.
                const Clock::time_point now = Clock::now();
                const double seconds = std::chrono::duration<double>(now - from.value_or(phaseStart)).count();
                phaseStart = now;
                return seconds;
            };
            // Made on the worker's own thread and used nowhere else.
            Platform::ManagedObjectContext context(orvantaModel());
            Platform::Error error;
            if (!context.openStore(storePath, Platform::ManagedObjectContext::OpenMode::OpenExisting, &error)) {
                job.error = error;
            } else {
                MediaStorage::setMediaFolder(&context, mediaFolder);
                // Everything the import writes takes IDs from here on.
                const qint64 firstSequence = context.store()->nextSequence();
                // True as soon as rows may have reached the file. The clean-up at the end then
                // deletes from firstSequence on; rolling back the context alone would not remove
                // them.
                bool savedSome = false;
                // True only while the build is complete: a cancel or a failed save in between sets
                // it back, and the last save is then not tried.
                bool built = false;
                // Events, citations and notes go to the file as rows, not objects.
                const std::shared_ptr<const Platform::ManagedObjectModel> model = orvantaModel();
                GedcomRowWriter rows(*context.store(), *model);
                // Rows first, then the objects they point at: one transaction each.
                // The saves on the way only queue their commits, so that the
                // store's thread and this one work at once; the last one waits
                // and answers for every write before it.
                auto save = [&](bool waitForStore) {
                    // Rows and objects are both needed for a whole tree; if writing the rows
                    // fails, the objects are not saved either.
                    return (waitForStore ? rows.flush(&error) : rows.flushQueued(&error)) && context.save(&error);
                };
                {
                    // The parsed file is let go before the save, which needs memory of its own.
                    GedcomParser parser;
                    const bool parsed = parseInto(parser, job, progress);
                    phases.parse = lap();
                    if (parsed) {
                        // The Builder lives in a block inside the parser's, so it goes first. Its
                        // tables hold views into the parser's text, and its readers use the parsed
                        // records until they are joined.
                        Builder builder(context, parser, job.settings, job.dropped, job.invalid, job.statistics, job.copiedMediaFiles, job.outsideMediaFiles, &rows);
                        builder.prepare();
                        phases.prepare = lap();
                        built = true;
                        // Indexes are made again at the end only where that costs less than keeping them.
                        context.store()->setBulkLoading(true, parser.records().size() >= 20000);
                        // Rows go to the file on the store's thread while the next ones are built.
                        context.store()->beginBackgroundWriting();
                        int chunks = 0;
                        while (!builder.step(job.chunkSize)) {
                            progress.set(30 + 65 * builder.fraction());
                            // Looked at once per step, so a cancel takes effect after at most
                            // chunkSize records.
                            if (progress.isCancelled()) {
                                job.error = cancelledError();
                                built = false;
                                break;
                            }
                            // Saving as it goes commits the rows written so far and lets the
                            // objects made on the way leave memory (the builder keeps only
                            // records); a context with fewer unsaved objects also stays fast.
                            if (builder.isFilling() && ++chunks % 8 == 0) {
                                // Set before the save and not after it, because a save that fails
                                // may have written a part. With 500 records per step and every
                                // eighth step, this happens about every 4000 records of the fill
                                // pass.
                                savedSome = true;
                                if (!save(false)) {
                                    job.error = Platform::Error(GedcomImportErrorDomain, GedcomImportSaveError,
                                                                QStringLiteral("The imported tree could not be saved."), error.localizedDescription());
                                    built = false;
                                    break;
                                }
                            }
                        }
                        const Clock::time_point filled = Clock::now();
                        // If the import ended before the fill pass began, the time goes to making
                        // and linking, and filling gets next to nothing.
                        const Clock::time_point fillStarted = builder.fillStarted().value_or(filled);
                        // Taken before lap() is called, as that moves phaseStart on.
                        phases.makeAndLink = std::chrono::duration<double>(fillStarted - phaseStart).count();
                        phases.fill = lap(fillStarted);
                    }
                }
                // The time it took to free the Builder and the parsed file, both gone with the
                // block above.
                phases.release = lap();
                if (built) {
                    progress.set(95);
                    // The rows commit apart from the objects: a failure removes both.
                    savedSome = true;
                    // Counts as saved only if both hold: the last save, and the end of the writing
                    // in the background, which can still bring up an error of an earlier queued
                    // write.
                    const bool saved = save(true) && context.store()->endBackgroundWriting(&error);
                    // Called again because a failed save skips the call in the line above, and the
                    // background writing has to end either way.
                    context.store()->endBackgroundWriting(nullptr);
                    phases.save = lap();
                    context.store()->setBulkLoading(false);
                    phases.indexesAndSync = lap();
                    if (!saved)
                        job.error = Platform::Error(GedcomImportErrorDomain, GedcomImportSaveError,
                                                    QStringLiteral("The imported tree could not be saved."), error.localizedDescription());
                } else {
                    // Rows not yet written and objects not yet saved are given up first; what
                    // already reached the file is removed below. The store then leaves its loading
                    // mode as after a success.
                    rows.abandon();
                    context.rollback();
                    context.store()->endBackgroundWriting(nullptr);
                    context.store()->setBulkLoading(false);
                }
                if (!job.error.isNull()) {
                    // Nothing of an abandoned import stays: neither what was saved on the way nor its files.
                    if (savedSome) context.store()->deleteRowsFromSequence(firstSequence, nullptr);
                    job.removeCopiedMediaFiles();
                }
                // Closed before done is set, because the calling thread then opens the same store
                // again.
                context.closeStore();
                phases.close = lap();
            }
            done.store(true);
        });
        waitFor(worker, done);
        // Opened again, it reads the IDs the worker took.
        Platform::Error reopenError;
        // The caller's context gets its store back after a failed import too. An error here is
        // passed on only when the import has none of its own, so that the first cause is the one
        // shown.
        if (!context_.openStore(storePath, Platform::ManagedObjectContext::OpenMode::OpenExisting, &reopenError) && job.error.isNull())
            job.error = reopenError;
    } else {
        // The open tree: parse on a worker, apply here in chunks, one undo group.
        GedcomParser parser;
        // Only the parsing runs on the worker, which does not touch the tree. The objects are
        // changed on the calling thread, where the open tree is in use, in steps that let the
        // window react.
        std::atomic<bool> done{false};
        bool parsed = false;
        std::thread worker([&] {
            parsed = parseInto(parser, job, progress);
            done.store(true);
        });
        waitFor(worker, done);
        if (parsed) {
            QSet<qint64> before;
            // The IDs of objects that were new and unsaved before the import. A cancel deletes
            // inserted objects, and these have to be spared.
            for (const ManagedObjectRef& object : context_.insertedObjects()) before.insert(object->objectID());
            Platform::UndoManager* undo = context_.undoManager();
            // Everything from here to endUndoGrouping is one undo step. There must be no way out
            // in between, or the group and the modal state would stay open.
            if (undo) undo->beginUndoGrouping();
            Platform::RunLoop::main().enterModal();
            // No row writer is passed: in an open tree everything is made as objects, so that undo
            // and whatever shows the tree see it.
            Builder builder(context_, parser, job.settings, job.dropped, job.invalid, job.statistics, job.copiedMediaFiles, job.outsideMediaFiles);
            builder.prepare();
            while (!builder.step(job.chunkSize)) {
                progress.set(30 + 65 * builder.fraction());
                // Between two steps the tree is partly imported; processing events here keeps the
                // cancel button working.
                flushEvents();
                if (progress.isCancelled()) {
                    job.error = cancelledError();
                    break;
                }
            }
            Platform::RunLoop::main().leaveModal();
            if (!job.error.isNull()) {
                // Nothing of a cancelled import stays in the tree, nor its files.
                for (const ManagedObjectRef& object : context_.insertedObjects())
                    if (!before.contains(object->objectID()) && !object->isDeleted()) context_.deleteObject(object.get());
                job.removeCopiedMediaFiles();
            }
            if (undo) undo->endUndoGrouping();
            // Otherwise the new objects stay unsaved in the context, and saving is left to the
            // caller.
            if (job.error.isNull() && saveWhileImporting_) {
                progress.set(95);
                Platform::Error error;
                if (!context_.save(&error))
                    job.error = Platform::Error(GedcomImportErrorDomain, GedcomImportSaveError, QStringLiteral("The imported tree could not be saved."),
                                                error.localizedDescription());
            }
        }
    }
    if (job.error.isNull()) progress.set(100);
    // Closed on success and on failure alike, before the results are handed over.
    progress.close();
    flushEvents();

    droppedLines_ = std::move(job.dropped);
    invalidDates_ = std::move(job.invalid);
    mediaFilesFromOutside_ = std::move(job.outsideMediaFiles);
    statistics_ = job.statistics;
    statistics_.seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!job.error.isNull()) {
        // After a cancel the counts would speak of records that are gone. For other errors they
        // are kept, and the dropped lines and invalid dates are kept in either case.
        if (job.error.code() == GedcomImportCancelledError) statistics_ = GedcomImportStatistics();
        return job.error;
    }
    // Reached without an error, but nothing that counts was found, as with a file that is not
    // GEDCOM at all. That is told to the user as an error of its own.
    if (!anyDataImported())
        return Platform::Error(GedcomImportErrorDomain, GedcomImportNoDataError,
                               Platform::localizedString(QStringLiteral("_GedcomImport_NoDataImportedHeadline"), QStringLiteral("CoreGedcom"),
                                                         QStringLiteral("OrvantaCore")),
                               Platform::localizedString(QStringLiteral("_GedcomImport_NoDataImportedInformative"), QStringLiteral("CoreGedcom"),
                                                         QStringLiteral("OrvantaCore")));
    return Platform::Error();
}

// ---- helpers ----------------------------------------------------------------------------

namespace GedcomImporterDetail {

// readDegrees for the common spelling, a hemisphere letter before or after
// plain decimal digits ("N55.0123", "11.5E", "-33.9"), without making
// strings; false when the text is spelled otherwise (the general reading
// decides then).
bool readPlainDegrees(QStringView text, bool latitude, double* value, bool* read)
{
    text = text.trimmed();
    // At most 40 characters go on, and the loop writes no more than one for each, so the buffer of
    // 48 is large enough.
    if (text.isEmpty() || text.size() > 40) return false;
    // A character outside ASCII becomes zero and matches no hemisphere letter.
    const auto upper = [](QChar c) { return c.unicode() < 128 ? char(std::toupper(c.unicode())) : '\0'; };
    const char positive = latitude ? 'N' : 'E', negative = latitude ? 'S' : 'W';
    double sign = 1;
    // One letter is taken off, at the front or else at the end. If another is left, the loop below
    // meets it and leaves the text to the general reading.
    if (const char first = upper(text.front()); first == positive || first == negative) {
        sign = first == negative ? -1 : 1;
        text = text.mid(1).trimmed();
    } else if (const char last = upper(text.back()); last == positive || last == negative) {
        sign = last == negative ? -1 : 1;
        text.chop(1);
        text = text.trimmed();
    }
    char digits[48];
    qsizetype n = 0, separators = 0, numerals = 0;
    // Copies the number and turns a decimal comma into a point: "12,5" becomes "12.5". A separator
    // needs something before and after it, and a minus is taken only at the start. Spellings such
    // as ".5" or "1e2" return false and are left to readDegrees.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            digits[n++] = char(c);
            ++numerals;
        } else if ((c == u'.' || c == u',') && n > 0 && digits[n - 1] != '-' && i + 1 < text.size()) {
            digits[n++] = '.';
            ++separators;
        } else if (c == u'-' && i == 0 && text.size() > 1 && text[1] != u'.' && text[1] != u',') {
            digits[n++] = '-';
        } else {
            return false;
        }
    }
    // Without a digit, with two separators as in "1.2.3", or with a point at the end it is no
    // plain number.
    if (numerals == 0 || separators > 1 || (n > 0 && digits[n - 1] == '.')) return false;
    double number = 0;
    // Reads with a point whatever the language settings are. It has to use up all characters,
    // otherwise the text held more than a number.
    const auto [end, ec] = std::from_chars(digits, digits + n, number);
    if (ec != std::errc() || end != digits + n) return false;
    *read = false;
    // From here on the answer is final: true means the spelling was understood, and *read tells
    // whether the value is usable. "N95" returns true with *read false, so the general reading is
    // not tried for it.
    if (!std::isfinite(number)) return true;
    const double result = sign * number;
    if (std::abs(result) > (latitude ? 90.0 : 180.0)) return true;
    *value = result;
    *read = true;
    return true;
}

} // namespace GedcomImporterDetail

bool GedcomImporter::readDegrees(const QString& text, bool latitude, double* value)
{
    bool read = false;
    // The quick way has the last word whenever it understood the spelling. *value is written only
    // on success, in both ways.
    if (GedcomImporterDetail::readPlainDegrees(text, latitude, value, &read)) return read;
    QString t = text.trimmed().toUpper();
    if (t.isEmpty()) return false;
    double sign = 1;
    const QChar first = t.at(0), last = t.at(t.size() - 1);
    const QString positive = latitude ? QStringLiteral("N") : QStringLiteral("E");
    const QString negative = latitude ? QStringLiteral("S") : QStringLiteral("W");
    // The hemisphere letter may stand in front or behind: "S 33.9" and "33.9 S" both give -33.9. A
    // letter of the other axis is not taken off, so the number after it cannot be read and the
    // result is false.
    if (positive.contains(first) || negative.contains(first)) {
        if (negative.contains(first)) sign = -1;
        t = t.mid(1).trimmed();
    } else if (positive.contains(last) || negative.contains(last)) {
        if (negative.contains(last)) sign = -1;
        t.chop(1);
        t = t.trimmed();
    }
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = t.toDouble(&ok);
    // A text that was nothing but the letter is empty by now and fails here too.
    if (!ok || !std::isfinite(number)) return false;
    const double result = sign * number;
    // 90 degrees for a latitude and 180 for a longitude, the limits included.
    if (std::abs(result) > (latitude ? 90.0 : 180.0)) return false;
    *value = result;
    return true;
}

QStringList GedcomImporter::placeComponents(const QString& text)
{
    // Splits at commas and fills place, county, state and country from the right, since the
    // largest unit stands last. Empty parts in the middle keep their position, so the four parts
    // the exporter writes come back into the same fields. Empty parts at the end are removed only
    // while there are more than four.
    QStringList parts = text.split(QLatin1Char(','));
    for (QString& part : parts) part = part.trimmed();
    while (parts.size() > 1 && parts.last().isEmpty() && parts.size() > 4) parts.removeLast();
    // Four empty texts from the start, so callers may use each index whatever the text held.
    QStringList result(4);
    switch (parts.size()) {
    case 0: break;
    case 1: result[0] = parts[0]; break;
    // Two parts are place and country: "Berlin, Germany". With three the middle one is the state:
    // "Austin, Texas, USA".
    case 2: result[0] = parts[0]; result[3] = parts[1]; break;
    case 3: result[0] = parts[0]; result[2] = parts[1]; result[3] = parts[2]; break;
    default: {
        // Counted from the end; what is left in front becomes the place. "St Mary, Camden, London,
        // England, UK" gives UK, England and London, and the place "St Mary, Camden". With just
        // four parts the place is the first one alone.
        const qsizetype n = parts.size();
        result[3] = parts[n - 1];
        result[2] = parts[n - 2];
        result[1] = parts[n - 3];
        result[0] = parts.mid(0, n - 3).join(QStringLiteral(", "));
        break;
    }
    }
    return result;
}

GedcomImporter::NameParts GedcomImporter::splitNameValue(const QString& value)
{
    NameParts parts;
    // The surname stands between slashes. Without any, the whole text is the given name, and no
    // guess is made about its last word.
    const qsizetype open = value.indexOf(QLatin1Char('/'));
    if (open < 0) {
        parts.given = value.simplified();
        return parts;
    }
    const qsizetype close = value.indexOf(QLatin1Char('/'), open + 1);
    const QString before = value.left(open).simplified();
    // "Anna /Berg/ Jr." gives Anna, Berg and the suffix "Jr.". If the second slash is missing,
    // everything after the first belongs to the surname.
    parts.surname = (close < 0 ? value.mid(open + 1) : value.mid(open + 1, close - open - 1)).simplified();
    const QString after = close < 0 ? QString() : value.mid(close + 1).simplified();
    // Text after the surname is a given name only if nothing stands in front and it does not start
    // with a punctuation mark. "/Berg/ Anna" gives the given name Anna, while "/Berg/, Jr." keeps
    // ", Jr." as the suffix.
    if (before.isEmpty() && !after.isEmpty() && !after.front().isPunct()) {
        // "/Surname/ Given": names written surname first.
        parts.given = after;
    } else {
        parts.given = before;
        parts.suffix = after;
    }
    return parts;
}
