/*
 * Writes the family tree of a managed object context as a GEDCOM 5.5.1 file in UTF-8 and copies
 * its media files beside it. A Writer fetches the records, gives those to be exported an ID, then
 * writes them kind by kind into a string that is flushed to the device in pieces. IDs come before
 * writing because a record without one is skipped and pointers to it are dropped. Notes get an ID
 * when first pointed at and are written last. The public export methods differ in their device;
 * each goes through GedcomExporter::run, which copies media once the text is written.
 */
#include "OrvantaCore/Gedcom/GedcomExporter.h"

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Services/ProgressWindowProtocol.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <memory>

using Platform::ManagedObject;
using Platform::ManagedObjectRef;

namespace GedcomExporterDetail {

// The ID namespace of a file is shared by every record kind.
class XrefTable {
public:
    // Null counts as having no ID, so a caller can pass on the pointer of an empty relationship
    // without testing it.
    bool has(const ManagedObject* object) const { return object && byID_.contains(object->objectID()); }
    QString get(const ManagedObject* object) const { return object ? byID_.value(object->objectID()) : QString(); }
    // Refuses an empty body or one already in use, whichever kind of record holds it, and then
    // leaves the table unchanged. The object must not be null.
    bool claim(const ManagedObject* object, const QString& body)
    {
        if (body.isEmpty() || used_.contains(body)) return false;
        used_.insert(body);
        byID_.insert(object->objectID(), body);
        return true;
    }
    // Counts up separately for each prefix and passes over bodies already taken: with I1 and I2
    // claimed, the first "I" assigned is I3. The claim at the end therefore succeeds. The
    // reference into counters_ stays good because nothing is inserted there meanwhile.
    QString assign(const ManagedObject* object, const QString& prefix)
    {
        qint64& next = counters_[prefix];
        QString body;
        do body = prefix + QString::number(++next);
        while (used_.contains(body));
        claim(object, body);
        return body;
    }

private:
    // Keyed by object ID and not by address, so the lookup does not depend on which pointer to a
    // record is passed.
    QHash<qint64, QString> byID_;
    QSet<QString> used_;
    QHash<QString, qint64> counters_;
};

const char* const monthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Six decimals with the trailing zeros cut: 51.5 becomes "51.500000" and then N51.5, and -0.25 as
// a longitude gives W0.25. The decimal point halts the loop, so 10 goes through "10." to E10 and
// does not lose its own zero. Zero gets the positive letter.
QString formatDegrees(double value, QChar positive, QChar negative)
{
    QString number = QString::number(std::abs(value), 'f', 6);
    while (number.endsWith(QLatin1Char('0'))) number.chop(1);
    if (number.endsWith(QLatin1Char('.'))) number.chop(1);
    return QString(value < 0 ? negative : positive) + number;
}

// Tells whether text may be cut before position p, which must lie between 1 and size - 1 as both
// neighbours are read. A surrogate pair must stay whole. A cut beside a space would leave it at
// the edge of a line, where a reader that trims lines loses it.
bool splitAllowedAt(const QString& text, qsizetype p, bool avoidSpaces)
{
    if (text.at(p - 1).isHighSurrogate() && text.at(p).isLowSurrogate()) return false;
    if (avoidSpaces && (text.at(p) == QLatin1Char(' ') || text.at(p - 1) == QLatin1Char(' '))) return false;
    return true;
}

// Pieces of one physical line, each at most maxChunk characters once "@" is
// doubled.
QStringList splitIntoChunks(const QString& text, int maxChunk)
{
    QStringList chunks;
    qsizetype pos = 0;
    const qsizetype length = text.size();
    while (true) {
        qsizetype end = pos;
        int cost = 0;
        while (end < length) {
            // An "@" counts double because it is doubled on output. With maxChunk 4, "ab@cd" stops
            // after "@" at cost 4 and gives "ab@" and "cd"; the first is written as the four
            // characters "ab@@".
            const int c = text.at(end) == QLatin1Char('@') ? 2 : 1;
            if (cost + c > maxChunk) break;
            cost += c;
            ++end;
        }
        // The rest fits. Empty text also ends here with one empty piece, so an empty line still
        // produces a line of output.
        if (end >= length) {
            chunks << text.mid(pos);
            return chunks;
        }
        qsizetype split = -1;
        // Walks back from the furthest possible cut, first avoiding spaces, then, if that finds
        // nothing, minding only surrogate pairs. "one two three" with maxChunk 8 could be cut at
        // 8, but 8 and 7 touch a space, so it is cut at 6 into "one tw" and "o three".
        for (bool avoidSpaces : {true, false}) {
            for (qsizetype p = end; p > pos; --p) {
                if (splitAllowedAt(text, p, avoidSpaces)) {
                    split = p;
                    break;
                }
            }
            if (split > 0) break;
        }
        // The last resort when neither pass finds a place. Taking at least one character keeps pos
        // moving, so the loop ends.
        if (split <= pos) split = std::max(end, pos + 1);
        chunks << text.mid(pos, split - pos);
        pos = split;
    }
}

QString escapeAt(QString text)
{
    return text.replace(QLatin1Char('@'), QLatin1String("@@"));
}

// Type 7 has no case because writeNames takes those names out as nicknames first. Unknown types
// fall back to "aka".
QString tagForAdditionalNameType(qint64 type)
{
    switch (type) {
    case 0: return QStringLiteral("birth");
    case 1: return QStringLiteral("artist");
    case 2: return QStringLiteral("aka");
    case 3: return QStringLiteral("married");
    case 4: return QStringLiteral("double-barrelled");
    case 5: return QStringLiteral("family");
    case 6: return QStringLiteral("variation");
    case 8: return QStringLiteral("adoptive");
    case 9: return QStringLiteral("formal");
    case 10: return QStringLiteral("religious");
    default: return QStringLiteral("aka");
    }
}

QString pedigreeForChildRelationType(qint64 type)
{
    switch (type) {
    case 1: return QStringLiteral("adopted");
    case 2: return QStringLiteral("step");
    case 3: return QStringLiteral("foster");
    default: return QStringLiteral("birth");
    }
}

// A value that is not set reads as an empty string, which is what addIfSet and the emptiness tests
// rely on.
QString text(const ManagedObject* object, const char* key)
{
    return object->valueForKey(QLatin1String(key)).toString();
}

QString trimmed(const ManagedObject* object, const char* key)
{
    return text(object, key).trimmed();
}

// The state of one export. IDs, counters and held objects are not reset, so each export needs a
// Writer of its own.
class Writer {
public:
    Writer(Platform::ManagedObjectContext& context, const GedcomExporter::Options& options, ProgressWindowProtocol* progress)
        : context_(context), options_(options), progress_(progress), cancelled_(std::make_shared<std::atomic<bool>>(false))
    {
        // Null when there is no progress window or it is not a proxy; cancelling is then seen
        // through the shared flag alone.
        proxy_ = dynamic_cast<ProgressWindowProxy*>(progress);
    }

