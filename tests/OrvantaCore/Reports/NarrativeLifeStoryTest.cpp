// The narrative of one person's life (the narrative report's reading of a
// person, the slideshow's captions): what it tells and leaves out for a
// table of persons, dates with their qualifiers in words, the living and the
// private by name only, and one whole life in each language.

#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Reports/NarrativeReportGenerator.h"
#include "../TreeFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

namespace NarrativeLifeStoryTestFile {

// Returns the top-level keys of one language's JSON table. A file that won't open, or whose text
// isn't a JSON object, gives an empty list instead of an error, so the caller has to tell "no
// table" from "no keys".
QStringList keysOfShippedTable(const QString& language)
{
    // The directory macro must expand to a plain string literal, because it is joined to the
    // literal after it at compile time.
    QFile file(QStringLiteral(ORVANTA_RESOURCES_DIR "/strings/OrvantaCore/NarrativeTexts_") + language
               + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().keys();
}

// A full date n years before today, as the user would type it.
QString yearsAgo(int years)
{
    // The day is taken in UTC, the same zone the date is formatted in below, so it can't shift
    // between the two steps. From 29 February, addYears lands on 28 February when the target year
    // is not a leap year.
    const QDate d = QDateTime::currentDateTimeUtc().date().addYears(-years);
    // Day, month and year are all written, so the narrative says "born on" and not "born in"; the
    // test of the living relies on that wording.
    return DateParser::stringFromDate(QDateTime(d, QTime(0, 0), Qt::UTC), QStringLiteral("d MMM yyyy"));
}

} // namespace NarrativeLifeStoryTestFile

// The builders put persons, events and families straight into the fixture's context, and
// narrative() reads them back as text. Dates go in as typed strings, so each expected sentence
// also covers the reading of the date.
class NarrativeLifeStoryTest : public TreeFixture {
protected:
    // The sex is set for everyone, since it decides he or she and son or daughter in the text. Two
    // empty strings make a person without a name, told as N.N.
    Platform::Ref<Person> person(const char* first, const char* last, bool female = false)
    {
        // A failed cast would leave p null and the next line would dereference it, so the entity
        // name and the class have to agree.
        Platform::Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        p->setFirstName(QString::fromUtf8(first));
        p->setLastName(QString::fromUtf8(last));
        p->setIsFemale(female);
        return p;
    }

    static void setPlace(::Event* event, const char* place)
    {
        // A null place leaves the event's place unset, rather than storing an entry with an empty
        // text.
        if (place) event->setPlaceComponentsDictionary({{QStringLiteral("place"), QString::fromUtf8(place)}});
    }

    // An empty date still creates the event. Tests use that for a death that is known but undated,
    // which is enough for a person not to count as living. The event is returned so that a caller
    // can change it further, for example make it private.
    EventRef event(Person* p, const char* key, const char* date, const char* place = nullptr)
    {
        EventRef e = PersonDates::createNewPersonEvent(p);
        e->setEventKey(QString::fromLatin1(key));
        e->setDate(QString::fromUtf8(date));
        setPlace(e.get(), place);
        return e;
    }

    EventRef occupation(Person* p, const char* job, const char* date, const char* place = nullptr)
    {
        EventRef e = event(p, "_PersonEvent_Occupation", date, place);
        // The job is stored in the event's description; the narrative puts it into the sentence as
        // typed, in any language.
        e->setValueForKey(QString::fromUtf8(job), QStringLiteral("userDescription"));
        return e;
    }

