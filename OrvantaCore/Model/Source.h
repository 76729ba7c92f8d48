#pragma once

#include "OrvantaCore/Model/BaseObject.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace Platform {
class ManagedObjectContext;
class Pasteboard;
} // namespace Platform

class Source;
class SourceRelation;
class SourceRepository;
class ToDo;
using SourceRef = Platform::Ref<Source>;
using SourceRelationRef = Platform::Ref<SourceRelation>;

// A source of the tree: a book, a register, a web page. It holds media of its
// own and is cited by records through citations (SourceRelation).
//
// Keys: "title", "author", "publication", "abbreviation", "date" (as typed),
// "place", "agency", "referenceNumber", "referenceType", "text" (stored),
// "sourceRepository", "sourceRelations" (its citations), and the computed keys
// "media" (the media it shows, in the user's order), "dateAsDate" (the typed
// date read by DateParser; nil when unreadable), "objectDescription" (the
// title, or the unnamed text) and "stringForSearching".
class Source : public BaseObject {
public:
    QString title() const { return stringValue(QStringLiteral("title")); }
    void setTitle(const QString& v) { setValueForKey(v, QStringLiteral("title")); }
    QString author() const { return stringValue(QStringLiteral("author")); }
    void setAuthor(const QString& v) { setValueForKey(v, QStringLiteral("author")); }
    QString publication() const { return stringValue(QStringLiteral("publication")); }
    void setPublication(const QString& v) { setValueForKey(v, QStringLiteral("publication")); }
    QString abbreviation() const { return stringValue(QStringLiteral("abbreviation")); }
    void setAbbreviation(const QString& v) { setValueForKey(v, QStringLiteral("abbreviation")); }
    QString date() const { return stringValue(QStringLiteral("date")); }
    void setDate(const QString& v) { setValueForKey(v, QStringLiteral("date")); }
    QString place() const { return stringValue(QStringLiteral("place")); }
    void setPlace(const QString& v) { setValueForKey(v, QStringLiteral("place")); }
    QString agency() const { return stringValue(QStringLiteral("agency")); }
    void setAgency(const QString& v) { setValueForKey(v, QStringLiteral("agency")); }
    QString referenceNumber() const { return stringValue(QStringLiteral("referenceNumber")); }
    void setReferenceNumber(const QString& v) { setValueForKey(v, QStringLiteral("referenceNumber")); }
    QString referenceType() const { return stringValue(QStringLiteral("referenceType")); }
    void setReferenceType(const QString& v) { setValueForKey(v, QStringLiteral("referenceType")); }
    QString text() const { return stringValue(QStringLiteral("text")); }
    void setText(const QString& v) { setValueForKey(v, QStringLiteral("text")); }

    Platform::ManagedObjectRef sourceRepository() const { return objectForKey(QStringLiteral("sourceRepository")); }
    // Null clears it; anything but a repository of this tree is ignored.
    void setSourceRepository(Platform::ManagedObject* repository);

    QList<Platform::ManagedObjectRef> sourceRelations() const { return objectsForKey(QStringLiteral("sourceRelations")); }
    // The media of the source (the "baseMedia" of its media relations, by
    // their "order").
    QList<Platform::ManagedObjectRef> media() const;
    QDateTime dateAsDate() const;

    // Makes a new citation of this source by container (a record that cites
    // sources, of this tree) and answers it; null (nothing changed) for
    // anything else, or when this source is deleted. A record may cite the
    // same source more than once (different pages).
    SourceRelationRef addObjectToSource(Platform::ManagedObject* container);

    QString objectDescription() const override;
    // Title, abbreviation, author, publication, place, agency and reference
    // number, separated by blanks.
    QString stringForSearching() const override;
};

// A citation: a record (the "sourceContainer") cites a "source", with the
// "page" and an assessment of certainty. The three assessment values are nil
// until assessed:
//   quality      0 original, 1 derivative, 2 authored        (of the source)
//   information  0 primary, 1 secondary, 2 undetermined      (of the informant)
//   evidence     0 direct, 1 indirect, 2 negative, 3 undetermined
// A new citation takes the values of the settings
// "defaultSourceRelationQuality", "...Information", "...Evidence" when they
// are set (and in range).
//
// Computed keys: "localizedCertaintyDescription", "valueToSortByCertainty",
// "localizedNotesCountString", "objectDescription" (the source's).
class SourceRelation : public BaseObject {
public:
    static const QString defaultQualityKey;     // "defaultSourceRelationQuality"
    static const QString defaultInformationKey; // "defaultSourceRelationInformation"
    static const QString defaultEvidenceKey;    // "defaultSourceRelationEvidence"
    // The pasteboard type of a copied citation: a property list
    // {"sourceID": object-ID string, "sourceTitle": the source's title,
    // "page": text, "quality", "information", "evidence": integers (absent
    // when not assessed), "notes": [texts]}. Pasteboards written before the
    // title was added lack "sourceTitle"; they paste into their own tree only.
    static const QString pasteboardType; // "SourceRelationPasteboardType"

