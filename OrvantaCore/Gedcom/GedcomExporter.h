#pragma once

#include "Platform/Base/Error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class QIODevice;
class ProgressWindowProtocol;
namespace Platform { class ManagedObjectContext; }

inline const QString GedcomExportErrorDomain = QStringLiteral("Gedcom Export");
enum GedcomExportErrorCode {
    GedcomExportCancelledError = 1,  // the user cancelled; nothing was written to the path
    GedcomExportWriteError = 2,      // the file or device could not be written
    GedcomExportMediaCopyError = 3,  // a media file could not be copied beside the file
};

// Writes a tree as GEDCOM 5.5.1 in UTF-8 (no byte order mark, "\n" line
// ends): HEAD, SUBM, INDI, FAM, SOUR, REPO, OBJE and NOTE records, TRLR.
//
// Decisions a reader of the file may want to know:
// - Cross-references: a person keeps its stored "gedcomID" when it is a
//   valid xref (letters, digits, "_", at most 20 characters, "@" around it
//   allowed) used by no one else; everything else gets I1, F1, S1, R1, O1,
//   N1 ..., skipping IDs already taken.
// - Every note is a NOTE record, pointed at from its record; a to-do's own
//   note text is written inline under the to-do.
// - A place is written as "place, county, state, country" (empty parts kept
//   in position) unless only the place itself is set; the coordinate of the
//   event's assigned place goes into MAP/LATI/LONG ("N52.5", "W0.12").
// - QUAY from our citation assessment: the quality of the source where
//   assessed (original 3, derivative 2, authored 1), else the information
//   (primary 3, secondary 2, undetermined 1); nothing when not assessed.
// - Maiden names are NAME TYPE birth, married names TYPE married, "other"
//   names TYPE aka; our further name kinds use their own words as the type;
//   nicknames become NICK of the main name.
// - A private record carries "RESN privacy"; with includePrivateRecords off,
//   private records (persons, families, events, facts, sources, media,
//   notes, citations) and every pointer to them are left out.
// - User tags: "_BOOKMARK Y", "_LABEL <title>", "_TODO" with TITL, DATE,
//   _PRIO (0 low, 1 medium, 2 high), _STAT (0 open, 1 waiting, 2 in
//   progress, 3 closed), TYPE (0 general ... 4 interview) and NOTE;
//   "_FSFTID" for the FamilySearch ID.
// - Text values double "@", turn line breaks into CONT and split long lines
//   with CONC after at most 240 characters, never inside a surrogate pair and
//   never next to a space, so that joining restores the text exactly.
//
// Reads every entity with one fetch each (to-many relationships prefetched),
// so the time grows linearly with the tree.
class GedcomExporter {
public:
    struct Options {
        bool includePrivateRecords = true;
        // Copies each medium's file into a "media" folder beside the written
        // file (path output only); the OBJE records name "media/<file>" either way.
        bool copyMediaFiles = false;
        QString submitterName;      // empty: "Orvanta user"
        QString productVersion;     // empty: the application's version, else "1.0"
        QDateTime exportDate;       // invalid: now
    };

    explicit GedcomExporter(Platform::ManagedObjectContext& context);
    GedcomExporter(Platform::ManagedObjectContext& context, Options options);

    // Reports progress (0-100) and offers cancel; opened and closed by the
    // export. May be null. The window must outlive the export.
    void setProgressWindow(ProgressWindowProtocol* window) { progressWindow_ = window; }

    const Options& options() const { return options_; }
    void setOptions(const Options& options) { options_ = options; }

    // Writes to an open device. False with an error when cancelled or the
    // device refuses bytes (what was written stays written).
    bool exportToDevice(QIODevice& device, Platform::Error* error = nullptr);
    // Writes the file atomically: on cancel or failure the path keeps what it
    // held before (media files copied so far are removed again).
    bool exportToPath(const QString& path, Platform::Error* error = nullptr);

    // The media files the last export left out, one sentence each naming the
    // file and why: a file that is not a regular file inside the tree's
    // package (a link leading out of it, a device, a pipe) or is too large.
    const QStringList& warnings() const { return warnings_; }

    // The whole export as text (for tests and small trees).
    QString exportToString(Platform::Error* error = nullptr);

    // Helpers, public for their tests.
    // The lines for a tag and its value at level: the first line of the
    // value on the tag line, every further line as CONT, every line longer
    // than maxChunk (counting doubled "@") continued with CONC.
    static QStringList linesForValue(int level, const QString& tag, const QString& value, int maxChunk = 240);
    // "N52.516667", "W0.1275".
    static QString latitudeString(double latitude);
    static QString longitudeString(double longitude);
    // "xyz" or "@xyz@" with a valid body: the body; otherwise empty.
    static QString validXrefBody(const QString& stored);

private:
    bool run(QIODevice& device, const QString& gedPath, Platform::Error* error);

    Platform::ManagedObjectContext& context_;
    Options options_;
    ProgressWindowProtocol* progressWindow_ = nullptr;
    QStringList warnings_;
};
