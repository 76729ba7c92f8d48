#pragma once

#include "OrvantaCore/Gedcom/GedcomParser.h"
#include "Platform/Base/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class ProgressWindowProtocol;
namespace Platform { class ManagedObjectContext; }

inline const QString GedcomImportErrorDomain = QStringLiteral("Gedcom Import");
enum GedcomImportErrorCode {
    GedcomImportNoDataError = 1,     // the file held nothing to import
    GedcomImportReadError = 2,       // the file could not be read
    GedcomImportCancelledError = 3,  // the user cancelled; nothing of the import is kept
    GedcomImportSaveError = 4,       // the tree could not be saved (new trees only)
};

// What an import brought in.
struct GedcomImportStatistics {
    qint64 persons = 0;
    qint64 families = 0;
    qint64 events = 0;
    qint64 facts = 0;
    qint64 sources = 0;
    qint64 citations = 0;
    qint64 repositories = 0;
    qint64 places = 0;        // places made (not the ones the tree had)
    qint64 media = 0;
    qint64 notes = 0;
    qint64 toDos = 0;
    qint64 invalidDates = 0;  // events whose date text does not read as a date
    qint64 lines = 0;         // physical lines of the file
    double seconds = 0;
    // Where the time of an import into a new tree went, in its order (zero
    // for an import into an open tree): opening the store, reading and
    // parsing the file, preparing (which records need objects, the tree's
    // places), making and linking records, filling them (rows written
    // meanwhile), letting the parsed file and the builder go, the last save,
    // the indexes and sync at the end of the bulk load, closing the store.
    struct Phases {
        double parse = 0;
        double prepare = 0;
        double makeAndLink = 0;
        double fill = 0;
        double release = 0;
        double save = 0;
        double indexesAndSync = 0;
        double close = 0;
    } phases;
};

// An event whose date did not read, for the import's warnings.
struct GedcomInvalidDate {
    QString date;
    QString objectDescription;
    qint64 lineNumber = 0;
};

// Reads a GEDCOM file (5.5, 5.5.1 and the dialects of common programs) into a
// tree: persons, families, events and facts, places with coordinates, sources
// with repositories and citations, notes, media, to-dos, labels, bookmarks and
// privacy. What it cannot place goes to droppedLines(), with the parser's own
// dropped lines, so nothing is lost silently.
//
// Threads. A new tree (saveWhileImporting on, a context with a store and no
// unsaved changes) is filled by a worker thread with a context of its own on
// the same store, which saves as it fills (from the fill pass on: saving
// earlier would write records that the link and fill passes rewrite) while
// the store writes the rows on a thread of its own. Its persons, families,
// events, citations, notes and child relations are written as rows without
// objects (GedcomRowWriter; the same IDs and derived values, cached names and
// dates included, as objects would give); a record holding what only an
// object can hold (a medium, label or to-do; for persons also facts, further
// names and associates) stays an object, and so do the persons an object
// points at. The calling thread waits,
// keeping its events flowing. Into an open tree the file is parsed on a
// worker and applied on the calling (main) thread in chunks inside one undo group; on
// cancel or failure every object the import made is removed again.
//
// Mapping rules are listed in docs/gedcom.md.
class GedcomImporter {
public:
    explicit GedcomImporter(Platform::ManagedObjectContext& context);
    ~GedcomImporter();
    GedcomImporter(const GedcomImporter&) = delete;
    GedcomImporter& operator=(const GedcomImporter&) = delete;

    // Media files are copied into the tree (default on). Files are looked for
    // relative to the GEDCOM file's folder first, then in pathToImportMedia.
    void setShouldImportMedia(bool flag) { shouldImportMedia_ = flag; }
    bool shouldImportMedia() const { return shouldImportMedia_; }
    void setPathToImportMedia(const QString& path) { pathToImportMedia_ = path; }
    QString pathToImportMedia() const { return pathToImportMedia_; }
    // Opened, driven (0-100) and closed by the import; may be null; must
    // outlive the import. Its cancel button cancels the import.
    void setProgressWindow(ProgressWindowProtocol* window) { progressWindow_ = window; }
    // Saves the tree when done (and fills a new tree on a worker thread).
    void setSaveWhileImporting(bool flag) { saveWhileImporting_ = flag; }
    bool saveWhileImporting() const { return saveWhileImporting_; }
    // Records applied per turn of the event loop when importing into an open tree.
    void setChunkSize(int records) { chunkSize_ = records > 0 ? records : 1; }

    // Imports the file; a null error on success. A file that yields no person,
    // family, source, repository, medium or note gives GedcomImportNoDataError.
    Platform::Error importFileAtPath(const QString& path);
    // The same for bytes in memory; media paths are resolved against baseFolder.
    Platform::Error importData(const QByteArray& bytes, const QString& baseFolder = QString());

    bool anyDataImported() const;
    // Lines of the file that were not imported: the parser's, then the
    // importer's, each with line number, text, reason and context.
    const QList<GedcomDroppedLine>& droppedLines() const { return droppedLines_; }
    // The dropped lines as text for saving, one per line.
    QString droppedLinesText() const;
    const QList<GedcomInvalidDate>& invalidDates() const { return invalidDates_; }
    // The real paths (links resolved) of the media files copied into the tree
    // from outside the GEDCOM file's folder and the media folder, for the
    // warnings: a file that came in from elsewhere on the disk is shown.
    const QStringList& mediaFilesFromOutside() const { return mediaFilesFromOutside_; }
    const GedcomImportStatistics& statistics() const { return statistics_; }

    // "N52.5", "S33.9", "-33.9", "52,5" → degrees; false when it does not read.
    static bool readDegrees(const QString& text, bool latitude, double* value);
    // "Oslo, , , Norway" → {"Oslo", "", "", "Norway"}: place, county, state,
    // country, taken from the right; further parts stay with the place.
    static QStringList placeComponents(const QString& text);
    // "John Paul /Smith/ Jr." → given, surname, suffix.
    struct NameParts {
        QString given;
        QString surname;
        QString suffix;
    };
    static NameParts splitNameValue(const QString& value);

private:
    Platform::Error run(const QString& path, const QByteArray* bytes, const QString& baseFolder);

    Platform::ManagedObjectContext& context_;
    bool shouldImportMedia_ = true;
    QString pathToImportMedia_;
    ProgressWindowProtocol* progressWindow_ = nullptr;
    bool saveWhileImporting_ = false;
    int chunkSize_ = 500;
    QList<GedcomDroppedLine> droppedLines_;
    QList<GedcomInvalidDate> invalidDates_;
    QStringList mediaFilesFromOutside_;
    GedcomImportStatistics statistics_;
};
