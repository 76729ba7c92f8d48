// Generated reports as golden cases: each folder of cases/ holds a small tree
// (tree.ged), which report to make of it (settings.json) and the report laid
// out on A4 pages as text (expected.txt, the controller's
// layoutDescription()), so that a changed report shows as a readable diff.
//
// settings.json: {"generator": class name, "subject": person xref, or for a
// family the xref of its FAM record (a report of a list of objects gets the
// person as its only base object; a report of the whole tree has none), "language": "en", "reformatDates": true,
// "textual": true, "includeCitations": true, "style": style identifier
// (optional), "options": {key: value}, "today": ISO date the anniversary
// report counts from (optional; only for that report)}.
//
// A case without expected.txt fails; run once with ORVANTA_UPDATE_GOLDEN=1
// to write it, then read it before committing it. An existing expected.txt
// is never rewritten: a changed report is a failure until the file is
// changed by hand (or deleted and written again).

#include "ReportGeneratorSupport.h"

#include "OrvantaCore/Reports/AnniversaryReportGenerator.h"
#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/ReportController.h"
#include "OrvantaCore/Reports/ReportPageFormat.h"
#include "OrvantaCore/Services/HistoryDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace ReportGoldenTestFile {

using namespace ReportGeneratorSupport;

QString casesFolder()
{
    return QStringLiteral(ORVANTA_RESOURCES_DIR "/../tests/OrvantaCore/Reports/cases");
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

// The xref of a partner named in the FAM record xref of a GEDCOM text
// (families keep no xref of their own once imported).
QString partnerOfFamilyRecord(const QByteArray& gedcom, const QString& xref)
{
    bool inRecord = false;
    for (const QString& line : QString::fromUtf8(gedcom).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("0 "))) {
            inRecord = trimmed == QStringLiteral("0 %1 FAM").arg(xref);
            continue;
        }
        static const QRegularExpression partner(QStringLiteral(R"(^1 (HUSB|WIFE) (@[^@]+@)$)"));
        const QRegularExpressionMatch match = partner.match(trimmed);
        if (inRecord && match.hasMatch()) return match.captured(2);
    }
    return {};
}

class ReportGoldenTest : public ReportFixture, public testing::WithParamInterface<std::string> {
protected:
    // The history database as the application has it from launch.
    void SetUp() override
    {
        ReportFixture::SetUp();
        HistoryDatabase::initializeHistoryDatabase();
    }
    void TearDown() override
    {
        HistoryDatabase::closeHistoryDatabase();
        ReportFixture::TearDown();
    }
};

