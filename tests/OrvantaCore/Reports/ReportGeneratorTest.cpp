// The generators' common behaviour: the classes by name (and in the books'
// and the class registries), options by key and as a book's data, the
// errors of a report without its subject, and the report texts of each
// language.

#include "ReportGeneratorSupport.h"
#include "ReportTreeData.h"

#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/Book.h"
#include "OrvantaCore/Reports/FamilyGroupReportGenerator.h"
#include "OrvantaCore/Reports/PersonReportGenerator.h"
#include "OrvantaCore/Services/BaseOptionsController.h"
#include "Platform/Base/ClassRegistry.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace ReportGeneratorTestFile {

using namespace ReportGeneratorSupport;

// Adds nothing to ReportFixture, whose SetUp prepares the tree and then registers the report
// classes, so a test can look generators up by name straight away.
class ReportGeneratorTest : public ReportFixture {};

TEST_F(ReportGeneratorTest, GeneratorsAreFoundByNameInEveryRegistry)
{
    // One row per generator class. The name is the key for all three lookups in the loop, so a
    // class entered under a different name in one of them fails its row.
    struct Case {
        const char* name;
        const char* subject;
        BookGeneratorKind bookKind;
    };
    const Case cases[] = {
        {"PersonReportGenerator", "Person", BookGeneratorKind::PersonBased},
        {"FamilyGroupReportGenerator", "Family", BookGeneratorKind::FamilyBased},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        const ReportGeneratorClass* cls = BaseReportGenerator::generatorClassNamed(name);
        // An assertion rather than an expectation, because cls is dereferenced from here on; a
        // failure ends the whole test, not just this row.
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->className(), name);
        EXPECT_EQ(cls->subjectEntityName(), QLatin1String(c.subject));
        EXPECT_FALSE(cls->reportName().isEmpty());
        // Catches a title that merely falls back on the class name, which the check for an empty
        // one would let through.
        EXPECT_NE(cls->reportName(), cls->className());
        EXPECT_TRUE(cls->supportsTextualStyle());
        EXPECT_TRUE(cls->supportsGraphicalStyle());
        // Made through the report class, a generator gets its context at once. The book's factory
        // below takes only option data, so no context is compared there.
        const Platform::Ref<BaseReportGenerator> made = cls->create(context.get());
        ASSERT_TRUE(made);
        EXPECT_EQ(made->managedObjectContext(), context.get());

        const BookGeneratorClass* book = BookGeneratorRegistry::shared().generatorClassNamed(name);
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->kind, c.bookKind);
        // The book's entry repeats the title and icon of the report class; comparing the two keeps
        // them from drifting apart.
        EXPECT_EQ(book->displayName, cls->reportName());
        EXPECT_EQ(book->iconName, cls->reportMaskIcon());
        ASSERT_TRUE(book->factory);
        EXPECT_NE(dynamic_cast<BaseReportGenerator*>(book->factory(QByteArray()).get()), nullptr);

        const Platform::Ref<Platform::Object> byClassRegistry = Platform::ClassRegistry::shared().createObject(name);
        EXPECT_NE(dynamic_cast<BaseReportGenerator*>(byClassRegistry.get()), nullptr);
    }
    EXPECT_EQ(BaseReportGenerator::generatorClassNamed(QStringLiteral("NoSuchReportGenerator")), nullptr);
    const QStringList names = BaseReportGenerator::registeredClassNames();
    // An absent name has index -1, so this comparison alone would pass with the person report
    // missing (-1 < 0). The check after it rules that out.
    EXPECT_LT(names.indexOf(QStringLiteral("PersonReportGenerator")), names.indexOf(QStringLiteral("FamilyGroupReportGenerator")));
    EXPECT_GE(names.indexOf(QStringLiteral("PersonReportGenerator")), 0);
}