    static constexpr int qualityCount = 3;
    static constexpr int informationCount = 3;
    static constexpr int evidenceCount = 4;

    QString page() const { return stringValue(QStringLiteral("page")); }
    void setPage(const QString& v) { setValueForKey(v, QStringLiteral("page")); }
    // Invalid QVariant: not assessed. Setters take an invalid QVariant to clear;
    // a value outside the range is refused (logged, nothing changes).
    QVariant quality() const { return valueForKey(QStringLiteral("quality")); }
    bool setQuality(const QVariant& v);
    QVariant information() const { return valueForKey(QStringLiteral("information")); }
    bool setInformation(const QVariant& v);
    QVariant evidence() const { return valueForKey(QStringLiteral("evidence")); }
    bool setEvidence(const QVariant& v);

    Platform::ManagedObjectRef source() const { return objectForKey(QStringLiteral("source")); }
    Platform::ManagedObjectRef sourceContainer() const { return objectForKey(QStringLiteral("sourceContainer")); }

    // The assessed values in words ("Original source, Primary information,
    // Direct evidence"; only the assessed ones), or "Not assessed".
    QString localizedCertaintyDescription() const;
    // 0 when nothing is assessed; otherwise larger for more certain citations,
    // the quality weighing most, then the information, then the evidence.
    qint64 valueToSortByCertainty() const;
    // "No notes", "1 note", "3 notes".
    QString localizedNotesCountString() const;

    QString objectDescription() const override;

    // Puts the citation on the pasteboard (our own type, plus its text for
    // other programs). False when the pasteboard refuses or the citation has
    // no source.
    bool copySourceRelationToPasteboard(Platform::Pasteboard& pasteboard) const;
    // True when the pasteboard holds a well-formed citation (our own type
    // only) whose source is a live source of this context, or that carries
    // its source's title (it then pastes as a copy, see below).
    static bool canPasteSourceRelationFromPasteboard(const Platform::Pasteboard& pasteboard,
                                                     Platform::ManagedObjectContext& context);
    // A new citation of sourceContainer made from the pasteboard: its page,
    // assessment and notes. The cited source is the pasteboard's own when its
    // ID resolves to a live source of this context. Otherwise (a source of
    // another tree, deleted, or an ID that is malformed or names anything but
    // a source here) a citation carrying the source's title cites a copy: a
    // new source of this context with that title, made once per copied source
    // and tree for the session, so pasting the same citation again cites the
    // copy the first paste made while it exists. An ID is never resolved to
    // an unrelated object. replacingSource, when given (a source of this
    // context), is cited in place of the pasteboard's source, so that a
    // citation's values can be put onto another source; the pasteboard's
    // source then need not be of this tree. Null, and nothing changed, for a
    // malformed pasteboard, a source that neither resolves nor has its title
    // on the pasteboard, or a container that is not a live record citing
    // sources of this context.
    static SourceRelationRef createNewSourceRelationFromPasteboard(const Platform::Pasteboard& pasteboard,
                                                                   Platform::ManagedObjectContext& context,
                                                                   Platform::ManagedObject* replacingSource,
                                                                   Platform::ManagedObject* sourceContainer);

    // The texts of the assessment values; null past the last value (and for
    // negative values).
    static QString localizedStringForSourceRelationQuality(qint64 quality);
    static QString localizedStringForSourceRelationInformation(qint64 information);
    static QString localizedStringForSourceRelationEvidence(qint64 evidence);

    void awakeFromInsert() override;
    // The user's default assessments a new citation takes: (key, value) for
    // each of "quality", "information" and "evidence" that has a valid default.
    static QList<QPair<QString, qint64>> defaultAssessments();

private:
    bool setAssessment(const QVariant& v, const QString& key, int count);
};