    bool run(QIODevice& device, const QString& gedPath, Platform::Error* error);
    // Media files to copy beside the file: source path → path relative to the .ged folder.
    QList<QPair<QString, QString>> mediaFiles;
    bool isCancelled() const { return cancelled_->load() || (proxy_ && proxy_->isCancelled()); }
    // Called by GedcomExporter::run and not at the end of Writer::run, so the window stays open,
    // and can still cancel, while media files are copied.
    void finishProgress()
    {
        if (!progress_) return;
        progress_->setCancelAction({});
        progress_->close();
    }

private:
    QList<ManagedObjectRef> fetchAll(const QString& entity, const QStringList& prefetch = {})
    {
        Platform::FetchRequest request(entity);
        request.relationshipKeyPathsForPrefetching = prefetch;
        return context_.executeFetchRequest(request);
    }

    // Null and deleted objects count as excluded too, so callers need no test of their own before
    // asking.
    bool excluded(const ManagedObject* object) const
    {
        if (!object || object->isDeleted()) return true;
        return !options_.includePrivateRecords && object->valueForKey(QStringLiteral("isPrivate")).toBool();
    }

    // Writes the tag even for an empty value, for lines that others hang beneath. Long or
    // multi-line values become several lines through linesForValue.
    void add(int level, const QString& tag, const QString& value)
    {
        for (const QString& line : GedcomExporter::linesForValue(level, tag, value)) {
            out_ += line;
            out_ += QLatin1Char('\n');
        }
    }
    // Blank text counts as not set, but text that is written keeps its outer spaces.
    void addIfSet(int level, const QString& tag, const QString& value)
    {
        if (!value.trimmed().isEmpty()) add(level, tag, value);
    }
    // Put together by hand because linesForValue would double the "@" signs that mark a pointer.
    void addPointer(int level, const QString& tag, const QString& xref)
    {
        out_ += QString::number(level) + QLatin1Char(' ') + tag + QLatin1String(" @") + xref + QLatin1String("@\n");
    }
    void addRecord(const QString& xref, const QString& tag)
    {
        out_ += QLatin1String("0 @") + xref + QLatin1String("@ ") + tag + QLatin1Char('\n');
    }

    // A short write counts as failure. The text is cleared in either case, so the export cannot go
    // on after a false result.
    bool flush(QIODevice& device)
    {
        const QByteArray bytes = out_.toUtf8();
        out_.clear();
        return device.write(bytes) == bytes.size();
    }

    // Reports only when the whole percentage changes, so the window gets at most 101 calls here
    // however many records there are. The test for a zero total guards the division.
    void step()
    {
        ++done_;
        if (!progress_ || total_ == 0) return;
        const int percent = int(done_ * 100 / total_);
        if (percent != lastPercent_) {
            lastPercent_ = percent;
            progress_->setProgress(float(percent));
        }
    }

    void assignXrefs();
    void writeHeader(const QString& gedPath);
    void writePerson(const ManagedObject* person);
    void writeFamily(const ManagedObject* family);
    void writeSource(const ManagedObject* source);
    void writeRepository(const ManagedObject* repository);
    void writeMedia(const ManagedObject* media);
    void writeNote(const ManagedObject* note);
    void writeEvent(const ManagedObject* event, EventKind kind);
    void writeFact(const ManagedObject* fact);
    void writeNames(const ManagedObject* person);
    void writeRecordExtras(const ManagedObject* object, int level, bool citations, bool media);
    void writeNoteLinks(const ManagedObject* object, int level);
    void writeCitation(const ManagedObject* citation, int level);

    Platform::ManagedObjectContext& context_;
    GedcomExporter::Options options_;
    ProgressWindowProtocol* progress_ = nullptr;
    ProgressWindowProxy* proxy_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    QString out_;
    XrefTable xrefs_;
    qint64 total_ = 0;
    qint64 done_ = 0;
    int lastPercent_ = -1;