TEST_F(ReportGeneratorTest, RegisteringAgainKeepsTheFirstClassAndRefillsTheBooksRegistry)
{
    const ReportGeneratorClass* first = BaseReportGenerator::generatorClassNamed(QStringLiteral("PersonReportGenerator"));
    // Takes the class out of the books' registry only. That registry is shared, so the second
    // registration is also what puts the entry back for whatever runs later.
    BookGeneratorRegistry::shared().unregisterGeneratorClass(QStringLiteral("PersonReportGenerator"));
    registerOrvantaCoreReportsClasses();
    // Compares addresses: an equal but newly made class would fail, since pointers handed out
    // earlier must stay good.
    EXPECT_EQ(BaseReportGenerator::generatorClassNamed(QStringLiteral("PersonReportGenerator")), first);
    EXPECT_NE(BookGeneratorRegistry::shared().generatorClassNamed(QStringLiteral("PersonReportGenerator")), nullptr);
}

// Option values by key: what each key takes, and what it refuses (the value
// before stays).
TEST_F(ReportGeneratorTest, OptionsTakeValuesOfTheirKindAndRefuseOthers)
{
    // The events a new generator starts with, and so what a refused value leaves in place.
    const QStringList standard{QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Christening"),
                               QStringLiteral("_PersonEvent_Death"), QStringLiteral("_PersonEvent_Burial"),
                               QStringLiteral("_FamilyEvent_Marriage")};
    struct Case {
        const char* key;
        QVariant value;
        QVariant expected;
    };
    // The text "yes" is refused, though a plain QVariant conversion to bool would give true. In
    // the first event list, four entries become two: the repeat and the unknown identifier go, and
    // the order stays. The number 7 is dropped from its list without spoiling the rest. A single
    // string is not taken as a list of one, so the standard events remain, while an empty list is
    // a valid choice and gives no events. A number for the categories leaves them empty.
    const Case cases[] = {
        {"useTextualStyle", true, true},
        {"useTextualStyle", 0, false},
        {"useTextualStyle", QStringLiteral("yes"), false},
        {"enabledEventIdentifiers", QStringList{QStringLiteral("_PersonEvent_Occupation"), QStringLiteral("_PersonEvent_Occupation"),
                                                QStringLiteral("_PersonEvent_NoSuchThing"), QStringLiteral("_FamilyEvent_Divorce")},
         QStringList{QStringLiteral("_PersonEvent_Occupation"), QStringLiteral("_FamilyEvent_Divorce")}},
        {"enabledEventIdentifiers", QVariantList{QStringLiteral("_PersonEvent_Birth"), 7}, QStringList{QStringLiteral("_PersonEvent_Birth")}},
        {"enabledEventIdentifiers", QStringLiteral("_PersonEvent_Birth"), standard},
        {"enabledEventIdentifiers", QStringList(), QStringList()},
        {"enabledHistoryCategories", QStringList{QStringLiteral("war"), QStringLiteral("war"), QStringLiteral("science")},
         QStringList{QStringLiteral("war"), QStringLiteral("science")}},
        {"enabledHistoryCategories", 3, QStringList()},
    };
    for (const Case& c : cases) {
        // Several rows share a key, so the value is added to tell them apart; a list of several
        // strings prints as nothing.
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.toString().toStdString());
        // A new generator for each row, so that a refused value shows the defaults and not what
        // the row before it set.
        PersonReportGenerator generator(context.get());
        generator.setValueForKey(c.value, QLatin1String(c.key));
        EXPECT_EQ(generator.valueForKey(QLatin1String(c.key)), c.expected);
    }
}

