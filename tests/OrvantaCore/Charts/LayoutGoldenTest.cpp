// Chart layouts as golden cases: each folder of cases/ holds a small tree
// (tree.ged), how to chart it (settings.json) and the chart as text
// (expected.txt: boxes, lines, the title and the pages of an A4 page setup
// printed on several pages), so that a changed layout shows as a readable
// diff. Every case is also checked for overlapping boxes and for lines
// running through boxes.
//
// settings.json: {"generator": class name, "person": xref or full name,
// "language": "en", "reformatDates": true, "title": true,
// "options": {key: value}}.
//
// A case without expected.txt fails; run once with ORVANTA_UPDATE_GOLDEN=1
// to write it, then read it before committing it. An existing expected.txt
// is never rewritten: a changed layout is a failure until the file is
// changed by hand (or deleted and written again).

#include "ChartTestSupport.h"
#include "../TreeFixture.h"

#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace LayoutGoldenTestFile {

QString casesFolder()
{
    return QStringLiteral(ORVANTA_RESOURCES_DIR "/../tests/OrvantaCore/Charts/cases");
}

std::vector<std::string> caseNames()
{
    std::vector<std::string> names;
    for (const QString& name : QDir(casesFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


class LayoutGoldenTest : public TreeFixture, public testing::WithParamInterface<std::string> {};

TEST_P(LayoutGoldenTest, ChartMatchesItsExpectedText)
{
    const QDir folder(casesFolder() + QLatin1Char('/') + QString::fromStdString(GetParam()));
    const QByteArray gedcom = readFile(folder.filePath(QStringLiteral("tree.ged")));
    ASSERT_FALSE(gedcom.isEmpty()) << "no tree.ged in " << folder.path().toStdString();
    QJsonParseError parseError;
    const QJsonObject settings = QJsonDocument::fromJson(readFile(folder.filePath(QStringLiteral("settings.json"))), &parseError).object();
    ASSERT_EQ(parseError.error, QJsonParseError::NoError) << parseError.errorString().toStdString();

    const QString importError = ChartTestSupport::importGedcom(*context, gedcom);
    ASSERT_TRUE(importError.isEmpty()) << importError.toStdString();

    registerOrvantaCoreChartsClasses();
    const DiagramGeneratorClass* generatorClass = BaseDiagramGenerator::generatorClassNamed(settings.value(QStringLiteral("generator")).toString());
    ASSERT_NE(generatorClass, nullptr);
    std::unique_ptr<BaseDiagramGenerator> generator = generatorClass->create();
    generator->setLocalizationIdentifier(settings.value(QStringLiteral("language")).toString(QStringLiteral("en")));
    generator->setShouldReformatAllDatesToLocalized(settings.value(QStringLiteral("reformatDates")).toBool(true));
    const QVariantMap options = settings.value(QStringLiteral("options")).toObject().toVariantMap();
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        generator->setValueForKey(it.value(), it.key());
        ASSERT_EQ(generator->valueForKey(it.key()), it.value()) << "option " << it.key().toStdString() << " refused";
    }
    const Platform::Ref<Person> subject = ChartTestSupport::findPerson(*context, settings.value(QStringLiteral("person")).toString());
    ASSERT_NE(subject, nullptr) << "no person " << settings.value(QStringLiteral("person")).toString().toStdString();
    generator->setPerson(subject.get());
    if (settings.value(QStringLiteral("title")).toBool(true))
        generator->setHeaderTitle(QStringLiteral("%1 %2").arg(generator->diagramName(), subject->fullName()));

    // As the chart panes build, but printed on several A4 pages.
    Platform::Ref<DiagramObjectsContainer> container = DiagramObjectsContainer::container();
    Platform::PrintInfo printInfo;
    ASSERT_TRUE(printInfo.setPaperName(QStringLiteral("iso-a4")));
    container->beginChanges();
    container->setPrintInfo(printInfo);
    container->setPrintToMultiplePages(true);
    const Platform::Error error = generator->buildDiagramInObjectsContainer(container.get());
    ASSERT_TRUE(error.isNull()) << error.description().toStdString();
    generator->addTitleToDiagramObjectsContainer(container.get());
    container->endChanges();

    const QStringList faults = ChartTestSupport::layoutFaults(*container);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    ASSERT_NE(generator->rootObject(), nullptr);
    EXPECT_EQ(generator->rootObject()->person(), subject.get());

    const QString actual = ChartTestSupport::chartText(*container, generator->rootObject());
    const QString expectedPath = folder.filePath(QStringLiteral("expected.txt"));
    if (!QFile::exists(expectedPath)) {
        if (qEnvironmentVariable("ORVANTA_UPDATE_GOLDEN") == QLatin1String("1")) {
            QFile out(expectedPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(actual.toUtf8());
            GTEST_SKIP() << "wrote " << expectedPath.toStdString() << "; read it before committing it";
        }
        FAIL() << "no expected.txt in " << folder.path().toStdString()
               << " (ORVANTA_UPDATE_GOLDEN=1 writes it); the chart is:\n" << actual.toStdString();
    }
    EXPECT_EQ(actual.toStdString(), QString::fromUtf8(readFile(expectedPath)).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutGoldenTest, testing::ValuesIn(caseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LayoutGoldenTest);

// A cases folder that moved or emptied would otherwise pass with no case run.
TEST(LayoutGoldenTestCases, TheCasesFolderHoldsCases)
{
    EXPECT_FALSE(caseNames().empty()) << casesFolder().toStdString();
}

} // namespace LayoutGoldenTestFile