TEST_P(ReportGoldenTest, ReportMatchesItsExpectedText)
{
    const QDir folder(casesFolder() + QLatin1Char('/') + QString::fromStdString(GetParam()));
    const QByteArray gedcom = readFile(folder.filePath(QStringLiteral("tree.ged")));
    ASSERT_FALSE(gedcom.isEmpty()) << "no tree.ged in " << folder.path().toStdString();
    QJsonParseError parseError;
    const QJsonObject settings = QJsonDocument::fromJson(readFile(folder.filePath(QStringLiteral("settings.json"))), &parseError).object();
    ASSERT_EQ(parseError.error, QJsonParseError::NoError) << parseError.errorString().toStdString();
    importTree(gedcom);

    const ReportGeneratorClass* generatorClass =
        BaseReportGenerator::generatorClassNamed(settings.value(QStringLiteral("generator")).toString());
    ASSERT_NE(generatorClass, nullptr);
    Platform::Ref<BaseReportGenerator> generator = generatorClass->create(context.get());
    generator->setLocalizationIdentifier(settings.value(QStringLiteral("language")).toString(QStringLiteral("en")));
    generator->setShouldReformatAllDatesToLocalized(settings.value(QStringLiteral("reformatDates")).toBool(true));
    generator->setUseTextualStyle(settings.value(QStringLiteral("textual")).toBool(false));
    generator->setIncludeCitations(settings.value(QStringLiteral("includeCitations")).toBool(true));
    if (settings.contains(QStringLiteral("style")))
        generator->setStyle(BaseReportGeneratorBaseStyle::styleForIdentifier(settings.value(QStringLiteral("style")).toString()));
    if (settings.contains(QStringLiteral("today"))) {
        auto* anniversaries = dynamic_cast<AnniversaryReportGenerator*>(generator.get());
        ASSERT_NE(anniversaries, nullptr) << "\"today\" is only for the anniversary report";
        const QDate today = QDate::fromString(settings.value(QStringLiteral("today")).toString(), Qt::ISODate);
        ASSERT_TRUE(today.isValid()) << "\"today\" is no ISO date";
        anniversaries->setReferenceDate(today);
    }
    const QVariantMap options = settings.value(QStringLiteral("options")).toObject().toVariantMap();
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        generator->setValueForKey(it.value(), it.key());
        ASSERT_EQ(QJsonValue::fromVariant(generator->valueForKey(it.key())), QJsonValue::fromVariant(it.value()))
            << "option " << it.key().toStdString() << " refused";
    }

    const QString subject = settings.value(QStringLiteral("subject")).toString();
    if (generatorClass->subjectEntityName().isEmpty() && generatorClass->entityNamesOfSupportedBaseObjects().isEmpty()) {
        // A report of the whole tree takes no subject.
        ASSERT_TRUE(subject.isEmpty()) << generatorClass->className().toStdString() << " takes no subject";
    } else if (generatorClass->subjectEntityName() == QLatin1String("Family")) {
        const QString partner = partnerOfFamilyRecord(gedcom, subject);
        ASSERT_FALSE(partner.isEmpty()) << "no partner in family " << subject.toStdString();
        const Platform::Ref<Family> family = findFamily(*context, partner);
        ASSERT_NE(family, nullptr) << "no family " << subject.toStdString();
        generator->setFamily(family.get());
    } else if (!generatorClass->entityNamesOfSupportedBaseObjects().isEmpty()) {
        // A report of a list of objects: the subject's person alone, as the
        // report panes give it.
        const Platform::Ref<Person> subjectPerson = ChartTestSupport::findPerson(*context, subject);
        ASSERT_NE(subjectPerson, nullptr) << "no person " << subject.toStdString();
        generator->setBaseObjects({Platform::ObjectRef(subjectPerson.get())});
    } else {
        const Platform::Ref<Person> subjectPerson = ChartTestSupport::findPerson(*context, subject);
        ASSERT_NE(subjectPerson, nullptr) << "no person " << subject.toStdString();
        generator->setPerson(subjectPerson.get());
    }

    Platform::Error error;
    const ReportElementList elements = generator->generateReportElementsWithError(&error);
    ASSERT_TRUE(error.isNull()) << error.description().toStdString();
    ReportController controller;
    controller.setStyle(Platform::Ref<BaseReportGeneratorBaseStyle>(generator->style()));
    controller.setReportElements(elements);
    QList<ReportPageFormat> formats = ReportPageFormat::defaultPageFormatsWithPrintInfo(nullptr);
    controller.layoutWithPageFormats(formats);
    ASSERT_GT(controller.pageCount(), 0);

    // The store's identifier is new with every tree file.
    static const QRegularExpression storeIdentifier(QStringLiteral("x-orvanta://[0-9A-Fa-f-]+/"));
    const QString actual = controller.layoutDescription().replace(storeIdentifier, QStringLiteral("x-orvanta://tree/"));
    const QString expectedPath = folder.filePath(QStringLiteral("expected.txt"));
    if (!QFile::exists(expectedPath)) {
        if (qEnvironmentVariable("ORVANTA_UPDATE_GOLDEN") == QLatin1String("1")) {
            QFile out(expectedPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(actual.toUtf8());
            GTEST_SKIP() << "wrote " << expectedPath.toStdString() << "; read it before committing it";
        }
        FAIL() << "no expected.txt in " << folder.path().toStdString()
               << " (ORVANTA_UPDATE_GOLDEN=1 writes it); the report is:\n" << actual.toStdString();
    }
    EXPECT_EQ(actual.toStdString(), QString::fromUtf8(readFile(expectedPath)).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportGoldenTest, testing::ValuesIn(caseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReportGoldenTest);

// A cases folder that moved or emptied would otherwise pass with no case run.
TEST(ReportGoldenTestCases, TheCasesFolderHoldsCases)
{
    EXPECT_FALSE(caseNames().empty()) << casesFolder().toStdString();
}

} // namespace ReportGoldenTestFile