TEST_F(ReportGeneratorTest, TheOptionsControllerAndTheBooksDataCarryTheOptions)
{
    // All three values differ from a new generator's (false, five events, no categories), so an
    // option that is not carried over shows up in the checks.
    BaseOptionsController controller;
    controller.setValueForKey(true, QStringLiteral("useTextualStyle"));
    controller.setValueForKey(QStringList{QStringLiteral("_PersonEvent_Death")}, QStringLiteral("enabledEventIdentifiers"));
    controller.setValueForKey(QStringList{QStringLiteral("war")}, QStringLiteral("enabledHistoryCategories"));

    PersonReportGenerator configured(context.get());
    configured.configureWithOptionsController(&controller);
    EXPECT_TRUE(configured.useTextualStyle());
    EXPECT_EQ(configured.enabledEventIdentifiers(), QStringList{QStringLiteral("_PersonEvent_Death")});
    EXPECT_EQ(configured.enabledHistoryCategories(), QStringList{QStringLiteral("war")});

    // A book keeps the options as data and makes its generator from them.
    const BookGeneratorClass* book = BookGeneratorRegistry::shared().generatorClassNamed(QStringLiteral("PersonReportGenerator"));
    ASSERT_NE(book, nullptr);
    // The round trip: the options of one generator become bytes, and the factory makes a second
    // generator from those bytes alone.
    const QByteArray data = book->optionsData(&configured);
    const Platform::Ref<Platform::Object> made = book->factory(data);
    // Only a view into the object that made holds, so made has to stay in scope while copy is
    // used.
    auto* copy = dynamic_cast<PersonReportGenerator*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->useTextualStyle());
    EXPECT_EQ(copy->enabledEventIdentifiers(), configured.enabledEventIdentifiers());
    EXPECT_EQ(copy->enabledHistoryCategories(), configured.enabledHistoryCategories());

    // Damaged data leaves the defaults.
    PersonReportGenerator fresh(context.get());
    // The macro takes its length from the literal, so the zero byte does not end the data early
    // and all nine bytes are passed on.
    fresh.applyOptionsData(QByteArrayLiteral("\xff\x00garbage"));
    EXPECT_FALSE(fresh.useTextualStyle());
    EXPECT_EQ(fresh.enabledEventIdentifiers().size(), 5);
}

