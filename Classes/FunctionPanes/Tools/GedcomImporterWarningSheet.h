#pragma once

#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/View.h"

#include <QPushButton>

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class GedcomImporter;
struct GedcomDroppedLine;

namespace Platform {
class ManagedObjectContext;
class Window;
}

// The warnings of a GEDCOM import into a new tree: the lines the importer
// dropped (which can be saved as a text file), the events whose dates do not
// read, and a note when the file's dates use more than one date format.
//
// The document shows it once over its window: prepareOpenWithManagedObjectContext,
// setWindowForSheet, then openSheetIfNeccessary, which opens it only when
// there is something to say. An open sheet keeps itself alive until one of
// its buttons closes it. The importer lives as long as the sheet.
//
// A dropped-line entry is a map with "tagString", "allSuperTagsForUserDisplay"
// and "content" (null when the line had no value); an unreadable-date entry a
// map with "date" and "objectDescription". Media files the import took from
// outside the GEDCOM file's folder are listed as well (entries with "path"),
// so that the user sees what came in from elsewhere on the disk.
class GedcomImporterWarningSheet : public BaseSheet, public GedcomImporterWarningSheetInterface {
    Q_OBJECT
public:
    static constexpr const char* kNibName = "GedcomImporterWarningSheet";

    // The window is not retained and may be null.
    GedcomImporterWarningSheet(std::shared_ptr<GedcomImporter> importer, Platform::Window* windowForSheet);
    ~GedcomImporterWarningSheet() override;

    static std::shared_ptr<GedcomImporterWarningSheet> createWithGedcomImporter(
        std::shared_ptr<GedcomImporter> importer, Platform::Window* windowForSheet);

    // Registers the nib "GedcomImporterWarningSheet" (once).
    static void registerNib();

    // --- BaseSheet hooks
    QString nibName() const override { return QString::fromLatin1(kNibName); }
    QString titleForHeader() const override;
    bool isResizable() const override { return true; }
    QSizeF minSheetSize() const override { return QSizeF(650, 600); }

    // --- the document's calls
    // Fills the lists from the importer and the new tree's dated events.
    void prepareOpenWithManagedObjectContext(Platform::ManagedObjectContext* context) override;
    void setWindowForSheet(Platform::Window* window) override { BaseSheet::setWindowForSheet(window); }
    bool openSheetIfNeccessary() override;

    // --- actions
    Q_INVOKABLE void cancelSheet(QObject* sender = nullptr);
    Q_INVOKABLE void commitSheet(QObject* sender = nullptr);
    // Asks for a .txt file (a save panel on the sheet) and writes the dropped
    // lines into it as UTF-8; a failed write is reported with an alert.
    Q_INVOKABLE void saveDroppedLines(QObject* sender = nullptr);

    // One line per entry: "TAG (SUPER TAGS) -- content", each ended by a
    // carriage return; without content the line ends after ") ".
    static QString stringForDroppedLines(const QVariantList& droppedLines);
    // The entry shown for a dropped line of the importer.
    static QVariantMap entryForDroppedLine(const GedcomDroppedLine& line);
    static QVariantList droppedLineEntries(const QList<GedcomDroppedLine>& lines);

    // --- state
    GedcomImporter* importer() const { return importer_.get(); }
    bool moreThanOneFormatUsed() const { return moreThanOneFormatUsed_; }
    Platform::ArrayController* droppedLinesController() const { return droppedLinesController_.data(); }
    Platform::ArrayController* invalidDatesController() const { return invalidDatesController_.data(); }
    Platform::ArrayController* mediaFromOutsideController() const { return mediaFromOutsideController_.data(); }
    Platform::View* mediaFromOutsideView() const { return mediaFromOutsideView_.data(); }
    AquaSelectionInfoTableView* droppedLinesTableView() const { return droppedLinesTableView_.data(); }
    AquaSelectionInfoTableView* invalidDatesTableView() const { return invalidDatesTableView_.data(); }
    Platform::View* moreThanOneDateUsedWarningView() const { return moreThanOneDateUsedWarningView_.data(); }
    QPushButton* saveDroppedLinesAsTXTButton() const { return saveDroppedLinesAsTXTButton_.data(); }

    // --- outlets (set by the nib builder)
    void setDroppedLinesController(Platform::ArrayController* c) { droppedLinesController_ = c; }
    void setInvalidDatesController(Platform::ArrayController* c) { invalidDatesController_ = c; }
    void setMediaFromOutsideController(Platform::ArrayController* c) { mediaFromOutsideController_ = c; }
    void setMediaFromOutsideView(Platform::View* v) { mediaFromOutsideView_ = v; }
    void setDroppedLinesTableView(AquaSelectionInfoTableView* v) { droppedLinesTableView_ = v; }
    void setInvalidDatesTableView(AquaSelectionInfoTableView* v) { invalidDatesTableView_ = v; }
    void setMoreThanOneDateUsedWarningView(Platform::View* v) { moreThanOneDateUsedWarningView_ = v; }
    void setSaveDroppedLinesAsTXTButton(QPushButton* b) { saveDroppedLinesAsTXTButton_ = b; }

private:
    void collectDates(Platform::ManagedObjectContext* context);
    void writeDroppedLinesToPath(const QString& path);

    QPointer<Platform::ArrayController> droppedLinesController_;
    QPointer<Platform::ArrayController> invalidDatesController_;
    QPointer<Platform::ArrayController> mediaFromOutsideController_;
    QPointer<Platform::View> mediaFromOutsideView_;
    bool moreThanOneFormatUsed_ = false;
    QPointer<AquaSelectionInfoTableView> droppedLinesTableView_;
    QPointer<AquaSelectionInfoTableView> invalidDatesTableView_;
    QPointer<Platform::View> moreThanOneDateUsedWarningView_;
    QPointer<QPushButton> saveDroppedLinesAsTXTButton_;
    std::shared_ptr<GedcomImporter> importer_;
};

// Class "GedcomImporterWarningSheet".
class GedcomImporterWarningSheetClassImpl : public GedcomImporterWarningSheetClass {
public:
    GedcomImporterWarningSheetClassImpl();
    std::shared_ptr<GedcomImporterWarningSheetInterface> createWithGedcomImporter(
        std::shared_ptr<GedcomImporter> importer, Platform::Window* windowForSheet) const override;
};