    // Everything read once and held, so that relationships resolve from memory.
    QList<ManagedObjectRef> persons_, families_, sources_, repositories_, media_;
    // Filled and not read again: holding the references keeps these objects in memory while the
    // records that lead to them are written.
    QList<ManagedObjectRef> held_;
    // Notes that have been given an ID but not yet written, in the order they were first pointed
    // at.
    QList<ManagedObjectRef> pendingNotes_;
};

bool Writer::run(QIODevice& device, const QString& gedPath, Platform::Error* error)
{
    if (progress_) {
        // The cancel action holds its own share of the flag and not this Writer, so it stays valid
        // even if the window keeps it longer than the Writer lives.
        auto flag = cancelled_;
        progress_->open();
        progress_->setProgress(0);
        progress_->setCancelAction([flag] { flag->store(true); });
    }
    const QStringList recordKeys = {QStringLiteral("notes"), QStringLiteral("labels"), QStringLiteral("toDos")};
    const QStringList containerKeys = recordKeys + QStringList{QStringLiteral("sourceRelations"), QStringLiteral("mediaRelations")};
    persons_ = fetchAll(QStringLiteral("Person"), containerKeys + QStringList{QStringLiteral("events"), QStringLiteral("facts"),
                                                                               QStringLiteral("additionalNames"), QStringLiteral("childRelations"),
                                                                               QStringLiteral("familiesAsMan"), QStringLiteral("familiesAsWoman"),
                                                                               QStringLiteral("associateRelations")});
    families_ = fetchAll(QStringLiteral("Family"), containerKeys + QStringList{QStringLiteral("childRelations"), QStringLiteral("events")});
    sources_ = fetchAll(QStringLiteral("Source"), recordKeys + QStringList{QStringLiteral("mediaRelations")});
    repositories_ = fetchAll(QStringLiteral("SourceRepository"), recordKeys);
    media_ = fetchAll(QStringLiteral("BaseMedia"), recordKeys + QStringList{QStringLiteral("sourceRelations")});
    held_ += fetchAll(QStringLiteral("Event"), containerKeys);
    held_ += fetchAll(QStringLiteral("PersonFact"), containerKeys);
    for (const char* entity : {"AdditionalName", "ChildRelation", "Place", "Coordinate", "MediaRelation", "Label", "ToDo",
                               "AssociateRelation"})
        held_ += fetchAll(QString::fromLatin1(entity));
    held_ += fetchAll(QStringLiteral("SourceRelation"), {QStringLiteral("notes")});
    held_ += fetchAll(QStringLiteral("Note"));
    // Notes are not counted, as how many will be written is unknown until the records have been
    // gone through. Excluded records are counted here and stepped over below, so the percentage
    // still reaches 100.
    total_ = persons_.size() + families_.size() + sources_.size() + repositories_.size() + media_.size();

    assignXrefs();
    writeHeader(gedPath);

    // Gives false both when cancelled and when a write fails; the end of the method tells the two
    // apart by asking isCancelled() again. A record without an ID is one that assignXrefs
    // excluded. The text goes to the device whenever it passes 65,536 characters, so it need not
    // all be held at once.
    auto writeAll = [&](const QList<ManagedObjectRef>& records, auto write) {
        for (const ManagedObjectRef& record : records) {
            if (isCancelled()) return false;
            if (xrefs_.has(record.get())) write(record.get());
            step();
            if (out_.size() > 1 << 16 && !flush(device)) return false;
        }
        return true;
    };
    // The && chain stops at the first kind that fails, and ok then keeps the notes and the trailer
    // from being written.
    bool ok = writeAll(persons_, [this](const ManagedObject* o) { writePerson(o); })
              && writeAll(families_, [this](const ManagedObject* o) { writeFamily(o); })
              && writeAll(sources_, [this](const ManagedObject* o) { writeSource(o); })
              && writeAll(repositories_, [this](const ManagedObject* o) { writeRepository(o); })
              && writeAll(media_, [this](const ManagedObject* o) { writeMedia(o); });
    // Notes are named as they are pointed at, so notes of notes-bearing
    // records written above are all pending now.
    for (qsizetype i = 0; ok && i < pendingNotes_.size(); ++i) writeNote(pendingNotes_.at(i).get());
    // Asked again because a cancel during the last records or the notes has not been noticed yet.
    // The trailer and final flush belong to a complete export only.
    if (ok && !isCancelled()) {
        out_ += QLatin1String("0 TRLR\n");
        ok = flush(device);
        if (!ok && error)
            *error = Platform::Error(GedcomExportErrorDomain, GedcomExportWriteError,
                                     QStringLiteral("The GEDCOM file could not be written: %1").arg(device.errorString()));
        return ok;
    }
    // The order matters: a cancelled export also arrives here with ok false, and must not be
    // reported as a write error.
    if (isCancelled()) {
        if (error) *error = Platform::Error(GedcomExportErrorDomain, GedcomExportCancelledError, QStringLiteral("The export was cancelled."));
    } else if (error) {
        *error = Platform::Error(GedcomExportErrorDomain, GedcomExportWriteError,
                                 QStringLiteral("The GEDCOM file could not be written: %1").arg(device.errorString()));
    }
    return false;
}

void Writer::assignXrefs()
{
    // Stored IDs first, so that generated ones step around them.
    QList<const ManagedObject*> unnamed;
    // A stored ID is refused when it is malformed, which makes it empty, or when an earlier person
    // already has it. Of two persons stored as I5 the first keeps it, and the second gets a
    // generated one after all stored IDs have been claimed.
    for (const ManagedObjectRef& person : persons_) {
        if (excluded(person.get())) continue;
        const QString stored = GedcomExporter::validXrefBody(text(person.get(), "gedcomID"));
        if (!xrefs_.claim(person.get(), stored)) unnamed << person.get();
    }
    for (const ManagedObject* person : unnamed) xrefs_.assign(person, QStringLiteral("I"));
    auto assignAll = [this](const QList<ManagedObjectRef>& records, const QString& prefix) {
        for (const ManagedObjectRef& record : records)
            if (!excluded(record.get())) xrefs_.assign(record.get(), prefix);
    };
    // The table is shared, so a person stored as F1 makes the first family F2.
    assignAll(families_, QStringLiteral("F"));
    assignAll(sources_, QStringLiteral("S"));
    assignAll(repositories_, QStringLiteral("R"));
    assignAll(media_, QStringLiteral("O"));
}

void Writer::writeHeader(const QString& gedPath)
{
    const QDateTime date = (options_.exportDate.isValid() ? options_.exportDate : QDateTime::currentDateTime());
    // The first of these that is not empty wins: the option, the application's version, the one
    // built in, then "1.0".
    QString version = options_.productVersion;
    if (version.isEmpty()) version = QCoreApplication::applicationVersion();
#ifdef ORVANTA_VERSION
    if (version.isEmpty()) version = QStringLiteral(ORVANTA_VERSION);
#endif
    if (version.isEmpty()) version = QStringLiteral("1.0");
    out_ += QLatin1String("0 HEAD\n");
    add(1, QStringLiteral("SOUR"), QStringLiteral("ORVANTA"));
    add(2, QStringLiteral("NAME"), QStringLiteral("Orvanta"));
    add(2, QStringLiteral("VERS"), version);
    // The month comes from the fixed English table, since GEDCOM dates use these abbreviations
    // whatever the user's language. month() runs from 1 to 12, hence the - 1.
    add(1, QStringLiteral("DATE"),
        QStringLiteral("%1 %2 %3").arg(date.date().day()).arg(QLatin1String(monthNames[date.date().month() - 1])).arg(date.date().year()));
    add(2, QStringLiteral("TIME"), date.time().toString(QStringLiteral("HH:mm:ss")));
    // Must name the same ID as the submitter record written at the end of this method.
    addPointer(1, QStringLiteral("SUBM"), QStringLiteral("SUBM1"));
    if (!gedPath.isEmpty()) add(1, QStringLiteral("FILE"), QFileInfo(gedPath).fileName());
    // The place format gives the order in which writeEvent joins an event's place parts; change
    // both together.
    out_ += QLatin1String("1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n1 PLAC\n2 FORM City, County, State, Country\n");
    addRecord(QStringLiteral("SUBM1"), QStringLiteral("SUBM"));
    add(1, QStringLiteral("NAME"), options_.submitterName.trimmed().isEmpty() ? QStringLiteral("Orvanta user") : options_.submitterName);
}

// The first link to a note gives it an ID and queues it, and later links find that ID, so a note
// shared by several records is written once. A note that no written record points at does not
// reach the file.
void Writer::writeNoteLinks(const ManagedObject* object, int level)
{
    for (const ManagedObjectRef& note : object->objectsForKey(QStringLiteral("notes"))) {
        if (excluded(note.get())) continue;
        QString xref = xrefs_.get(note.get());
        if (xref.isEmpty()) {
            xref = xrefs_.assign(note.get(), QStringLiteral("N"));
            pendingNotes_ << note;
        }
        addPointer(level, QStringLiteral("NOTE"), xref);
    }
}

void Writer::writeCitation(const ManagedObject* citation, int level)
{
    if (excluded(citation)) return;
    const ManagedObjectRef source = citation->objectForKey(QStringLiteral("source"));
    // A citation whose source is excluded, or that has none, is dropped whole, page and notes
    // included.
    if (!xrefs_.has(source.get())) return;
    addPointer(level, QStringLiteral("SOUR"), xrefs_.get(source.get()));
    addIfSet(level + 1, QStringLiteral("PAGE"), text(citation, "page"));
    const QVariant quality = citation->valueForKey(QStringLiteral("quality"));
    const QVariant information = citation->valueForKey(QStringLiteral("information"));
    // The stored scale runs the other way from GEDCOM's, where 3 is the best evidence: a stored 0
    // gives QUAY 3 and a stored 3 gives QUAY 0. The quality is used when set, otherwise the
    // information. A result outside 0 to 3, such as the -1 from a stored 4, writes no line.
    int quay = -1;
    if (quality.isValid() && !quality.isNull()) quay = 3 - int(quality.toLongLong());
    else if (information.isValid() && !information.isNull()) quay = 3 - int(information.toLongLong());
    if (quay >= 0 && quay <= 3) add(level + 1, QStringLiteral("QUAY"), QString::number(quay));
    writeNoteLinks(citation, level + 1);
}

// Writes what the record kinds have in common at the given level. The flags say which links apply:
// sources take no citations, media records no media, and repositories neither.
void Writer::writeRecordExtras(const ManagedObject* object, int level, bool citations, bool media)
{
    // Private objects get this far only when the options include them, so the mark carries their
    // privacy into the file.
    if (object->valueForKey(QStringLiteral("isPrivate")).toBool()) add(level, QStringLiteral("RESN"), QStringLiteral("privacy"));
    if (object->valueForKey(QStringLiteral("isBookmarked")).toBool()) add(level, QStringLiteral("_BOOKMARK"), QStringLiteral("Y"));
    for (const ManagedObjectRef& label : object->objectsForKey(QStringLiteral("labels")))
        add(level, QStringLiteral("_LABEL"), text(label.get(), "title"));
    for (const ManagedObjectRef& toDo : object->objectsForKey(QStringLiteral("toDos"))) {
        // To-dos are filtered on their own: a private one is left out even if the record it
        // belongs to is written.
        if (excluded(toDo.get())) continue;
        out_ += QString::number(level) + QLatin1String(" _TODO\n");
        addIfSet(level + 1, QStringLiteral("TITL"), text(toDo.get(), "title"));
        addIfSet(level + 1, QStringLiteral("DATE"), text(toDo.get(), "dueDate"));
        add(level + 1, QStringLiteral("_PRIO"), QString::number(toDo->valueForKey(QStringLiteral("priority")).toLongLong()));
        add(level + 1, QStringLiteral("_STAT"), QString::number(toDo->valueForKey(QStringLiteral("status")).toLongLong()));
        add(level + 1, QStringLiteral("TYPE"), QString::number(toDo->valueForKey(QStringLiteral("type")).toLongLong()));
        addIfSet(level + 1, QStringLiteral("NOTE"), text(toDo.get(), "note"));
    }
    writeNoteLinks(object, level);
    if (citations)
        for (const ManagedObjectRef& citation : object->objectsForKey(QStringLiteral("sourceRelations")))
            writeCitation(citation.get(), level);
    if (media) {
        auto* container = dynamic_cast<const BaseObject*>(object);
        for (const MediaRelationRef& relation : MediaContainer::mediaRelations(container)) {
            const BaseMediaRef medium = relation->baseMedia();
            // Media that were excluded have no ID, so no pointer is left to a record that is not
            // in the file.
            if (xrefs_.has(medium.get())) addPointer(level, QStringLiteral("OBJE"), xrefs_.get(medium.get()));
        }
    }
}

void Writer::writeNames(const ManagedObject* person)
{
    const QString prefix = trimmed(person, "namePrefix");
    const QString given = QStringList{trimmed(person, "firstName"), trimmed(person, "nameMiddle")}.join(QLatin1Char(' ')).trimmed();
    const QString last = trimmed(person, "lastName");
    const QString suffix = trimmed(person, "nameSuffix");
    // Additional names are sorted into two groups: type 7 names become NICK lines of the main
    // name, the others each get a NAME of their own further down.
    QStringList nicknames;
    QList<ManagedObjectRef> further;
    for (const ManagedObjectRef& name : person->objectsForKey(QStringLiteral("additionalNames"))) {
        if (excluded(name.get())) continue;
        if (name->valueForKey(QStringLiteral("type")).toLongLong() == 7) {
            const QString nick = QStringList{trimmed(name.get(), "firstName"), trimmed(name.get(), "nameMiddle"),
                                             trimmed(name.get(), "lastName")}
                                     .join(QLatin1Char(' '))
                                     .simplified();
            if (!nick.isEmpty()) nicknames << nick;
        } else {
            further << name;
        }
    }
    // Slashes mark the surname: "John", "Smith" and "Jr." give "John /Smith/ Jr.", a surname alone
    // "/Smith/", and a given name alone "John //". With only a suffix there are no slashes.
    auto nameValue = [](const QString& given, const QString& last, const QString& suffix) {
        QString value = given;
        if (!last.isEmpty() || !given.isEmpty()) value += (given.isEmpty() ? QString() : QStringLiteral(" ")) + QLatin1Char('/') + last + QLatin1Char('/');
        if (!suffix.isEmpty()) value += QLatin1Char(' ') + suffix;
        return value.trimmed();
    };
    auto writeName = [&](const QString& pre, const QString& giv, const QString& sur, const QString& suf, const QString& type,
                         const QStringList& nicks) {
        add(1, QStringLiteral("NAME"), nameValue(giv, sur, suf));
        if (!type.isEmpty()) add(2, QStringLiteral("TYPE"), type);
        addIfSet(2, QStringLiteral("NPFX"), pre);
        addIfSet(2, QStringLiteral("GIVN"), giv);
        addIfSet(2, QStringLiteral("SURN"), sur);
        addIfSet(2, QStringLiteral("NSFX"), suf);
        for (const QString& nick : nicks) add(2, QStringLiteral("NICK"), nick);
    };
    // A nickname or a prefix alone is enough for a NAME line, empty if need be, because NICK and
    // NPFX must hang beneath one.
    if (!(prefix + given + last + suffix).isEmpty() || !nicknames.isEmpty()) writeName(prefix, given, last, suffix, QString(), nicknames);
    const QString married = trimmed(person, "marriedName");
    // The married name repeats the person's given names with the other surname. Its prefix, suffix
    // and nicknames stay with the main name.
    if (!married.isEmpty()) writeName(QString(), given, married, QString(), QStringLiteral("married"), {});
    for (const ManagedObjectRef& name : further) {
        const QString g = QStringList{trimmed(name.get(), "firstName"), trimmed(name.get(), "nameMiddle")}.join(QLatin1Char(' ')).trimmed();
        const QString p = trimmed(name.get(), "namePrefix"), l = trimmed(name.get(), "lastName"), s = trimmed(name.get(), "nameSuffix");
        if ((p + g + l + s).isEmpty()) continue;
        writeName(p, g, l, s, tagForAdditionalNameType(name->valueForKey(QStringLiteral("type")).toLongLong()), {});
    }
}

void Writer::writeEvent(const ManagedObject* event, EventKind kind)
{
    if (excluded(event)) return;
    const qint64 type = event->valueForKey(QStringLiteral("type")).toLongLong();
    QString tag = EventCatalogue::gedcomTagForType(kind, type);
    // A type without a GEDCOM tag of its own becomes a general event, told apart by its TYPE line
    // below.
    if (tag.isEmpty()) tag = QStringLiteral("EVEN");
    const QString description = trimmed(event, "userDescription");
    const QString date = trimmed(event, "date");
    // In the order that the header's place format declares.
    const QStringList parts = {trimmed(event, "place"), trimmed(event, "county"), trimmed(event, "state"), trimmed(event, "country")};
    const bool hasPlace = !parts.join(QString()).isEmpty();
    // Occupations carry their text as the value; other events say "Y" when
    // nothing else tells that they happened.
    const bool descriptionIsValue = tag == QLatin1String("OCCU");
    QString value;
    // A date or a place already shows that the event took place. An occupation with no description
    // is left with an empty value.
    if (descriptionIsValue) value = description;
    else if (date.isEmpty() && !hasPlace) value = QStringLiteral("Y");
    add(1, tag, value);
    // A general event needs a TYPE to say what it is, so the type's name stands in for a missing
    // description. Other events write their description when they have one, except occupations,
    // which have used it as the value.
    if (tag == QLatin1String("EVEN"))
        add(2, QStringLiteral("TYPE"), description.isEmpty() ? EventCatalogue::localizedNameForType(kind, type) : description);
    else if (!descriptionIsValue)
        addIfSet(2, QStringLiteral("TYPE"), description);
    addIfSet(2, QStringLiteral("DATE"), date);
    if (hasPlace) {
        // A place with nothing after it is written bare, as "Paris". Otherwise empty parts keep
        // their commas so that each stays in position: Paris with only the country France gives
        // "Paris, , , France".
        const bool placeOnly = parts.mid(1).join(QString()).isEmpty();
        add(2, QStringLiteral("PLAC"), placeOnly ? parts.first() : parts.join(QStringLiteral(", ")));
        // MAP belongs beneath PLAC, so coordinates are written only for an event that also has
        // place text.
        const ManagedObjectRef place = event->objectForKey(QStringLiteral("assignedPlace"));
        const ManagedObjectRef coordinate = place ? place->objectForKey(QStringLiteral("coordinate")) : ManagedObjectRef();
        if (coordinate) {
            out_ += QLatin1String("3 MAP\n");
            add(4, QStringLiteral("LATI"), GedcomExporter::latitudeString(coordinate->valueForKey(QStringLiteral("latitude")).toDouble()));
            add(4, QStringLiteral("LONG"), GedcomExporter::longitudeString(coordinate->valueForKey(QStringLiteral("longitude")).toDouble()));
        }
    }
    addIfSet(2, QStringLiteral("ADDR"), text(event, "address"));
    addIfSet(2, QStringLiteral("AGNC"), text(event, "agency"));
    addIfSet(2, QStringLiteral("CAUS"), text(event, "cause"));
    const qint64 temple = event->valueForKey(QStringLiteral("templeCodeIndex")).toLongLong();
    const QStringList temples = EventCatalogue::ldsTempleCodes();
    // An index outside the list writes no TEMP line.
    if (temple >= 0 && temple < temples.size()) add(2, QStringLiteral("TEMP"), temples.at(temple));
    writeRecordExtras(event, 2, true, true);
}

void Writer::writeFact(const ManagedObject* fact)
{
    if (excluded(fact)) return;
    const qint64 type = fact->valueForKey(QStringLiteral("type")).toLongLong();
    QString tag;
    // The tag comes from the catalogue. A type not listed there, or listed without a tag, becomes
    // FACT with a TYPE line that names it.
    for (const CatalogueEntry& entry : EventCatalogue::personFactTypes())
        if (entry.type == type) tag = entry.gedcomTag;
    if (tag.isEmpty()) tag = QStringLiteral("FACT");
    add(1, tag, text(fact, "value"));
    if (tag == QLatin1String("FACT"))
        add(2, QStringLiteral("TYPE"), EventCatalogue::localizedStringForFactKey(EventCatalogue::factKeyForType(type)));
    writeRecordExtras(fact, 2, true, true);
}

void Writer::writePerson(const ManagedObject* person)
{
    addRecord(xrefs_.get(person), QStringLiteral("INDI"));
    writeNames(person);
    add(1, QStringLiteral("SEX"), person->valueForKey(QStringLiteral("isFemale")).toBool() ? QStringLiteral("F") : QStringLiteral("M"));
    // The event kind is passed along because the tag and name of an event are looked up by kind
    // and type together.
    for (const ManagedObjectRef& event : person->objectsForKey(QStringLiteral("events"))) writeEvent(event.get(), EventKind::Person);
    for (const ManagedObjectRef& fact : person->objectsForKey(QStringLiteral("facts"))) writeFact(fact.get());
    for (const ManagedObjectRef& relation : person->objectsForKey(QStringLiteral("associateRelations"))) {
        if (excluded(relation.get())) continue;
        const ManagedObjectRef other = relation->objectForKey(QStringLiteral("associatedPerson"));
        // The link needs the other person to be in the file; an associate who was excluded takes
        // the relation with him.
        if (!xrefs_.has(other.get())) continue;
        addPointer(1, QStringLiteral("ASSO"), xrefs_.get(other.get()));
        QString kind = EventCatalogue::localizedAssociateRelationType(relation->valueForKey(QStringLiteral("type")).toLongLong());
        add(2, QStringLiteral("RELA"), kind.isEmpty() ? QStringLiteral("Other") : kind);
    }
    for (const ManagedObjectRef& relation : person->objectsForKey(QStringLiteral("childRelations"))) {
        const ManagedObjectRef family = relation->objectForKey(QStringLiteral("family"));
        // Can point to a family that comes later in the file, since all family IDs were assigned
        // before the first person was written.
        if (!xrefs_.has(family.get())) continue;
        addPointer(1, QStringLiteral("FAMC"), xrefs_.get(family.get()));
        add(2, QStringLiteral("PEDI"), pedigreeForChildRelationType(relation->valueForKey(QStringLiteral("type")).toLongLong()));
    }
    // A person may be on either side of a family, so both relationships are gathered under the
    // same tag.
    for (const char* key : {"familiesAsMan", "familiesAsWoman"})
        for (const ManagedObjectRef& family : person->objectsForKey(QLatin1String(key)))
            if (xrefs_.has(family.get())) addPointer(1, QStringLiteral("FAMS"), xrefs_.get(family.get()));
    addIfSet(1, QStringLiteral("REFN"), text(person, "referenceNumberID"));
    addIfSet(1, QStringLiteral("AFN"), text(person, "ancestralFileNumberID"));
    addIfSet(1, QStringLiteral("_FSFTID"), text(person, "familySearchID"));
    writeRecordExtras(person, 1, true, true);
}

// The counterpart of the FAMS and FAMC lines of writePerson. Both directions ask the same ID
// table, so leaving out a private person also drops the HUSB, WIFE or CHIL line that would have
// pointed at them.
void Writer::writeFamily(const ManagedObject* family)
{
    addRecord(xrefs_.get(family), QStringLiteral("FAM"));
    const ManagedObjectRef man = family->objectForKey(QStringLiteral("man"));
    const ManagedObjectRef woman = family->objectForKey(QStringLiteral("woman"));
    if (xrefs_.has(man.get())) addPointer(1, QStringLiteral("HUSB"), xrefs_.get(man.get()));
    if (xrefs_.has(woman.get())) addPointer(1, QStringLiteral("WIFE"), xrefs_.get(woman.get()));
    for (const ManagedObjectRef& relation : family->objectsForKey(QStringLiteral("childRelations"))) {
        const ManagedObjectRef child = relation->objectForKey(QStringLiteral("child"));
        if (xrefs_.has(child.get())) addPointer(1, QStringLiteral("CHIL"), xrefs_.get(child.get()));
    }
    for (const ManagedObjectRef& event : family->objectsForKey(QStringLiteral("events"))) writeEvent(event.get(), EventKind::Family);
    writeRecordExtras(family, 1, true, true);
}

void Writer::writeSource(const ManagedObject* source)
{
    addRecord(xrefs_.get(source), QStringLiteral("SOUR"));
    addIfSet(1, QStringLiteral("TITL"), text(source, "title"));
    addIfSet(1, QStringLiteral("AUTH"), text(source, "author"));
    addIfSet(1, QStringLiteral("PUBL"), text(source, "publication"));
    addIfSet(1, QStringLiteral("ABBR"), text(source, "abbreviation"));
    addIfSet(1, QStringLiteral("TEXT"), text(source, "text"));
    const QString date = trimmed(source, "date"), place = trimmed(source, "place"), agency = trimmed(source, "agency");
    // DATA and EVEN carry no value here, so each is written only when something will stand beneath
    // it: an agency alone gives DATA with AGNC and no EVEN.
    if (!(date + place + agency).isEmpty()) {
        out_ += QLatin1String("1 DATA\n");
        if (!(date + place).isEmpty()) {
            out_ += QLatin1String("2 EVEN\n");
            addIfSet(3, QStringLiteral("DATE"), date);
            addIfSet(3, QStringLiteral("PLAC"), place);
        }
        addIfSet(2, QStringLiteral("AGNC"), agency);
    }
    const ManagedObjectRef repository = source->objectForKey(QStringLiteral("sourceRepository"));
    if (xrefs_.has(repository.get())) addPointer(1, QStringLiteral("REPO"), xrefs_.get(repository.get()));
    // TYPE describes the REFN line above it, so a reference type without a number is left out.
    if (!trimmed(source, "referenceNumber").isEmpty()) {
        add(1, QStringLiteral("REFN"), text(source, "referenceNumber"));
        addIfSet(2, QStringLiteral("TYPE"), text(source, "referenceType"));
    }
    writeRecordExtras(source, 1, false, true);
}

void Writer::writeRepository(const ManagedObject* repository)
{
    addRecord(xrefs_.get(repository), QStringLiteral("REPO"));
    // Written even when empty, unlike the contact lines below it.
    add(1, QStringLiteral("NAME"), text(repository, "name"));
    addIfSet(1, QStringLiteral("ADDR"), text(repository, "address"));
    addIfSet(1, QStringLiteral("PHON"), text(repository, "phoneNumber"));
    addIfSet(1, QStringLiteral("EMAIL"), text(repository, "email"));
    addIfSet(1, QStringLiteral("WWW"), text(repository, "url"));
    writeRecordExtras(repository, 1, false, false);
}

void Writer::writeMedia(const ManagedObject* object)
{
    auto* media = dynamic_cast<const BaseMedia*>(object);
    addRecord(xrefs_.get(object), QStringLiteral("OBJE"));
    QString file;
    QString form;
    if (auto* url = dynamic_cast<const MediaURL*>(object)) {
        file = url->url();
        form = QStringLiteral("url");
    } else if (media) {
        // The stored identifier names the file, with the original file name as the fallback, cut
        // to its last part. "scan.JPG" gives the path "media/scan.JPG" and the form "jpg".
        QString name = media->fileIdentifier();
        const QString source = media->filePath();
        if (name.isEmpty()) name = QFileInfo(media->originalFileName()).fileName();
        if (!name.isEmpty()) {
            file = QStringLiteral("media/") + name;
            form = QFileInfo(name).suffix().toLower();
            // Only noted here; GedcomExporter::run copies the files later. Without a source path
            // the record still names the file, but nothing is copied.
            if (!source.isEmpty()) mediaFiles << qMakePair(source, file);
        }
    }
    // Written even when empty, because FORM and TITL hang beneath it at level 2.
    add(1, QStringLiteral("FILE"), file);
    addIfSet(2, QStringLiteral("FORM"), form);
    addIfSet(2, QStringLiteral("TITL"), text(object, "title"));
    addIfSet(1, QStringLiteral("_DATE"), text(object, "date"));
    addIfSet(1, QStringLiteral("NOTE"), text(object, "userDescription"));
    writeRecordExtras(object, 1, true, false);
}

// The ID goes in as part of the tag, since linesForValue doubles "@" in the value only. No note
// links are written from here, so the list of pending notes does not grow while run() walks it.
void Writer::writeNote(const ManagedObject* note)
{
    add(0, QLatin1Char('@') + xrefs_.get(note) + QLatin1String("@ NOTE"), text(note, "text"));
    // A note's own labels and such belong to it as a record.
    if (note->valueForKey(QStringLiteral("isPrivate")).toBool()) add(1, QStringLiteral("RESN"), QStringLiteral("privacy"));
}

} // namespace GedcomExporterDetail

