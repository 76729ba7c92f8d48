// orvanta-export PACKAGE OUT.ged: writes a tree package as GEDCOM 5.5.1, with
// the tree's media files copied into a "media" folder beside it.

#include "ToolSupport.h"

#include "OrvantaCore/Gedcom/GedcomExporter.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"

#include <QCoreApplication>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) return ToolSupport::fail(QStringLiteral("usage: orvanta-export PACKAGE OUT.ged"));
    const QString package = QFileInfo(arguments.at(1)).absoluteFilePath();
    if (!QFileInfo(package).isDir()) return ToolSupport::fail(QStringLiteral("orvanta-export: no such tree package: %1").arg(package));
    ToolSupport::prepare();

    auto controller = CoreDataPackageController::getOrCreatePackageControllerForURL(package);
    Platform::Error error = controller->open();
    if (!error.isNull()) return ToolSupport::fail(QStringLiteral("orvanta-export: cannot open %1: %2").arg(package, error.localizedDescription()));
    GedcomExporter::Options options;
    options.copyMediaFiles = true;
    GedcomExporter exporter(*controller->managedObjectContext(), options);
    const bool ok = exporter.exportToPath(arguments.at(2), &error);
    controller->close();
    CoreDataPackageController::removePackageController(controller);
    if (!ok) return ToolSupport::fail(QStringLiteral("orvanta-export: %1").arg(error.localizedDescription()));
    // What was left out (media that are no plain files inside the tree).
    for (const QString& warning : exporter.warnings()) ToolSupport::report("warning", warning);
    return 0;
}
