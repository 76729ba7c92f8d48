// orvanta-import FILE.ged NEW.qvzpkg: imports a GEDCOM file into a new tree
// package and prints what it brought in, one "name: value" per line.
// With "--dropped-lines OUT.txt" the lines it could not place are written there.
// Media files taken from outside the GEDCOM file's folder are named, one
// "media-from-outside: PATH" line each.
// The package is built beside its place under a hidden name and appears there
// only when complete: a run killed at any moment leaves no tree or a whole one.

#include "ToolSupport.h"

#include "OrvantaCore/Gedcom/GedcomImporter.h"
#include "OrvantaCore/Model/Label.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/StagedPackage.h"
#include "Platform/Base/SafeFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    QString droppedPath;
    if (const qsizetype i = arguments.indexOf(QStringLiteral("--dropped-lines")); i > 0 && i + 1 < arguments.size()) {
        droppedPath = arguments.at(i + 1);
        arguments.remove(i, 2);
    }
    if (arguments.size() != 3 || !arguments.at(2).endsWith(QLatin1String(".qvzpkg")))
        return ToolSupport::fail(QStringLiteral("usage: orvanta-import FILE.ged NEW.qvzpkg [--dropped-lines OUT.txt]"));
    const QString gedcom = arguments.at(1);
    const QString package = QFileInfo(arguments.at(2)).absoluteFilePath();
    if (!QFileInfo::exists(gedcom) && !QFileInfo(gedcom).isSymLink())
        return ToolSupport::fail(QStringLiteral("orvanta-import: no such file: %1").arg(gedcom));
    if (const QString refused = Platform::SafeFile::refusal(gedcom, {}); !refused.isEmpty())
        return ToolSupport::fail(QStringLiteral("orvanta-import: %1").arg(refused));
    if (QFileInfo::exists(package))
        return ToolSupport::fail(QStringLiteral("orvanta-import: %1 exists already; the import makes a new tree").arg(package));
    ToolSupport::prepare();

    Platform::Error error;
    std::unique_ptr<StagedPackage> staged = StagedPackage::create(package, &error);
    CoreDataPackageController* controller = staged ? staged->packageController() : nullptr;
    if (controller) error = controller->open();
    if (!error.isNull()) return ToolSupport::fail(QStringLiteral("orvanta-import: cannot make %1: %2").arg(package, error.localizedDescription()));
    Platform::ManagedObjectContext* context = controller->managedObjectContext();
    context->setUndoManager(nullptr);
    GedcomImporter importer(*context);
    importer.setSaveWhileImporting(true);
    error = importer.importFileAtPath(gedcom);
    if (error.isNull()) {
        ContextAdditions::addStandardLabels(*context);
        error = controller->save();
    }
    // A failed import leaves nothing: the staged package goes with its folder.
    if (error.isNull()) error = staged->finish();
    else staged->discard();
    if (!error.isNull()) {
        QString message = QStringLiteral("orvanta-import: %1").arg(error.localizedDescription());
        if (!error.localizedRecoverySuggestion().isEmpty()) message += QLatin1Char(' ') + error.localizedRecoverySuggestion();
        return ToolSupport::fail(message);
    }
    if (!droppedPath.isEmpty()) {
        QFile file(droppedPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(importer.droppedLinesText().toUtf8()) < 0)
            return ToolSupport::fail(QStringLiteral("orvanta-import: cannot write %1").arg(droppedPath));
    }
    const GedcomImportStatistics& s = importer.statistics();
    ToolSupport::report("persons", s.persons);
    ToolSupport::report("families", s.families);
    ToolSupport::report("sources", s.sources);
    ToolSupport::report("places", s.places);
    ToolSupport::report("media", s.media);
    ToolSupport::report("dropped-lines", qint64(importer.droppedLines().size()));
    ToolSupport::report("invalid-dates", s.invalidDates);
    ToolSupport::report("seconds", QString::number(s.seconds, 'f', 3));
    // Where the time went, phase by phase (docs/gedcom.md).
    const std::pair<const char*, double> phases[] = {
        {"parse-seconds", s.phases.parse},   {"prepare-seconds", s.phases.prepare}, {"make-and-link-seconds", s.phases.makeAndLink},
        {"fill-seconds", s.phases.fill},     {"release-seconds", s.phases.release}, {"save-seconds", s.phases.save},
        {"indexes-and-sync-seconds", s.phases.indexesAndSync}, {"close-seconds", s.phases.close}};
    for (const auto& [name, seconds] : phases) ToolSupport::report(name, QString::number(seconds, 'f', 3));
    // What came in from beyond the GEDCOM file's folder, for the user to see.
    for (const QString& path : importer.mediaFilesFromOutside()) ToolSupport::report("media-from-outside", path);
    return 0;
}