GedcomExporter::GedcomExporter(Platform::ManagedObjectContext& context)
    : context_(context)
{
}

GedcomExporter::GedcomExporter(Platform::ManagedObjectContext& context, Options options)
    : context_(context), options_(std::move(options))
{
}

// Turns one value into lines: each line break in it starts a CONT line, and a piece too long for
// one line goes on in CONC lines. "ab" and "cd" on two lines under a level 1 NOTE give "1 NOTE ab"
// and "2 CONT cd".
QStringList GedcomExporter::linesForValue(int level, const QString& tag, const QString& value, int maxChunk)
{
    QString normalised = value;
    // CRLF must be replaced first, or each one would become two line breaks.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList physical = normalised.split(QLatin1Char('\n'));
    const QString head = QString::number(level) + QLatin1Char(' ') + tag;
    const QString cont = QString::number(level + 1) + QLatin1String(" CONT");
    const QString conc = QString::number(level + 1) + QLatin1String(" CONC");
    QStringList lines;
    for (qsizetype i = 0; i < physical.size(); ++i) {
        // At least 2, the room a doubled "@" needs.
        const QStringList chunks = GedcomExporterDetail::splitIntoChunks(physical.at(i), std::max(maxChunk, 2));
        for (qsizetype c = 0; c < chunks.size(); ++c) {
            QString line = c > 0 ? conc : (i == 0 ? head : cont);
            // Doubled after the split, so the two signs of a pair cannot land on different lines.
            // An empty piece leaves the bare tag without a trailing space.
            if (!chunks.at(c).isEmpty()) line += QLatin1Char(' ') + GedcomExporterDetail::escapeAt(chunks.at(c));
            lines << line;
        }
    }
    return lines;
}