    // Either partner may be null, for a family with one known parent. Callers often pass get() of
    // a temporary reference: it lives until the whole call expression ends, so the pointers are
    // good for as long as this method uses them.
    FamilyRef family(Person* man, Person* woman, std::initializer_list<Person*> children = {})
    {
        FamilyRef f(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
        f->setMan(man);
        f->setWoman(woman);
        for (Person* child : children) f->addChildToFamily(child);
        return f;
    }

    // The counterpart of event() for a family: the event belongs to the couple, not to one of the
    // partners, and so is created through FamilyDates.
    EventRef marriage(Family* f, const char* date, const char* place = nullptr)
    {
        EventRef e = FamilyDates::createNewFamilyEvent(f);
        e->setEventKey(QStringLiteral("_FamilyEvent_Marriage"));
        e->setDate(QString::fromUtf8(date));
        setPlace(e.get(), place);
        return e;
    }

    QString narrative(Person* p, const char* language = "en")
    {
        // Each call makes its own generator, so no language or person carries over from the call
        // before, and changes to the tree in between are seen.
        const Platform::Ref<NarrativeReportGenerator> generator(new NarrativeReportGenerator(context.get()));
        generator->setLocalizationIdentifier(QString::fromLatin1(language));
        generator->setPerson(p);
        return generator->personNarrativeString();
    }

    // A whole life: birth, christening, parents, occupation, residence, a
    // marriage with three children, death and burial.
    Platform::Ref<Person> fullLife()
    {
        Platform::Ref<Person> john = person("John", "Smith");
        Platform::Ref<Person> father = person("Henry", "Smith");
        Platform::Ref<Person> mother = person("Ellen", "Brown", true);
        // John is the child here, which gives the sentence about his parents; the family with Mary
        // below, where he is the husband, gives the marriage and the children.
        family(father.get(), mother.get(), {john.get()});
        event(john.get(), "_PersonEvent_Birth", "12 MAR 1850", "York");
        event(john.get(), "_PersonEvent_Christening", "1 APR 1850", "York");
        // The expected texts are not in date order: this occupation of 1880 is told before the
        // residence that begins in 1875 and before the marriage of 1875.
        occupation(john.get(), "Baker", "1880", "Leeds");
        event(john.get(), "_PersonEvent_Residence", "FROM 1875 TO 1890", "Leeds");
        Platform::Ref<Person> mary = person("Mary", "Jones", true);
        FamilyRef f = family(john.get(), mary.get(),
                             {person("Anna", "Smith", true).get(), person("Tom", "Smith").get(), person("Ida", "Smith", true).get()});
        marriage(f.get(), "5 JUN 1875", "Leeds");
        // The qualifiers replace the usual preposition: "ABT 1920" reads "about 1920", and "BEF 3
        // MAY 1920" reads "before 3 May 1920", without "on".
        event(john.get(), "_PersonEvent_Death", "ABT 1920", "Leeds");
        event(john.get(), "_PersonEvent_Burial", "BEF 3 MAY 1920", "Leeds");
        return john;
    }
};

TEST_F(NarrativeLifeStoryTest, NoPersonOrADeletedPersonHasNothingToTell)
{
    // One generator serves the whole test, going from no person to a person, to that person
    // deleted, and back to none.
    const Platform::Ref<NarrativeReportGenerator> generator(new NarrativeReportGenerator(context.get()));
    EXPECT_EQ(generator->managedObjectContext(), context.get());
    EXPECT_TRUE(generator->personNarrativeString().isEmpty());

    Platform::Ref<Person> p = person("John", "Smith");
    event(p.get(), "_PersonEvent_Death", "1900");
    generator->setPerson(p.get());
    // This shows that the generator does tell of this person, so the empty text after the deletion
    // comes from the deletion and not from the setup.
    EXPECT_EQ(generator->personNarrativeString(), QStringLiteral("John Smith died in 1900."));
    // p still holds the object, so the generator is asked about a deleted record, not about a
    // dangling pointer.
    context->deleteObject(p.get());
    EXPECT_TRUE(generator->personNarrativeString().isEmpty());
    generator->setPerson(nullptr);
    EXPECT_TRUE(generator->personNarrativeString().isEmpty());
}

// What each kind of life tells, in English: the sentences' order, the name
// first and he or she after it, and gaps of missing dates and places closed.
TEST_F(NarrativeLifeStoryTest, TellsEachKindOfLife)
{
    // A case holds a function instead of a finished person, so its tree is built only when its
    // turn comes, under its own trace. All cases share one context; earlier families stay in it
    // but have no link to the later persons.
    struct Case {
        const char* name;
        std::function<Platform::Ref<Person>()> make;
        const char* expected;
    };
    const Case cases[] = {
        {"one marriage, a whole life", [&] { return fullLife(); },
         "John Smith was born on 12 March 1850 in York. He was christened on 1 April 1850 in York. "
         "He was the son of Henry Smith and Ellen Brown. He had the occupation of Baker in 1880 in Leeds. "
         "He lived in Leeds from 1875 to 1890. He married Mary Jones on 5 June 1875 in Leeds. "
         "They had 3 children: Anna Smith, Tom Smith and Ida Smith. He died about 1920 in Leeds. "
         "He was buried before 3 May 1920 in Leeds."},
        {"several marriages in the order of their dates, a divorce", [&] {
             // The death is created before everything else, yet it is told last.
             Platform::Ref<Person> ann = person("Ann", "Lee", true);
             event(ann.get(), "_PersonEvent_Death", "1930");
             // Made first, married later: the earlier marriage is told first.
             FamilyRef second = family(person("Carl", "Webb").get(), ann.get(), {person("Eve", "Webb", true).get()});
             marriage(second.get(), "1912", "Hull");
             FamilyRef first = family(person("Bob", "Hart").get(), ann.get(), {person("Dan", "Hart").get()});
             marriage(first.get(), "MAY 1901");
             // The divorce has no helper of its own. It is told right after the children of its
             // marriage and before the next marriage, so "They divorced after 1905" stands between
             // Dan Hart and Carl Webb.
             EventRef divorce = FamilyDates::createNewFamilyEvent(first.get());
             divorce->setEventKey(QStringLiteral("_FamilyEvent_Divorce"));
             divorce->setDate(QStringLiteral("AFT 1905"));
             // A partner without a marriage, and a child without a partner.
             family(person("Guy", "Moss").get(), ann.get(), {});
             // Without a partner the sentence changes from "They had" to "She had", and the family
             // comes after those with a partner.
             family(nullptr, ann.get(), {person("Kim", "Lee", true).get(), person("Lou", "Lee").get()});
             return ann;
         },
         "Ann Lee married Bob Hart in May 1901. They had a son, Dan Hart. They divorced after 1905. She married Carl Webb in 1912 in Hull. "
         "They had a daughter, Eve Webb. She was the partner of Guy Moss. She had 2 children: Kim Lee and Lou Lee. "
         "She died in 1930."},
        {"missing dates and places", [&] {
             Platform::Ref<Person> p = person("Paul", "Ray");
             event(p.get(), "_PersonEvent_Birth", "", "Bath");   // a place, no date
             event(p.get(), "_PersonEvent_Death", "1899");       // a date, no place
             event(p.get(), "_PersonEvent_Burial", "");          // neither: nothing to say
             occupation(p.get(), "Miller", "");                  // the job alone
             event(p.get(), "_PersonEvent_Residence", "1880");   // a residence needs a place
             // The wife has neither first nor last name, so the marriage is told with N.N.
             FamilyRef f = family(p.get(), person("", "", true).get());
             marriage(f.get(), "");                              // married, no date or place
             // Only the father is known, so the sentence names him alone. The family is made last
             // but told second, right after the birth.
             family(person("Sam", "Ray").get(), nullptr, {p.get()});
             return p;
         },
         "Paul Ray was born in Bath. He was the son of Sam Ray. He had the occupation of Miller. He married N.N. "
         "He died in 1899."},
        {"a christening stands in for the birth, a cremation for the burial", [&] {
             // Baptism is another event key than the Christening in fullLife(), but both read "was
             // christened". As no birth is recorded, this sentence comes first and carries the
             // name.
             Platform::Ref<Person> p = person("Rose", "Hill", true);
             event(p.get(), "_PersonEvent_Baptism", "1820", "Ely");
             event(p.get(), "_PersonEvent_Cremation", "1890");
             return p;
         },
         "Rose Hill was christened in 1820 in Ely. She was cremated in 1890."},
        {"a name alone", [&] { return person("Tom", "Blank"); }, "Tom Blank"},
        {"no name", [&] {
             Platform::Ref<Person> p = person("", "");
             event(p.get(), "_PersonEvent_Death", "1900");
             return p;
         },
         "N.N. died in 1900."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Ref<Person> p = c.make();
        // The whole text is compared, so an extra space, a lost full stop or a sentence too many
        // fails the case. Standard strings make the failure message readable.
        EXPECT_EQ(narrative(p.get()).toStdString(), std::string(c.expected));
    }
}

// Qualified, partial and ranged dates read as words, in each language's
// grammar; a text no date format reads stays as typed.
TEST_F(NarrativeLifeStoryTest, DatesReadNaturally)
{
    struct Case {
        const char* date;
        const char* language;
        const char* expected;
    };
    // Near misses stand side by side: "after Mar 1850" is a qualified date, while "after the war"
    // only begins like one and stays as typed. French writes "1er" for the first of a month but a
    // plain 2 for the second, and shortens "de" before "avril".
    const Case cases[] = {
        {"ABT 1850", "en", "Ann Fox was born about 1850 in Ely."},
        {"est. 1850", "en", "Ann Fox was born about 1850 in Ely."},
        {"BEF 12 MAR 1850", "en", "Ann Fox was born before 12 March 1850 in Ely."},
        {"after Mar 1850", "en", "Ann Fox was born after March 1850 in Ely."},
        {"BET 1850 AND 1852", "en", "Ann Fox was born between 1850 and 1852 in Ely."},
        {"1850-03-12", "en", "Ann Fox was born on 12 March 1850 in Ely."},
        {"after the war", "en", "Ann Fox was born after the war in Ely."},
        {"1850/51", "en", "Ann Fox was born 1850/51 in Ely."},
        {"BEF 12 MAR 1850", "de", "Ann Fox wurde vor dem 12. März 1850 in Ely geboren."},
        {"ABT MAR 1850", "de", "Ann Fox wurde etwa im März 1850 in Ely geboren."},
        {"1850", "de", "Ann Fox wurde 1850 in Ely geboren."},
        {"BET 1 MAR 1850 AND 3 MAR 1850", "de", "Ann Fox wurde zwischen dem 1. März 1850 und dem 3. März 1850 in Ely geboren."},
        {"1 APR 1850", "fr", "Ann Fox est née le 1er avril 1850 à Ely."},
        {"AFT 2 APR 1850", "fr", "Ann Fox est née après le 2 avril 1850 à Ely."},
        {"FROM APR 1850 TO 1851", "fr", "Ann Fox est née d'avril 1850 à 1851 à Ely."},
        {"BEF 12 MAR 1850", "es", "Ann Fox nació antes del 12 de marzo de 1850 en Ely."},
        {"MAR 1850", "es", "Ann Fox nació en marzo de 1850 en Ely."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " / " + c.language);
        Platform::Ref<Person> p = person("Ann", "Fox", true);
        event(p.get(), "_PersonEvent_Birth", c.date, "Ely");
        // With neither date nor place this death adds no sentence, so the expected text ends with
        // the birth.
        event(p.get(), "_PersonEvent_Death", "");   // so she is not taken for living
        EXPECT_EQ(narrative(p.get(), c.language).toStdString(), std::string(c.expected));
    }
}

// The living and the private are shown by name only; private events and
// families keep their dates and places to themselves.
TEST_F(NarrativeLifeStoryTest, TheLivingAndThePrivateByNameOnly)
{
    using NarrativeLifeStoryTestFile::yearsAgo;
    // The first three values build the person; living is the expected outcome, which the private
    // person shares although she is dead.
    struct Case {
        const char* name;
        int bornYearsAgo;
        bool died;
        bool isPrivate;
        bool living;   // told by name only
    };
    // Ages count back from today, so the cases hold in whatever year the test runs. Without a
    // death, 99 years still counts as living and 150 no longer does.
    const Case cases[] = {
        {"born 30 years ago", 30, false, false, true},
        {"born 99 years ago", 99, false, false, true},
        {"born 30 years ago, died", 30, true, false, false},
        {"born 150 years ago", 150, false, false, false},
        {"dead, but private", 150, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Ref<Person> p = person("Lea", "Kahn", true);
        event(p.get(), "_PersonEvent_Birth", yearsAgo(c.bornYearsAgo).toUtf8().constData(), "Ulm");
        if (c.died) event(p.get(), "_PersonEvent_Death", "");
        p->setIsPrivate(c.isPrivate);
        // The parents are there to show that a living or private person's family is withheld too,
        // not only her dates.
        family(person("Max", "Kahn").get(), person("Ida", "Kahn", true).get(), {p.get()});
        const QString text = narrative(p.get());
        // The birth date changes with the day of the run, so for those told in full only the text
        // before and after it is compared.
        if (c.living)
            EXPECT_EQ(text, QStringLiteral("Lea Kahn"));
        else
            EXPECT_TRUE(text.startsWith(QStringLiteral("Lea Kahn was born on "))
                        && text.endsWith(QStringLiteral(" in Ulm. She was the daughter of Max Kahn and Ida Kahn.")))
                << text.toStdString();
    }

    Platform::Ref<Person> p = person("Otto", "Berg");
    // Making the birth private removes its sentence altogether, so the text starts with the
    // marriage.
    event(p.get(), "_PersonEvent_Birth", "1801", "Kiel")->setIsPrivate(true);
    event(p.get(), "_PersonEvent_Death", "1870", "Kiel");
    FamilyRef secret = family(p.get(), person("Eva", "Roth", true).get(), {person("Udo", "Berg").get()});
    marriage(secret.get(), "1830", "Kiel");
    // A private family is still told: Eva and Udo are named, but "1830" and "Kiel" are missing
    // from the marriage. The Kiel in the expected text belongs to the death, which is not private.
    secret->setIsPrivate(true);
    EXPECT_EQ(narrative(p.get()),
              QStringLiteral("Otto Berg married Eva Roth. They had a son, Udo Berg. He died in 1870 in Kiel."));
}

// One whole life in each language, word for word.
TEST_F(NarrativeLifeStoryTest, AWholeLifeInEachLanguage)
{
    Platform::Ref<Person> john = fullLife();
    // "ABT" reads "um" before a year alone, as here, but "etwa im" before a month, as in
    // DatesReadNaturally. "Baker" stays English in every language because it is the user's own
    // text.
    EXPECT_EQ(narrative(john.get(), "de").toStdString(),
              "John Smith wurde am 12. März 1850 in York geboren. Er wurde am 1. April 1850 in York getauft. "
              "Er war der Sohn von Henry Smith und Ellen Brown. Er arbeitete 1880 in Leeds als Baker. "
              "Er lebte von 1875 bis 1890 in Leeds. Er heiratete Mary Jones am 5. Juni 1875 in Leeds. "
              "Sie hatten 3 Kinder: Anna Smith, Tom Smith und Ida Smith. Er starb um 1920 in Leeds. "
              "Er wurde vor dem 3. Mai 1920 in Leeds begraben.");
    // French shortens "de" before a vowel or a silent h, hence "d'Henry" and "d'Ellen".
    EXPECT_EQ(narrative(john.get(), "fr").toStdString(),
              "John Smith est né le 12 mars 1850 à York. Il a été baptisé le 1er avril 1850 à York. "
              "Il était le fils d'Henry Smith et d'Ellen Brown. Il était Baker en 1880 à Leeds. "
              "Il a vécu à Leeds de 1875 à 1890. Il a épousé Mary Jones le 5 juin 1875 à Leeds. "
              "Ils ont eu 3 enfants : Anna Smith, Tom Smith et Ida Smith. Il est mort vers 1920 à Leeds. "
              "Il a été inhumé avant le 3 mai 1920 à Leeds.");
    // Spanish turns "y" into "e" before an i sound: "Tom Smith e Ida Smith", but "Henry Smith y
    // Ellen Brown".
    EXPECT_EQ(narrative(john.get(), "es").toStdString(),
              "John Smith nació el 12 de marzo de 1850 en York. Fue bautizado el 1 de abril de 1850 en York. "
              "Era hijo de Henry Smith y Ellen Brown. Trabajó como Baker en 1880 en Leeds. "
              "Vivió en Leeds de 1875 a 1890. Se casó con Mary Jones el 5 de junio de 1875 en Leeds. "
              "Tuvieron 3 hijos: Anna Smith, Tom Smith e Ida Smith. Murió hacia 1920 en Leeds. "
              "Fue enterrado antes del 3 de mayo de 1920 en Leeds.");
    // English is told in TellsEachKindOfLife; an unknown language reads English.
    EXPECT_EQ(narrative(john.get(), "nl"), narrative(john.get(), "en"));

    // No language is set on this one; the check only asks that the default is one of the four with
    // a table, whichever it is.
    const Platform::Ref<NarrativeReportGenerator> generator(new NarrativeReportGenerator(context.get()));
    EXPECT_TRUE((QStringList{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es")})
                    .contains(generator->localizationIdentifier()));
    // An unknown language is replaced when it is set, so the getter already answers "en".
    generator->setLocalizationIdentifier(QStringLiteral("xx"));
    EXPECT_EQ(generator->localizationIdentifier(), QStringLiteral("en"));
}

// Each language's table holds every text the English one holds, so a
// narrative never mixes languages because a text was added to one table only.
TEST_F(NarrativeLifeStoryTest, EveryShippedLanguageHasEveryEnglishText)
{
    const QStringList english = NarrativeLifeStoryTestFile::keysOfShippedTable(QStringLiteral("en"));
    // Without this stop an unreadable English table would give no keys to look for, and every
    // language would pass.
    ASSERT_FALSE(english.isEmpty());
    for (const char* language : {"de", "fr", "es"}) {
        SCOPED_TRACE(language);
        // A table that can't be read comes back empty here, so all the English keys are reported
        // missing and the test fails.
        const QStringList keys = NarrativeLifeStoryTestFile::keysOfShippedTable(QString::fromLatin1(language));
        // The missing keys are gathered first, so one failure names them all. Keys that only the
        // other language has are not reported.
        QStringList missing;
        for (const QString& key : english)
            if (!keys.contains(key)) missing.append(key);
        EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
    }
}
