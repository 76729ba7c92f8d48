/*
 * Checks two decorated texts made for a person: the name behind a gender icon, and the age, which
 * has a death icon in front for the dead. The fixture puts persons and their events into the tree
 * context. The free functions then pick the leading attachment and the raised baseline out of an
 * attributed string, and the tests run tables of cases through them. The texts are fetched by
 * direct call and also by key or key path, and the two answers must agree.
 */
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/EventMenus.h"
#include "Classes/SharedSubViews/PersonAgeString.h"
#include "Classes/SharedSubViews/PersonGenderIcons.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/Images.h"
#include "support/TestSupport.h"

#include "OrvantaCore/TreeFixture.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace PersonAdditionsTestCpp {

using Platform::AttributedString;
using Platform::TextAttachment;

class PersonAdditionsTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerClassesSharedSubViewsClasses();
    }
    Platform::Ref<Person> person(const QString& first, const QString& last, bool female)
    {
        Platform::Ref<Person> p(dynamic_cast<Person*>(ContextAdditions::createNewPerson(*context).get()));
        EXPECT_TRUE(p);
        p->setFirstName(first);
        p->setLastName(last);
        p->setIsFemale(female);
        return p;
    }
    // The date is handed over as typed and not parsed here, so a case can pass a partial date such
    // as ABT 1900 or one that cannot be read at all.
    void addEvent(Person* p, const char* key, const QString& date)
    {
        EventRef e = PersonDates::createNewPersonEvent(p);
        e->setType(EventCatalogue::eventTypeForKey(EventKind::Person, QLatin1String(key)));
        e->setDate(date);
    }
    // Whole years are taken off first, then extraDays shifts the result. With (30, -10) on 20 June
    // 2024 this gives 10 June 1994, so the thirtieth birthday is ten days past. That margin keeps
    // the expected age at 30 whatever the time zone and whenever the test runs.
    static QString yearsAgo(int years, int extraDays)
    {
        const QDate d = QDateTime::currentDateTimeUtc().date().addYears(-years).addDays(extraDays);
        return DateParser::stringFromDate(QDateTime(d, QTime(0, 0), Qt::UTC), QStringLiteral("d MMM yyyy"));
    }
};

// The attachment at the start, or an empty one when the string does not start with one.
TextAttachment leadingAttachment(const AttributedString& text)
{
    // The emptiness test must come first, because at(0) needs a character to read.
    if (text.isEmpty() || text.string().at(0) != QChar(Platform::kAttachmentCharacter)) return {};
    return text.attribute(Platform::AttributeName::Attachment, 0).value<TextAttachment>();
}

// The same characters, attachment picture and baseline offsets (paragraph
// styles do not compare as values).
bool sameShownText(const AttributedString& a, const AttributedString& b)
{
    // Equal strings also mean equal lengths, so the loop below may use an index of a on b.
    if (a.string() != b.string() || leadingAttachment(a).image != leadingAttachment(b).image) return false;
    for (qint64 index = 0; index < a.length(); ++index) {
        // A missing offset is an invalid variant and differs from a set one, so text raised in
        // only one of the strings counts as different.
        if (a.attribute(Platform::AttributeName::BaselineOffset, index) != b.attribute(Platform::AttributeName::BaselineOffset, index))
            return false;
    }
    return true;
}

// Expects no baseline offset before start and an offset of 3 from start to the end. With start 1 a
// leading icon stays on the baseline and the text after it is raised; with start 0 the whole
// string is raised.
void expectRaisedFrom(const AttributedString& text, qint64 start)
{
    for (qint64 index = 0; index < text.length(); ++index) {
        const QVariant offset = text.attribute(Platform::AttributeName::BaselineOffset, index);
        if (index < start)
            EXPECT_FALSE(offset.isValid()) << "index " << index;
        else
            EXPECT_EQ(offset.toDouble(), 3.0) << "index " << index;
    }
}