QString GedcomExporter::latitudeString(double latitude)
{
    return GedcomExporterDetail::formatDegrees(latitude, QLatin1Char('N'), QLatin1Char('S'));
}

QString GedcomExporter::longitudeString(double longitude)
{
    return GedcomExporterDetail::formatDegrees(longitude, QLatin1Char('E'), QLatin1Char('W'));
}

// Gives the ID without its "@" signs, or an empty string when it cannot be used, which
// XrefTable::claim then refuses. "@I1@" and "I1" both give "I1".
QString GedcomExporter::validXrefBody(const QString& stored)
{
    static const QRegularExpression valid(QStringLiteral("^@?([A-Za-z0-9_]{1,20})@?$"));
    const QString candidate = stored.trimmed();
    // The pattern makes each "@" optional on its own, so this test is what turns away a lone one,
    // as in "@I1".
    if (candidate.startsWith(QLatin1Char('@')) != candidate.endsWith(QLatin1Char('@'))) return QString();
    const QRegularExpressionMatch match = valid.match(candidate);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool GedcomExporter::run(QIODevice& device, const QString& gedPath, Platform::Error* error)
{
    GedcomExporterDetail::Writer writer(context_, options_, progressWindow_);
    bool ok = writer.run(device, gedPath, error);
    warnings_.clear();
    // Media need a folder to go to, so exports to a device or a string, which pass no path, copy
    // none.
    if (ok && options_.copyMediaFiles && !gedPath.isEmpty()) {
        const QDir folder = QFileInfo(gedPath).absoluteDir();
        // Media are read only as regular files inside the package: a link in
        // the media folder, or a media folder that is itself a link, leading
        // out of it is left out (and named), never followed.
        const QString mediaFolder = MediaStorage::mediaFolder(&context_);
        // The package is the folder that holds the media folder; the rules below use it as the
        // boundary for reading.
        const QString package = QFileInfo(mediaFolder).absolutePath();
        QStringList copied;
        for (const auto& [source, relative] : writer.mediaFiles) {
            // Cancelling still works between files, though the text is already written. It makes
            // the whole export fail, and the copies made so far are removed.
            if (writer.isCancelled()) {
                if (error) *error = Platform::Error(GedcomExportErrorDomain, GedcomExportCancelledError, QStringLiteral("The export was cancelled."));
                ok = false;
                break;
            }
            const QString target = folder.filePath(relative);
            // When the export goes into the package itself, target and source can be the same
            // file. It must be skipped before the remove below, which would delete the original.
            // Nor does it enter the copied list, so the clean-up leaves it alone.
            if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath()) continue;
            // A negative answer is replaced by the limit for recordings, so the copy has a size
            // limit in every case.
            qint64 bound = MediaStorage::maximumBytesForEntity(MediaStorage::mediaEntityForPath(source));
            if (bound < 0) bound = MediaStorage::maximumRecordingBytes;
            const Platform::SafeFile::Rules rules{bound, package, true};
            const QString refused = mediaFolder.isEmpty() ? QStringLiteral("The tree has no media folder.")
                                                          : Platform::SafeFile::refusal(source, rules);
            // A refused file is a warning and not a failure: it is logged and listed, and the
            // export goes on without it.
            if (!refused.isEmpty()) {
                const QString warning = QStringLiteral("The media file “%1” was left out: %2").arg(source, refused);
                Platform::log(warning);
                warnings_ << warning;
                continue;
            }
            folder.mkpath(QFileInfo(relative).path());
            // Comes after the refusal test, so a file already at the target is not removed for the
            // sake of a source that will not be copied.
            QFile::remove(target);
            QString why;
            if (!Platform::SafeFile::copy(source, target, rules, &why)) {
                if (error)
                    *error = Platform::Error(GedcomExportErrorDomain, GedcomExportMediaCopyError,
                                             QStringLiteral("The media file “%1” could not be copied to “%2”.").arg(source, target), why);
                ok = false;
                break;
            }
            copied << target;
        }
        // After a failure or a cancel the files copied in this run are taken away again, so no
        // partial set of media is left behind.
        if (!ok)
            for (const QString& file : copied) QFile::remove(file);
    }
    // Reached on success, failure and cancel alike, so the progress window is closed in each case.
    writer.finishProgress();
    return ok;
}

bool GedcomExporter::exportToDevice(QIODevice& device, Platform::Error* error)
{
    return run(device, QString(), error);
}

bool GedcomExporter::exportToPath(const QString& path, Platform::Error* error)
{
    // QSaveFile writes to a temporary file and puts it in place on commit(), so until then an
    // earlier export at this path stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = Platform::Error(GedcomExportErrorDomain, GedcomExportWriteError,
                                     QStringLiteral("The file “%1” could not be opened for writing: %2").arg(path, file.errorString()));
        return false;
    }
    if (!run(file, path, error)) {
        // Discards the temporary file, leaving whatever was at the path before.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = Platform::Error(GedcomExportErrorDomain, GedcomExportWriteError,
                                     QStringLiteral("The file “%1” could not be saved: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

QString GedcomExporter::exportToString(Platform::Error* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An empty string means failure, since a successful export holds at least the header and the
    // trailer.
    if (!run(buffer, QString(), error)) return QString();
    return QString::fromUtf8(bytes);
}
