/*
 * Opens a copy of the sample tree and runs seven report generators on it, drawing up to two pages
 * of each report to PNG files under /tmp/scratch. The data passes from the generator, found by
 * class name, as a list of report elements to a ReportController, which lays it out on pages and
 * paints them. Environment variables choose the person and the language. The test fails only when
 * the document does not open or a generator class is not found; report errors and page counts are
 * just logged.
 */
#include "Application/TreeDocumentFixture.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/FunctionPanes/Reports/ClassesReportsRegistration.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/BaseReportGenerator.h"
#include "OrvantaCore/Reports/OrvantaCoreReportsRegistration.h"
#include "OrvantaCore/Reports/ReportController.h"
#include "OrvantaCore/Reports/ReportPageFormat.h"
#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/GraphicsContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>

class ScratchRenderTest : public TreeDocumentFixture {
protected:
    void registerPanes(Platform::ClassRegistry&) override
    {
        // The test finds its generators by class name, so their classes have to be registered
        // before it runs.
        registerAllClasses();
        registerOrvantaCoreReportsClasses();
        registerClassesReportsClasses();
    }
    MyDocument* openSampleTree()
    {
        controller->setSampleTreeResourcePath(
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orvanta/Sample Tree.qvzpkg")));
        // The copy has to exist before its path is opened below; the test works on that copy and
        // not on the packaged tree.
        controller->copySampleTreeIfNecessary();
        const QString copy = QDir(DatabasesManager::sharedDatabasesManager()->localDatabasesURL())
                                 .filePath(Platform::localizedString(QStringLiteral("_MyDocumentController_SampleTreeName")) +
                                           QStringLiteral(".qvzpkg"));
        return open(copy);
    }
};

TEST_F(ScratchRenderTest, Render)
{
    MyDocument* document = openSampleTree();
    ASSERT_TRUE(document);
    Platform::ManagedObjectContext& context = *document->managedObjectContext();
    const QString who = qEnvironmentVariable("SCRATCH_PERSON");
    QList<Person*> persons;
    for (const auto& object : context.executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")))) persons.append(static_cast<Person*>(object.get()));
    // The first person fetched is the subject unless SCRATCH_PERSON matches someone.
    Person* person = persons.value(0);
    if (qEnvironmentVariableIsSet("SCRATCH_LIST")) for (Person* p : persons) qInfo("%s", qPrintable(p->fullName()));
    // The match is a case-sensitive substring and the loop does not stop, so the last match wins:
    // "Anna" finds "Anna Berg" but not "Joanna".
    for (Person* p : persons) if (!who.isEmpty() && p->fullName().contains(who)) person = p;
    Family* family = nullptr;
    // Stops at the first family with more than two children. If there is none, the last family
    // fetched is used.
    for (const auto& object : context.executeFetchRequest(Platform::FetchRequest(QStringLiteral("Family")))) { family = static_cast<Family*>(object.get()); if (family->allChildsInFamily().size() > 2) break; }
    const QString language = qEnvironmentVariable("SCRATCH_LANG", QStringLiteral("en"));
    for (const char* name : {"PersonReportGenerator", "FamilyGroupReportGenerator", "NarrativeReportGenerator", "AhnentafelReportGenerator",
                             "DescendancyReportGenerator", "KinshipAnalyzerReportGenerator", "MapReportGenerator"}) {
        const ReportGeneratorClass* cls = BaseReportGenerator::generatorClassNamed(QLatin1String(name));
        // A missing class is a non-fatal failure, so the remaining reports are still drawn.
        if (!cls) { ADD_FAILURE() << name; continue; }
        Platform::Ref<BaseReportGenerator> generator = cls->create(&context);
        generator->setLocalizationIdentifier(language);
        generator->setShouldReformatAllDatesToLocalized(true);
        // The subject differs by generator: a family, a list of base objects, or a person.
        if (QLatin1String(name) == QLatin1String("FamilyGroupReportGenerator")) generator->setFamily(family);
        else if (QLatin1String(name) == QLatin1String("MapReportGenerator")) generator->setBaseObjects({Platform::ObjectRef(person)});
        else generator->setPerson(person);
        if (QLatin1String(name) == QLatin1String("KinshipAnalyzerReportGenerator")) {
            // The options are set by key, so the compiler cannot catch a misspelt name here or in
            // the list of depths.
            for (const char* flag : {"showPartners", "showParents", "showParentsInLaw", "showChildren", "showChildrenInLaw",
                                     "showBrothersAndSisters", "showBrothersAndSistersInLaw", "showUnclesAndAuntsInLaw"})
                generator->setValueForKey(true, QLatin1String(flag));
            for (const char* depth : {"grandparentsDepth", "grandchildrenDepth", "nephewsAndNeicesDepth", "unclesAndAuntsDepth", "siblingsOfUnclesAndAuntsDepth"})
                generator->setValueForKey(3, QLatin1String(depth));
        }
        Platform::Error error;
        const ReportElementList elements = generator->generateReportElementsWithError(&error);
        ReportController controller;
        controller.setStyle(Platform::Ref<BaseReportGeneratorBaseStyle>(generator->style()));
        controller.setReportElements(elements);
        QList<ReportPageFormat> formats = ReportPageFormat::defaultPageFormatsWithPrintInfo(nullptr);
        controller.layoutWithPageFormats(formats);
        qInfo("%s: %d pages, error %s, person %s", name, controller.pageCount(), qPrintable(error.localizedDescription()), qPrintable(person->fullName()));
        // A report with one page gives one image, as min(2, 1) is 1.
        for (int page = 0; page < std::min(2, controller.pageCount()); ++page) {
            const QSizeF size = controller.pageFormatOfPage(page).pageSize();
            // The image is 1.5 times the page size, so a 600 by 800 page gives 900 by 1200 pixels.
            // The painter is scaled by the same factor, which lets drawPage work in page units.
            QImage image(qRound(size.width() * 1.5), qRound(size.height() * 1.5), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(1.5, 1.5);
            {
                // The inner block ends the life of gc, which was given the painter, before
                // painter.end() is called.
                Platform::GraphicsContext gc(&painter, true, size.height());
                controller.drawPage(page, QRectF(QPointF(0, 0), size));
            }
            painter.end();
            // QImage::save creates no folders, so /tmp/scratch has to exist already. Page 0 of the
            // person report in English becomes PersonReportGenerator-en-1.png.
            image.save(QStringLiteral("/tmp/scratch/%1-%2-%3.png").arg(QLatin1String(name)).arg(language).arg(page + 1));
        }
    }
}