TEST_F(ReportGeneratorTest, AReportWithoutItsSubjectAnswersAnErrorAndNoElements)
{
    importTree(ReportTreeData::meyerFamily());
    struct Case {
        Platform::Ref<BaseReportGenerator> generator;
        qint64 code;
        const char* text;
    };
    auto withPerson = [&](Person* p) {
        Platform::Ref<BaseReportGenerator> g(new PersonReportGenerator(context.get()));
        g->setPerson(p);
        return g;
    };
    // The reference is taken before the deletion, so there is still an object to hand to the
    // generator in the last case.
    Platform::Ref<Person> doomed = person("I4");
    ASSERT_TRUE(doomed);
    context->deleteObject(doomed.get());
    // The first two cases share a code and differ only in the text, which names the kind of
    // subject to choose. A deleted subject has a code of its own.
    const Case cases[] = {
        {withPerson(nullptr), ReportGeneratorNothingToShowError, "Choose a person to see the report."},
        {Platform::Ref<BaseReportGenerator>(new FamilyGroupReportGenerator(context.get())), ReportGeneratorNothingToShowError,
         "Choose a family to see the report."},
        {withPerson(doomed.get()), ReportGeneratorObjectGoneError, "The person or family of this report has been deleted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The messages are compared word for word, so the language is fixed first.
        c.generator->setLocalizationIdentifier(QStringLiteral("en"));
        Platform::Error canError;
        EXPECT_FALSE(c.generator->canGenerate(&canError));
        EXPECT_EQ(canError.domain(), QStringLiteral("Orvanta_ReportGenerator"));
        EXPECT_EQ(canError.code(), c.code);
        EXPECT_EQ(canError.localizedDescription(), QLatin1String(c.text));
        EXPECT_FALSE(canError.userInfo().value(GenerateErrorKey).toString().isEmpty());

        // A second, unused error object, so that the code checked below must come from the
        // generation itself and not from canGenerate.
        Platform::Error error;
        EXPECT_TRUE(c.generator->generateReportElementsWithError(&error).isEmpty());
        EXPECT_EQ(error.code(), c.code);
    }
}

TEST_F(ReportGeneratorTest, EachCallMakesANewElementTree)
{
    importTree(ReportTreeData::meyerFamily());
    PersonReportGenerator generator(context.get());
    generator.setPerson(person("I1").get());
    Platform::Error error;
    const ReportElementList first = generator.generateReportElementsWithError(&error);
    const ReportElementList second = generator.generateReportElementsWithError(&error);
    ASSERT_FALSE(first.isEmpty());
    // Equal sizes keep second.at(i) within range in the loop.
    ASSERT_EQ(first.size(), second.size());
    // Both lists are still alive here, so equal addresses could only mean a shared element, not
    // memory used again.
    for (qsizetype i = 0; i < first.size(); ++i) EXPECT_NE(first.at(i).get(), second.at(i).get());
    // Different objects, yet the same kinds, nesting and texts once written out as lines.
    EXPECT_EQ(describe(first), describe(second));
}

// A generator a book made from its data has no context of its own: it
// reads the tree through its subject.
TEST_F(ReportGeneratorTest, AGeneratorWithoutAContextUsesItsSubjects)
{
    importTree(ReportTreeData::meyerFamily());
    const Platform::Ref<Platform::Object> made =
        BookGeneratorRegistry::shared().generatorClassNamed(QStringLiteral("FamilyGroupReportGenerator"))->factory({});
    auto* generator = dynamic_cast<FamilyGroupReportGenerator*>(made.get());
    ASSERT_NE(generator, nullptr);
    // Checked before the family is set, so the context found afterwards can only have come from
    // the family.
    EXPECT_EQ(generator->managedObjectContext(), nullptr);
    generator->setFamily(findFamily(*context, QStringLiteral("I1")).get());
    EXPECT_EQ(generator->managedObjectContext(), context.get());
    EXPECT_TRUE(generator->canGenerate(nullptr));
}

TEST_F(ReportGeneratorTest, DatesAreReformattedIntoTheReportsLanguageOnlyWhenAsked)
{
    // One generator serves all rows, so each row sets both the language and the switch and nothing
    // carries over from the row before.
    PersonReportGenerator generator(context.get());
    struct Case {
        const char* language;
        bool reformat;
        const char* date;
        const char* expected;
    };
    // The same German date appears with the switch on and off: off, the GEDCOM text comes back
    // unchanged. The unknown language "xx" gets English month names.
    const Case cases[] = {
        {"de", true, "12 MAR 1850", "12. März 1850"},
        {"fr", true, "ABT 1850", "vers 1850"},
        {"es", true, "MAR 1850", "marzo de 1850"},
        {"de", false, "12 MAR 1850", "12 MAR 1850"},
        {"xx", true, "12 MAR 1850", "12 March 1850"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        generator.setLocalizationIdentifier(QLatin1String(c.language));
        generator.setShouldReformatAllDatesToLocalized(c.reformat);
        // The expected texts hold letters outside ASCII, as in "März", and need decoding as UTF-8;
        // the GEDCOM dates are plain ASCII.
        EXPECT_EQ(generator.localizedDateString(QLatin1String(c.date)), QString::fromUtf8(c.expected));
    }
}

// Gives an empty object when the file cannot be opened or holds no JSON object. A language without
// a table is then reported with all its keys missing.
QJsonObject shippedTable(const QString& language)
{
    QFile file(QStringLiteral(ORVANTA_RESOURCES_DIR "/strings/OrvantaCore/ReportTexts_") + language + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Each language's table holds every text the English one holds, with the
// same placeholders, so that a report never mixes languages and never
// loses a name or a date.
TEST_F(ReportGeneratorTest, EveryLanguageHasEveryEnglishTextWithItsPlaceholders)
{
    const QJsonObject english = shippedTable(QStringLiteral("en"));
    // With an empty English table the loops below would compare nothing and pass.
    ASSERT_FALSE(english.isEmpty());
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    // Sorted, because a translation may put its placeholders in another order: "%2 %1" matches "%1
    // %2". Repeats are kept, so "%1 %1" does not match "%1".
    auto placeholders = [](const QString& text) {
        QStringList found;
        for (QRegularExpressionMatchIterator it = placeholder.globalMatch(text); it.hasNext();) found.append(it.next().captured());
        found.sort();
        return found;
    };
    for (const QString& language : LocalizationManager::allAvailableLocalizationsIdentifiers()) {
        SCOPED_TRACE(language.toStdString());
        const QJsonObject table = shippedTable(language);
        // Keys are gathered and reported together, so one run names all the gaps of a language.
        QStringList missing;
        QStringList differing;
        for (auto it = english.constBegin(); it != english.constEnd(); ++it) {
            // A missing key is listed once, as missing, and its placeholders are not compared.
            if (!table.contains(it.key())) missing.append(it.key());
            else if (placeholders(table.value(it.key()).toString()) != placeholders(it.value().toString())) differing.append(it.key());
        }
        EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(differing.isEmpty()) << differing.join(QStringLiteral(", ")).toStdString();
    }
}

} // namespace ReportGeneratorTestFile