// Where sources are kept: an archive, a library. Keys: "name", "address",
// "phoneNumber", "email", "url", "sources"; "objectDescription" is the name,
// or the localised entity name when it has none; "objectIcon" is
// "SourceRepositoryIcon"; "stringForSearching" the name, address, email and
// web address (the description when all are empty).
class SourceRepository : public BaseObject {
public:
    QString name() const { return stringValue(QStringLiteral("name")); }
    void setName(const QString& v) { setValueForKey(v, QStringLiteral("name")); }
    QString address() const { return stringValue(QStringLiteral("address")); }
    void setAddress(const QString& v) { setValueForKey(v, QStringLiteral("address")); }
    QString phoneNumber() const { return stringValue(QStringLiteral("phoneNumber")); }
    void setPhoneNumber(const QString& v) { setValueForKey(v, QStringLiteral("phoneNumber")); }
    QString email() const { return stringValue(QStringLiteral("email")); }
    void setEmail(const QString& v) { setValueForKey(v, QStringLiteral("email")); }
    QString url() const { return stringValue(QStringLiteral("url")); }
    void setUrl(const QString& v) { setValueForKey(v, QStringLiteral("url")); }
    QList<Platform::ManagedObjectRef> sources() const { return objectsForKey(QStringLiteral("sources")); }

    QString objectDescription() const override;
    QString objectIcon() const override;
    QString stringForSearching() const override;
};

// A research task about any records of the tree (its "objects").
//
// Keys: "title", "dueDate" (text as typed), "note", "priority", "type",
// "status" (stored), "objects"; computed "titleOrUnnamedString",
// "objectDescription", "dueDateAsDate" (nil when unreadable), "isOverdue"
// (a readable due date before today and not closed), "statusIcon",
// "priorityIcon" (image names).
//
// The codes, each list ending at the first value without a text:
//   type      0 general, 1 correspondence, 2 research, 3 archive visit,
//             4 interview
//   priority  0 low, 1 medium, 2 high
//   status    0 open, 1 waiting, 2 in progress, 3 closed
class ToDo : public BaseObject {
public:
    enum Status : qint64 { StatusOpen = 0, StatusWaiting = 1, StatusInProgress = 2, StatusClosed = 3 };

    QString title() const { return stringValue(QStringLiteral("title")); }
    void setTitle(const QString& v) { setValueForKey(v, QStringLiteral("title")); }
    QString dueDate() const { return stringValue(QStringLiteral("dueDate")); }
    void setDueDate(const QString& v) { setValueForKey(v, QStringLiteral("dueDate")); }
    QString note() const { return stringValue(QStringLiteral("note")); }
    void setNote(const QString& v) { setValueForKey(v, QStringLiteral("note")); }
    qint64 priority() const { return integerValue(QStringLiteral("priority")); }
    void setPriority(qint64 v) { setValueForKey(v, QStringLiteral("priority")); }
    qint64 type() const { return integerValue(QStringLiteral("type")); }
    void setType(qint64 v) { setValueForKey(v, QStringLiteral("type")); }
    qint64 status() const { return integerValue(QStringLiteral("status")); }
    void setStatus(qint64 v) { setValueForKey(v, QStringLiteral("status")); }
    QList<Platform::ManagedObjectRef> objects() const { return objectsForKey(QStringLiteral("objects")); }

    // Adds the records to "objects". Null, non-records, deleted objects,
    // objects of another context and records already there are skipped.
    // Answers how many were added.
    int addObjectsToToDo(const QList<Platform::ManagedObjectRef>& objects);
    // Takes the record off "objects"; false when it is not there.
    bool removeObjectFromToDo(Platform::ManagedObject* object);

    QString titleOrUnnamedString() const;
    QDateTime dueDateAsDate() const;
    bool isOverdue() const;
    QString statusIcon() const { return iconForStatus(status()); }
    QString priorityIcon() const { return iconForPriority(priority()); }

    QString objectDescription() const override { return titleOrUnnamedString(); }
    QString stringForSearching() const override;

    // Texts of the codes; null past the last value (and for negative values).
    static QString localizedToDoTypeForType(qint64 type);
    static QString localizedToDoTypeForPriority(qint64 priority);
    static QString localizedToDoStatusForStatus(qint64 status);
    // Image names of the codes; null past the last value.
    static QString iconForPriority(qint64 priority);
    static QString iconForStatus(qint64 status);
};

// What every record citing sources answers (persons, families, events, facts,
// places, media); also reachable by key on the "SourceContainer" class
// object: "hasSources", "hasSourcesIcon" (null without citations),
// "allSources".
namespace SourceContainerAdditions {
bool hasSources(const Platform::ManagedObject* container);
// "HasSourceIcon" when the record cites a source, else a null string.
QString hasSourcesIcon(const Platform::ManagedObject* container);
// The distinct sources the record cites, in the order first cited (by the
// citations' IDs).
QList<Platform::ManagedObjectRef> allSources(const Platform::ManagedObject* container);
} // namespace SourceContainerAdditions