TEST_F(PersonAdditionsTest, NameWithGenderIconShowsIconNameAndOptionallyTheBirthDate)
{
    struct Case {
        const char* name;
        bool female;
        const char* birthDate;   // null: no birth event
        bool includeBirthDate;
        const char* suffix;      // after " " + fullNameWithMarriedName
    };
    // The suffix repeats the date in the form it was entered, so ABT 1900 must not turn into a
    // full date. The last row asks for a date that does not exist and must get no empty brackets.
    const Case cases[] = {
        {"man with date asked", false, "12 May 1900", true, " (12 May 1900)"},
        {"woman with date not asked", true, "12 May 1900", false, ""},
        {"partial date as typed", true, "ABT 1900", true, " (ABT 1900)"},
        {"no birth event", false, nullptr, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Ref<Person> p = person(QStringLiteral("Ann"), QStringLiteral("Smith"), c.female);
        p->setMarriedName(QStringLiteral("Miller"));
        if (c.birthDate) addEvent(p.get(), "_PersonEvent_Birth", QLatin1String(c.birthDate));

        const AttributedString text = PersonGenderIcons::fullNameWithGenderIconAndIncludeBirthDate(p.get(), c.includeBirthDate);
        // An empty name would let the next comparison pass without showing that any name was
        // written.
        ASSERT_FALSE(p->fullNameWithMarriedName().isEmpty());
        // mid(1) skips the attachment character. What remains for the first row is a space, the
        // name and " (12 May 1900)".
        EXPECT_EQ(text.string().mid(1), QStringLiteral(" ") + p->fullNameWithMarriedName() + QLatin1String(c.suffix));
        const TextAttachment icon = leadingAttachment(text);
        EXPECT_EQ(icon.size(), QSizeF(14, 14));
        EXPECT_EQ(icon.image, Platform::Images::imageNamed(QLatin1String(c.female ? "GenderFemale" : "GenderMale"), QSizeF(14, 14)));
        expectRaisedFrom(text, 1);
        // The first and last characters stand for the whole string: the truncation style has to
        // cover the icon as well as the end of the text.
        for (qint64 index : {qint64(0), text.length() - 1}) {
            const QVariant style = text.attribute(Platform::AttributeName::ParagraphStyle, index);
            ASSERT_TRUE(style.canConvert<Platform::ParagraphStyle>());
            EXPECT_EQ(style.value<Platform::ParagraphStyle>().lineBreakMode, Platform::LineBreakMode::TruncatingMiddle);
        }
        // The short form must equal the long one without a date, even in the rows where the person
        // has a birth date.
        EXPECT_TRUE(sameShownText(PersonGenderIcons::fullNameWithGenderIcon(p.get()),
                                  PersonGenderIcons::fullNameWithGenderIconAndIncludeBirthDate(p.get(), false)));
    }
}

TEST_F(PersonAdditionsTest, NameWithGenderIconIsReachedByKeyPathFromAFamily)
{
    Platform::Ref<Person> man = person(QStringLiteral("John"), QStringLiteral("Smith"), false);
    Platform::Ref<Family> family(dynamic_cast<Family*>(ContextAdditions::createNewFamily(*context).get()));
    ASSERT_TRUE(family);
    family->setMan(man.get());
    // The path goes from the family to its man and on to the text, which arrives wrapped in a
    // variant and has to be unpacked before it can be compared.
    const QVariant value = family->valueForKeyPath(QStringLiteral("man.fullNameWithGenderIcon"));
    ASSERT_TRUE(value.canConvert<AttributedString>());
    EXPECT_TRUE(sameShownText(value.value<AttributedString>(), PersonGenderIcons::fullNameWithGenderIcon(man.get())));
    EXPECT_EQ(leadingAttachment(value.value<AttributedString>()).image,
              Platform::Images::imageNamed(QStringLiteral("GenderMale"), QSizeF(14, 14)));
}

TEST_F(PersonAdditionsTest, AgeStringIsTheAgeWithTheDeathIconForTheDeadAndNothingWithoutAnAge)
{
    struct Case {
        const char* name;
        QString birth;      // empty: no birth event
        QString death;      // null: no death event; empty: an undated one
        const char* age;    // null: no age string at all
        bool deathIcon;
    };
    // Partial dates count from the start of their period: ABT 1900 to 15 Jun 1900 gives 5 months,
    // and MAR 1900 to 1950 gives 49 years because March 1950 is not reached. The first row is one
    // day short of the fiftieth birthday, hence 49. Rows with a null age cover dates that are
    // missing, unreadable or in the wrong order, and a birth too long ago for someone without a
    // death.
    const Case cases[] = {
        {"full dates", QStringLiteral("12 May 1900"), QStringLiteral("11 May 1950"), "49 years", true},
        {"years only", QStringLiteral("1900"), QStringLiteral("1950"), "50 years", true},
        {"approximate birth", QStringLiteral("ABT 1900"), QStringLiteral("15 Jun 1900"), "5 months", true},
        {"month and year", QStringLiteral("MAR 1900"), QStringLiteral("1950"), "49 years", true},
        {"died as a baby", QStringLiteral("1 Mar 1900"), QStringLiteral("13 Mar 1900"), "12 days", true},
        {"living", yearsAgo(30, -10), QString(), "30 years", false},
        {"no dates at all", QString(), QString(), nullptr, false},
        {"unreadable birth", QStringLiteral("sometime"), QStringLiteral("1950"), nullptr, false},
        {"unreadable death", QStringLiteral("1900"), QStringLiteral("someday"), nullptr, false},
        {"undated death", QStringLiteral("1900"), QStringLiteral(""), nullptr, false},
        {"death before birth", QStringLiteral("1900"), QStringLiteral("1890"), nullptr, false},
        {"too old to be living", QStringLiteral("1800"), QString(), nullptr, false},
    };
    const QImage deathIcon = Platform::Images::scaledImageWithSize(
        EventMenus::iconForEventKey(EventKind::Person, QStringLiteral("_PersonEvent_Death"), QSizeF(16, 16)), QSizeF(16, 16));
    // Two null images compare equal, so without this check a missing icon could pass the picture
    // comparison below.
    ASSERT_FALSE(deathIcon.isNull());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Ref<Person> p = person(QStringLiteral("Ann"), QStringLiteral("Smith"), true);
        if (!c.birth.isEmpty()) addEvent(p.get(), "_PersonEvent_Birth", c.birth);
        if (!c.death.isNull()) addEvent(p.get(), "_PersonEvent_Death", c.death);

        const std::optional<AttributedString> age = PersonAgeString::attributedAgeStringWithIcon(p.get());
        const QVariant byKey = p->valueForKey(QStringLiteral("attributedAgeStringWithIcon"));
        // Without an age the direct call gives an empty optional and the key gives an invalid
        // variant. The row ends here, before the optional is dereferenced.
        if (!c.age) {
            EXPECT_FALSE(age.has_value());
            EXPECT_FALSE(byKey.isValid());
            continue;
        }
        ASSERT_TRUE(age.has_value());
        ASSERT_TRUE(byKey.canConvert<AttributedString>());
        EXPECT_TRUE(byKey.value<AttributedString>() == *age);

        // The age follows the icon with no space between them, unlike the name, so the text starts
        // at index 1 with an icon and at 0 without one.
        const qint64 textStart = c.deathIcon ? 1 : 0;
        EXPECT_EQ(age->string().mid(textStart), QLatin1String(c.age));
        expectRaisedFrom(*age, textStart);
        const TextAttachment icon = leadingAttachment(*age);
        if (!c.deathIcon) {
            EXPECT_TRUE(icon.image.isNull());
            continue;
        }
        EXPECT_EQ(icon.size(), QSizeF(16, 16));
        EXPECT_EQ(icon.image, deathIcon);
        EXPECT_EQ(icon.fileName, QStringLiteral("EventIcon.png"));
        // Decoding depends on Qt having a TIFF image plugin; without one the image is null and the
        // size check fails.
        const QImage stored = QImage::fromData(icon.fileContents, "TIFF");
        EXPECT_EQ(stored.size(), QSize(16, 16)) << "the file holds the icon as TIFF";
    }
}

// The two texts express "nothing" differently for a null person: the age is an absent optional,
// the name an empty string.
TEST_F(PersonAdditionsTest, AgeStringOfNoPersonIsNothing)
{
    EXPECT_FALSE(PersonAgeString::attributedAgeStringWithIcon(nullptr).has_value());
    EXPECT_TRUE(PersonGenderIcons::fullNameWithGenderIcon(nullptr).isEmpty());
}

} // namespace PersonAdditionsTestCpp
