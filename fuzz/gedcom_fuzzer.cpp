// libFuzzer target for the GEDCOM reader: every input goes through the parser
// (and a walk of the whole record tree); the importer runs on every input, or
// on every Nth when ORVANTA_FUZZ_IMPORT_EVERY=N is set (0 turns it off).

#include "OrvantaCore/Gedcom/GedcomImporter.h"
#include "OrvantaCore/Gedcom/GedcomParser.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Log.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace GedcomFuzzer {

QCoreApplication* application = nullptr;
QTemporaryDir* folder = nullptr;
Platform::ManagedObjectContext* context = nullptr;
qint64 importEvery = 1;
qint64 inputCount = 0;
std::size_t sink = 0; // a global the walk adds to, so that it is not optimised away

void walk(const GedcomNode& node, int depth)
{
    sink += std::size_t(node.lineNumber()) + std::size_t(node.level()) + std::size_t(node.tag().size());
    sink += std::size_t(node.xrefView().size() + node.valueView().size() + node.pointerView().size());
    for (const QChar c : node.valueView())
        sink += c.unicode();
    const QList<GedcomNode> children = node.children();
    if (children.size() != node.childCount() || children.isEmpty() == node.hasChildren())
        std::abort();
    for (const GedcomNode& child : children) {
        if (child.level() != depth + 1)
            std::abort(); // the tree must follow the levels
        walk(child, depth + 1);
    }
    if (!children.isEmpty()) {
        const QString& firstTag = children.first().tag();
        if (node.child(firstTag) != children.first() || node.childrenWithTag(firstTag).isEmpty())
            std::abort();
        sink += std::size_t(node.childValue(firstTag).size());
    }
}

void parse(const QByteArray& bytes)
{
    GedcomParser parser;
    parser.parse(bytes);
    for (const GedcomNode& record : parser.records()) {
        if (record.level() != 0)
            std::abort();
        walk(record, 0);
        if (!record.xrefView().isEmpty() && !parser.recordForXref(record.xrefView()).isValid())
            std::abort();
    }
    sink += std::size_t(parser.header().isValid());
    sink += std::size_t(parser.droppedLinesText().size());
    for (const GedcomDroppedLine& line : parser.droppedLines())
        sink += std::size_t(line.context().size());
}

void import(const QByteArray& bytes)
{
    {
        GedcomImporter importer(*context);
        importer.setSaveWhileImporting(false); // the open tree's path: chunks on this thread
        importer.setShouldImportMedia(false);  // fuzzed paths must not read the machine's files
        importer.setChunkSize(7);
        const Platform::Error error = importer.importData(bytes, folder->path());
        sink += std::size_t(error.isNull()) + std::size_t(importer.droppedLinesText().size());
    }
    // Keep the store small: nothing of an input outlives it.
    context->rollback();
}

} // namespace GedcomFuzzer

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    using namespace GedcomFuzzer;
    folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/gedcom-fuzzer-XXXXXX"));
    // Settings, caches and application paths stay in the temporary folder.
    const char* variables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};
    for (const char* name : variables) {
        const QString dir = folder->filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(dir);
        qputenv(name, QFile::encodeName(dir));
    }
    application = new QCoreApplication(*argc, *argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));
    Platform::AppPaths::setRootForTesting(folder->filePath(QStringLiteral("app")));
    Platform::setLogHandler([](const QString&) {});

    bool ok = false;
    const qint64 every = qEnvironmentVariableIntValue("ORVANTA_FUZZ_IMPORT_EVERY", &ok);
    if (ok)
        importEvery = every;

    registerModelClasses();
    context = new Platform::ManagedObjectContext(orvantaModel());
    if (!context->openStore(folder->filePath(QStringLiteral("tree.sqlite")),
                            Platform::ManagedObjectContext::OpenMode::CreateIfMissing)) {
        fprintf(stderr, "gedcom-fuzzer: could not make the store in %s\n", qPrintable(folder->path()));
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace GedcomFuzzer;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    parse(bytes);
    ++inputCount;
    if (importEvery > 0 && inputCount % importEvery == 0)
        import(bytes);
    return 0;
}
