// The sample tree ships as a GEDCOM file and becomes the first tree a user
// sees. These checks read it as plain text, independent of the importer, so
// that a broken link or a malformed date in the file is caught here and not
// mistaken for an importer fault.

#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringConverter>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace SampleTreeFileTestSupport {

// One line of the file with links to its direct subordinates. The links are indices and not
// pointers because the vector holding the lines moves its elements as it grows.
struct Line {
    int number = 0;       // 1-based, for messages
    int level = 0;
    QString xref;         // "@I1@" on records that have one
    QString tag;
    QString value;
    std::vector<int> children;  // indices into SampleTree::lines
};

// The whole file as a flat list in file order, with the hierarchy kept in Line::children. When
// error is set, the lines hold only what was read before the fault and should not be examined.
struct SampleTree {
    QString error;                  // set when the file could not be read or split into lines
    std::vector<Line> lines;
    std::vector<int> records;       // indices of the level-0 lines
    // Keys include the at signs, as in "@I1@". If an ID occurs twice, the later record replaces
    // the earlier one here and the ID is noted in duplicateXrefs.
    QHash<QString, int> recordByXref;
    QStringList duplicateXrefs;

    // Does no range check; the index has to come from this same tree.
    const Line& at(int index) const { return lines[size_t(index)]; }

    // Looks only one level down and keeps the file order. The pointers lead into lines, so they
    // are valid only as long as the tree lives unchanged.
    QList<const Line*> children(const Line& line, const QString& tag) const
    {
        QList<const Line*> found;
        for (int index : line.children)
            if (at(index).tag == tag)
                found.append(&at(index));
        return found;
    }

    // Returns the first match in file order, or null when there is none, so callers have to test
    // it before use.
    const Line* child(const Line& line, const QString& tag) const
    {
        const auto found = children(line, tag);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Searches level 0 only, so a tag such as SOUR finds the source records and not the citations
    // further down.
    QList<const Line*> recordsOfType(const QString& tag) const
    {
        QList<const Line*> found;
        for (int index : records)
            if (at(index).tag == tag)
                found.append(&at(index));
        return found;
    }

    const Line* record(const QString& xref) const
    {
        const auto it = recordByXref.constFind(xref);
        return it == recordByXref.constEnd() ? nullptr : &at(*it);
    }

    // Every line below `root`, depth first.
    void forEachBelow(const Line& root, const std::function<void(const Line&)>& visit) const
    {
        // The root itself is not visited; a caller that needs it has to handle it separately.
        for (int index : root.children) {
            visit(at(index));
            forEachBelow(at(index), visit);
        }
    }
};

QString sampleTreePath()
{
    return QStringLiteral(ORVANTA_RESOURCES_DIR "/sample/Sample Tree.ged");
}

// Reads the lines one by one and stops at the first fault, which it describes in error. Duplicate
// IDs are the exception: they are collected and parsing goes on.
SampleTree parseSampleTree(const QByteArray& bytes)
{
    SampleTree tree;
    // Tested on the raw bytes, so the outcome does not depend on how the decoder treats the mark.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        tree.error = QStringLiteral("the file starts with a byte order mark");
        return tree;
    }
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    // decode() converts only when its result is turned into a QString. Declaring this variable
    // auto would delay the conversion, and hasError() below would be asked too early.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        tree.error = QStringLiteral("the file is not valid UTF-8");
        return tree;
    }
    // The groups are level (0 to 99, no leading zero), optional ID, tag and optional value. "0
    // @I1@ INDI" gives 0, "@I1@", "INDI" and an empty value; "1 NAME Ole /Dahl/" gives 1, no ID,
    // "NAME" and "Ole /Dahl/". The optional underscore admits extension tags such as _TODO.
    static const QRegularExpression lineForm(
        QStringLiteral("^(0|[1-9][0-9]?) (?:(@[A-Za-z0-9_]+@) )?(_?[A-Z0-9]+)(?: (.*))?$"));
    QStringList rawLines = text.split(QLatin1Char('\n'));
    // A final newline leaves one empty part after the split, and only that one is dropped. A blank
    // line anywhere else fails the line pattern and is reported.
    if (!rawLines.isEmpty() && rawLines.last().isEmpty())
        rawLines.removeLast();
    // After each line this has one entry for each level from 0 to the level of that line, which
    // makes its size the deepest level the next line may have.
    std::vector<int> openAtLevel;  // index of the last line seen at each level
    for (qsizetype i = 0; i < rawLines.size(); ++i) {
        const QString& raw = rawLines[i];
        const int number = int(i + 1);
        // The text is already decoded, so the limit counts UTF-16 units and not bytes.
        if (raw.contains(QLatin1Char('\r')) || raw.size() > 255) {
            tree.error = QStringLiteral("line %1: carriage return or longer than 255 characters").arg(number);
            return tree;
        }
        const auto match = lineForm.match(raw);
        if (!match.hasMatch()) {
            tree.error = QStringLiteral("line %1 is not a GEDCOM line: %2").arg(number).arg(raw);
            return tree;
        }
        Line line;
        line.number = number;
        line.level = match.captured(1).toInt();
        line.xref = match.captured(2);
        line.tag = match.captured(3);
        line.value = match.captured(4);
        // A line may go at most one level deeper than the one before. After "0 HEAD" the size is
        // 1, so level 1 is accepted and "2 VERS" is refused. At the start the size is 0, which
        // forces the first line to be level 0.
        if (line.level > int(openAtLevel.size()) || (line.level > 0 && openAtLevel.empty())) {
            tree.error = QStringLiteral("line %1 jumps to level %2").arg(number).arg(line.level);
            return tree;
        }
        if (!line.xref.isEmpty() && line.level != 0) {
            tree.error = QStringLiteral("line %1 has a cross-reference below level 0").arg(number);
            return tree;
        }
        // Taken before the line is appended, so it is the position the line will get.
        const int index = int(tree.lines.size());
        // Drops the entries at this level and deeper, leaving the parent at the back. After lines
        // a, b, c at levels 0, 1, 2, a new line d at level 1 cuts the list to a, becomes a child
        // of a, and leaves a, d.
        openAtLevel.resize(size_t(line.level));
        if (line.level == 0) {
            tree.records.push_back(index);
            if (!line.xref.isEmpty()) {
                // Has to come before the insert, which would make the ID known in any case.
                if (tree.recordByXref.contains(line.xref))
                    tree.duplicateXrefs.append(line.xref);
                tree.recordByXref.insert(line.xref, index);
            }
        } else {
            tree.lines[size_t(openAtLevel.back())].children.push_back(index);
        }
        openAtLevel.push_back(index);
        tree.lines.push_back(line);
    }
    // Empty input ends up here: its single empty part was dropped above, so the loop never ran.
    // Callers can therefore rely on at least one line and one record when error is empty.
    if (tree.lines.empty())
        tree.error = QStringLiteral("the file is empty");
    return tree;
}

// Reads and parses the file on first use and shares the result among the tests. A file that cannot
// be opened gives a tree with error set, so SetUp() can report it.
const SampleTree& sampleTree()
{
    static const SampleTree tree = [] {
        QFile file(sampleTreePath());
        if (!file.open(QIODevice::ReadOnly)) {
            SampleTree missing;
            missing.error = QStringLiteral("cannot open %1").arg(sampleTreePath());
            return missing;
        }
        return parseSampleTree(file.readAll());
    }();
    return tree;
}

// Checks a GEDCOM date value: exact, approximated, range and period forms,
// and interpreted or phrase dates, each with a real day of a real month.
bool isGedcomDateValue(const QString& value)
{
    // The position in this list is also the index into the table of month lengths below.
    static const QStringList months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // A day is possible only together with a month, and the year has three or four digits. "14 MAR
    // 1821", "MAR 1869" and "1889" fit; "14 1821" does not.
    static const QRegularExpression dateForm(
        QStringLiteral("^(?:(?:([1-9]|[12][0-9]|3[01]) )?([A-Z]{3}) )?([1-9][0-9]{2,3})$"));
    const auto isDate = [](const QString& text) {
        const auto match = dateForm.match(text);
        if (!match.hasMatch())
            return false;
        const QString month = match.captured(2);
        if (month.isEmpty())
            return true;
        // The pattern accepts any three capitals, so a word such as "XYZ" is sorted out only here.
        const int monthIndex = int(months.indexOf(month));
        if (monthIndex < 0)
            return false;
        if (match.captured(1).isEmpty())
            return true;
        // February stands with its leap year length; the return below lowers it to 28 in other
        // years.
        static const int daysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const int day = match.captured(1).toInt();
        const int year = match.captured(3).toInt();
        // 1888 is a leap year, 1889 is not; 1900 is not because it divides by 100, while 2000 is
        // because it divides by 400.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        // "31 APR 1900" has month index 3 with 30 days and is refused. "29 FEB 1889" is measured
        // against 28 and refused too.
        return day <= (monthIndex == 1 && !leap ? 28 : daysInMonth[monthIndex]);
    };
    // Either a phrase in parentheses alone or INT with a date before the phrase. Only the second
    // form fills group 1, which is then checked as a date.
    static const QRegularExpression phrase(QStringLiteral("^(?:INT (.+) )?\\([^()]+\\)$"));
    static const QRegularExpression between(QStringLiteral("^BET (.+) AND (.+)$"));
    static const QRegularExpression fromTo(QStringLiteral("^FROM (.+) TO (.+)$"));
    // FROM and TO stand here for open periods. This pattern also fits "FROM 1905 TO 1940", leaving
    // "1905 TO 1940", which is no date, so the two-sided forms have to be tried first.
    static const QRegularExpression oneSided(QStringLiteral("^(?:ABT|CAL|EST|BEF|AFT|FROM|TO) (.+)$"));
    if (const auto m = phrase.match(value); m.hasMatch())
        return m.captured(1).isEmpty() || isDate(m.captured(1));
    // Both ends have to be plain dates; "BET ABT 1848 AND 1885" is refused because "ABT 1848" is
    // not one.
    if (const auto m = between.match(value); m.hasMatch())
        return isDate(m.captured(1)) && isDate(m.captured(2));
    if (const auto m = fromTo.match(value); m.hasMatch())
        return isDate(m.captured(1)) && isDate(m.captured(2));
    if (const auto m = oneSided.match(value); m.hasMatch())
        return isDate(m.captured(1));
    // Values that fit no keyword form end here, among them "BET 1848" and the empty string, and
    // fail as plain dates.
    return isDate(value);
}

// The first year of a date value, enough for the plausibility checks below.
std::optional<int> yearOf(const QString& dateValue)
{
    // Needs three or four digits between spaces or the ends of the text, so the 14 in "14 MAR
    // 1821" is passed over and "BET 1848 AND 1885" gives 1848.
    static const QRegularExpression yearForm(QStringLiteral("(?:^| )([1-9][0-9]{2,3})(?: |$)"));
    const auto match = yearForm.match(dateValue);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

// Uses the first event with this tag and the first DATE below it. No event, no date and a date
// without a year all give an empty result, which callers cannot tell apart.
std::optional<int> eventYear(const SampleTree& tree, const Line& record, const QString& eventTag)
{
    const Line* event = tree.child(record, eventTag);
    if (!event)
        return std::nullopt;
    const Line* date = tree.child(*event, QStringLiteral("DATE"));
    return date ? yearOf(date->value) : std::nullopt;
}

QString describe(const Line& record)
{
    return QStringLiteral("%1 %2 (line %3)").arg(record.xref, record.tag).arg(record.number);
}

class SampleTreeFile : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. The bodies depend on that, for
    // example when they take the first record without asking whether there is one.
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(sampleTreePath())) << "missing " << sampleTreePath().toStdString();
        ASSERT_TRUE(sampleTree().error.isEmpty()) << sampleTree().error.toStdString();
    }
    const SampleTree& tree = sampleTree();
};

// Tests the date checker by itself, without the sample file, so that a failure in
// EveryDateIsInGedcomForm can be put down to the file. Among the refused values are impossible
// days, a month in mixed case, numeric dates, an unknown keyword and half a range.
TEST(SampleTreeDateForm, AcceptsGedcomFormsAndRejectsOthers)
{
    const struct {
        const char* value;
        bool valid;
    } cases[] = {
        {"14 MAR 1821", true},
        {"MAR 1869", true},
        {"1889", true},
        {"29 FEB 1888", true},
        {"ABT 1850", true},
        {"BEF 1920", true},
        {"BET 1848 AND 1885", true},
        {"FROM 1905 TO 1940", true},
        {"FROM 1995", true},
        {"INT 1870 (about the time of the wedding)", true},
        {"(in the spring after the flood)", true},
        {"29 FEB 1889", false},
        {"31 APR 1900", false},
        {"14 Mar 1821", false},
        {"1821-03-14", false},
        {"14.03.1821", false},
        {"ABOUT 1850", false},
        {"BET 1848", false},
        {"32 JAN 1900", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isGedcomDateValue(QString::fromLatin1(c.value)), c.valid) << c.value;
}

TEST_F(SampleTreeFile, IsWellFormedGedcom551InUtf8)
{
    // There is a first record, because the parser refuses an empty file and a first line above
    // level 0.
    const Line& head = tree.at(tree.records.front());
    EXPECT_EQ(head.tag, "HEAD");
    EXPECT_EQ(tree.lines.back().level, 0);
    EXPECT_EQ(tree.lines.back().tag, "TRLR");
    const Line* gedc = tree.child(head, "GEDC");
    // Has to be fatal, since the next lines dereference the pointer. The same pattern recurs in
    // the tests below.
    ASSERT_NE(gedc, nullptr);
    ASSERT_NE(tree.child(*gedc, "VERS"), nullptr);
    EXPECT_EQ(tree.child(*gedc, "VERS")->value, "5.5.1");
    ASSERT_NE(tree.child(head, "CHAR"), nullptr);
    EXPECT_EQ(tree.child(head, "CHAR")->value, "UTF-8");
    EXPECT_TRUE(tree.duplicateXrefs.isEmpty()) << tree.duplicateXrefs.join(", ").toStdString();
    for (int index : tree.records) {
        const Line& record = tree.at(index);
        // Header and trailer are the only records that may go without an ID.
        if (record.tag != "HEAD" && record.tag != "TRLR") {
            EXPECT_FALSE(record.xref.isEmpty()) << "record without an ID at line " << record.number;
        }
    }
}

TEST_F(SampleTreeFile, EveryPointerResolvesToARecordOfTheRightKind)
{
    // Maps the tag that holds a pointer to the record type it must lead to. A pointer under a tag
    // not listed here still has to resolve, but may lead to any type.
    const QMap<QString, QString> targetKind = {
        {"FAMS", "FAM"}, {"FAMC", "FAM"}, {"HUSB", "INDI"}, {"WIFE", "INDI"}, {"CHIL", "INDI"},
        {"SOUR", "SOUR"}, {"REPO", "REPO"}, {"NOTE", "NOTE"}, {"OBJE", "OBJE"}, {"SUBM", "SUBM"},
    };
    // The whole value has to be a pointer. Ordinary text that merely contains an at sign, such as
    // an inline note, is skipped.
    static const QRegularExpression pointerForm(QStringLiteral("^@[^@ ]+@$"));
    int pointers = 0;
    for (const Line& line : tree.lines) {
        if (line.level == 0 || !pointerForm.match(line.value).hasMatch())
            continue;
        ++pointers;
        const Line* target = tree.record(line.value);
        ASSERT_NE(target, nullptr) << "line " << line.number << ": " << line.value.toStdString() << " points nowhere";
        if (targetKind.contains(line.tag)) {
            EXPECT_EQ(target->tag, targetKind.value(line.tag))
                << "line " << line.number << ": " << line.tag.toStdString() << " points at " << describe(*target).toStdString();
        }
    }
    // Keeps the test from passing with next to nothing checked, should the pattern stop matching.
    EXPECT_GT(pointers, 200);
}

// Each link is stored twice, in the family and in the person. The first loop starts from the
// families and finds a missing FAMS or FAMC; the second starts from the persons and finds a
// missing HUSB, WIFE or CHIL. Neither would notice what the other finds.
TEST_F(SampleTreeFile, FamilyLinksPointBothWays)
{
    const auto links = [&](const Line& record, const QString& tag) {
        QSet<QString> values;
        for (const Line* line : tree.children(record, tag))
            values.insert(line->value);
        return values;
    };
    for (const Line* family : tree.recordsOfType("FAM")) {
        const auto partners = tree.children(*family, "HUSB") + tree.children(*family, "WIFE");
        EXPECT_FALSE(partners.isEmpty()) << describe(*family).toStdString();
        for (const Line* partner : partners) {
            const Line* person = tree.record(partner->value);
            ASSERT_NE(person, nullptr);
            EXPECT_TRUE(links(*person, "FAMS").contains(family->xref))
                << describe(*person).toStdString() << " lacks FAMS " << family->xref.toStdString();
        }
        for (const Line* child : tree.children(*family, "CHIL")) {
            const Line* person = tree.record(child->value);
            ASSERT_NE(person, nullptr);
            EXPECT_TRUE(links(*person, "FAMC").contains(family->xref))
                << describe(*person).toStdString() << " lacks FAMC " << family->xref.toStdString();
        }
    }
    for (const Line* person : tree.recordsOfType("INDI")) {
        for (const QString& familyXref : links(*person, "FAMS")) {
            const Line* family = tree.record(familyXref);
            ASSERT_NE(family, nullptr);
            // Adding the two sets gives their union, so the person may be named in either role.
            EXPECT_TRUE((links(*family, "HUSB") + links(*family, "WIFE")).contains(person->xref))
                << describe(*family).toStdString() << " does not name partner " << person->xref.toStdString();
        }
        for (const QString& familyXref : links(*person, "FAMC")) {
            const Line* family = tree.record(familyXref);
            ASSERT_NE(family, nullptr);
            EXPECT_TRUE(links(*family, "CHIL").contains(person->xref))
                << describe(*family).toStdString() << " does not name child " << person->xref.toStdString();
        }
    }
}

TEST_F(SampleTreeFile, HoldsAtLeast55PersonsWithNameAndSexOverSixGenerations)
{
    const auto persons = tree.recordsOfType("INDI");
    EXPECT_GE(persons.size(), 55);
    for (const Line* person : persons) {
        const Line* name = tree.child(*person, "NAME");
        ASSERT_NE(name, nullptr) << describe(*person).toStdString();
        // The surname stands between slashes and may not be empty: "Ole /Dahl/" passes, "Ole //"
        // fails.
        EXPECT_TRUE(name->value.contains(QRegularExpression(QStringLiteral("/[^/]+/"))))
            << describe(*person).toStdString() << " has no surname in " << name->value.toStdString();
        const Line* sex = tree.child(*person, "SEX");
        ASSERT_NE(sex, nullptr) << describe(*person).toStdString();
        EXPECT_TRUE(sex->value == "M" || sex->value == "F" || sex->value == "U") << describe(*person).toStdString();
    }

    // Generation of a person = 1 + the deepest generation among their parents;
    // a cycle would leave a person "in progress" and fail the test.
    QHash<QString, int> generation;
    // Holds the persons on the path now being followed. Meeting one of them again means that the
    // path has led back to its start.
    QSet<QString> inProgress;
    // A std::function because the lambda calls itself. Finished results are kept in generation, so
    // an ancestor reached along several lines is worked out once.
    std::function<int(const QString&)> generationOf = [&](const QString& xref) -> int {
        if (generation.contains(xref))
            return generation.value(xref);
        if (inProgress.contains(xref)) {
            ADD_FAILURE() << xref.toStdString() << " is their own ancestor";
            // Returning ends the recursion after the failure is recorded; otherwise a cycle would
            // never finish.
            return 0;
        }
        inProgress.insert(xref);
        // Stays 0 for a person without known parents, who therefore gets generation 1. Their child
        // gets 2 and their grandchild 3.
        int deepestParent = 0;
        // Links that lead nowhere are passed over here, as the pointer test reports them. Every
        // FAMC link is followed, so adoptive parents count as well.
        if (const Line* person = tree.record(xref))
            for (const Line* famc : tree.children(*person, "FAMC"))
                if (const Line* family = tree.record(famc->value))
                    for (const Line* parent : tree.children(*family, "HUSB") + tree.children(*family, "WIFE"))
                        deepestParent = std::max(deepestParent, generationOf(parent->value));
        inProgress.remove(xref);
        generation.insert(xref, deepestParent + 1);
        return deepestParent + 1;
    };
    int deepest = 0;
    for (const Line* person : persons)
        deepest = std::max(deepest, generationOf(person->xref));
    EXPECT_GE(deepest, 6);
}

TEST_F(SampleTreeFile, EveryDateIsInGedcomForm)
{
    // Covers DATE at any level and in any record, including those of to-dos.
    int dates = 0;
    for (const Line& line : tree.lines) {
        if (line.tag != "DATE")
            continue;
        ++dates;
        EXPECT_TRUE(isGedcomDateValue(line.value)) << "line " << line.number << ": " << line.value.toStdString();
    }
    EXPECT_GT(dates, 100);
}

TEST_F(SampleTreeFile, DatesArePlausible)
{
    const auto persons = tree.recordsOfType("INDI");
    for (const Line* person : persons) {
        const auto birth = eventYear(tree, *person, "BIRT");
        // Fatal because the year is dereferenced below, so the first person without a dated birth
        // ends the test.
        ASSERT_TRUE(birth.has_value()) << describe(*person).toStdString() << " has no dated birth";
        EXPECT_GE(*birth, 1800) << describe(*person).toStdString();
        EXPECT_LE(*birth, 2000) << describe(*person).toStdString();
        const auto death = eventYear(tree, *person, "DEAT");
        const auto burial = eventYear(tree, *person, "BURI");
        // Only years are compared, so birth and death in the same year pass. A missing death or
        // burial is allowed.
        if (death) {
            EXPECT_GE(*death, *birth) << describe(*person).toStdString();
        }
        if (death && burial) {
            EXPECT_GE(*burial, *death) << describe(*person).toStdString();
        }
        // Any RESN value counts as private here, and only a death with a year in its date counts
        // as dead.
        if (tree.child(*person, "RESN")) {
            EXPECT_FALSE(death.has_value()) << describe(*person).toStdString() << " is private but dead";
        }
    }
    for (const Line* family : tree.recordsOfType("FAM")) {
        const Line* husband = tree.child(*family, "HUSB");
        const Line* wife = tree.child(*family, "WIFE");
        // Stricter than FamilyLinksPointBothWays, which is content with one partner: each family
        // needs both here.
        ASSERT_TRUE(husband && wife) << describe(*family).toStdString();
        const Line* father = tree.record(husband->value);
        const Line* mother = tree.record(wife->value);
        ASSERT_TRUE(father && mother) << describe(*family).toStdString();
        const auto fatherBirth = eventYear(tree, *father, "BIRT");
        const auto motherBirth = eventYear(tree, *mother, "BIRT");
        ASSERT_TRUE(fatherBirth && motherBirth) << describe(*family).toStdString() << " has partners without a dated birth";
        // Marriage is optional and is checked only when it has a year. A partner born in 1850 may
        // marry from 1866 on.
        if (const auto marriage = eventYear(tree, *family, "MARR")) {
            EXPECT_GE(*marriage - *fatherBirth, 16) << describe(*family).toStdString();
            EXPECT_GE(*marriage - *motherBirth, 16) << describe(*family).toStdString();
        }
        for (const Line* child : tree.children(*family, "CHIL")) {
            const QString what = describe(*family) + " child " + child->value;
            const Line* person = tree.record(child->value);
            ASSERT_NE(person, nullptr) << what.toStdString();
            const auto childBirth = eventYear(tree, *person, "BIRT");
            ASSERT_TRUE(childBirth.has_value()) << what.toStdString();
            // These limits hold for each child the family lists, adopted ones included. Only the
            // mother has an upper limit, 48 years.
            EXPECT_GE(*childBirth - *fatherBirth, 16) << what.toStdString();
            EXPECT_GE(*childBirth - *motherBirth, 16) << what.toStdString();
            EXPECT_LE(*childBirth - *motherBirth, 48) << what.toStdString();
        }
    }
}

TEST_F(SampleTreeFile, CarriesTheStructuresTheSampleShows)
{
    QMap<QString, int> seen;  // what -> count
    static const QRegularExpression latitude(QStringLiteral("^[NS][0-9]{1,2}\\.[0-9]+$"));
    static const QRegularExpression longitude(QStringLiteral("^[EW][0-9]{1,3}\\.[0-9]+$"));
    static const QRegularExpression mediaPath(QStringLiteral("^media/[a-z0-9-]+\\.jpg$"));
    for (int index : tree.records) {
        const Line& record = tree.at(index);
        // The chain counts a line under the first branch that fits and no other, so a new branch
        // has to be placed with the conditions above it in mind.
        tree.forEachBelow(record, [&](const Line& line) {
            if (line.tag == "PEDI" && line.value == "adopted")
                ++seen["adopted child"];
            else if (line.tag == "DIV" && line.level == 1)
                ++seen["divorce"];
            else if (line.tag == "RESN" && line.value == "privacy" && record.tag == "INDI")
                ++seen["private person"];
            else if (line.tag == "_BOOKMARK" && line.value == "Y")
                ++seen["bookmark"];
            else if (line.tag == "_LABEL" && !line.value.isEmpty())
                ++seen["label"];
            else if (line.tag == "NICK")
                ++seen["nickname"];
            else if (line.tag == "EMIG")
                ++seen["emigration"];
            else if (line.tag == "IMMI")
                ++seen["immigration"];
            else if (line.tag == "OCCU")
                ++seen["occupation"];
            else if (line.tag == "RESI")
                ++seen["residence"];
            else if (line.tag == "CHR")
                ++seen["christening"];
            else if (line.tag == "BURI")
                ++seen["burial"];
            else if (line.tag == "MARR")
                ++seen["marriage"];
            else if (line.tag == "NOTE" && line.level > 0 && !line.value.startsWith('@'))
                ++seen["inline note"];
            else if (line.tag == "TYPE" && line.level == 2 && record.tag == "INDI") {
                // only NAME carries TYPE at this level in a person
                if (line.value == "married")
                    ++seen["married name"];
                else if (line.value == "aka")
                    ++seen["also known as"];
            } else if (line.tag == "MAP") {
                const Line* lati = tree.child(line, "LATI");
                const Line* lon = tree.child(line, "LONG");
                // Inside the lambda a fatal check leaves only this visit; the walk goes on with
                // the next line.
                ASSERT_TRUE(lati && lon) << "MAP without both coordinates at line " << line.number;
                // The hemisphere letter is part of the value: "N59.91" passes, a bare "59.91" does
                // not.
                EXPECT_TRUE(latitude.match(lati->value).hasMatch()) << "line " << lati->number;
                EXPECT_TRUE(longitude.match(lon->value).hasMatch()) << "line " << lon->number;
                ++seen["coordinates"];
            } else if (line.tag == "SOUR" && line.level > 0 && record.tag != "HEAD") {
                // A citation lacking PAGE or QUAY is no fault; it just does not count towards the
                // minimum below.
                const Line* quality = tree.child(line, "QUAY");
                if (tree.child(line, "PAGE") && quality) {
                    EXPECT_TRUE(QStringList({"0", "1", "2", "3"}).contains(quality->value)) << "line " << quality->number;
                    ++seen["citation with page and quality"];
                }
            } else if (line.tag == "_TODO") {
                const Line* title = tree.child(line, "TITL");
                const Line* due = tree.child(line, "DATE");
                const Line* priority = tree.child(line, "_PRIO");
                const Line* status = tree.child(line, "_STAT");
                // Five parts are required of each to-do: title, date, priority, status and type.
                ASSERT_TRUE(title && due && priority && status && tree.child(line, "TYPE"))
                    << "incomplete to-do at line " << line.number;
                EXPECT_TRUE(QStringList({"0", "1", "2"}).contains(priority->value)) << "line " << priority->number;
                EXPECT_TRUE(QStringList({"0", "1", "2", "3"}).contains(status->value)) << "line " << status->number;
                ++seen["to-do"];
            }
        });
        // The walk above leaves out the record line itself, so structures that are whole records
        // are counted here.
        if (record.tag == "OBJE") {
            const Line* file = tree.child(record, "FILE");
            ASSERT_NE(file, nullptr) << describe(record).toStdString();
            // The path is relative and in lower case: "media/farm-1.jpg" passes, "media/Farm.JPG"
            // fails.
            EXPECT_TRUE(mediaPath.match(file->value).hasMatch()) << file->value.toStdString();
            ++seen["picture"];
        } else if (record.tag == "NOTE") {
            ++seen["shared note"];
        } else if (record.tag == "REPO") {
            ++seen["repository"];
        }
    }
    // Minimum counts, so the sample can grow freely. The keys have to be spelt exactly as in the
    // counting code above.
    const QMap<QString, int> atLeast = {
        {"adopted child", 1}, {"divorce", 1}, {"private person", 3}, {"bookmark", 2}, {"label", 3},
        {"nickname", 2}, {"emigration", 3}, {"immigration", 3}, {"occupation", 10}, {"residence", 5},
        {"christening", 10}, {"burial", 10}, {"marriage", 10}, {"inline note", 2}, {"married name", 5},
        {"also known as", 2}, {"coordinates", 100}, {"citation with page and quality", 50}, {"to-do", 3},
        {"picture", 3}, {"shared note", 2}, {"repository", 2},
    };
    // value() gives 0 for a key that was never counted, so a structure that is missing altogether
    // fails as well.
    for (auto it = atLeast.cbegin(); it != atLeast.cend(); ++it)
        EXPECT_GE(seen.value(it.key()), it.value()) << it.key().toStdString();

    // A second marriage: someone is partner in more than one family.
    bool remarried = false;
    for (const Line* person : tree.recordsOfType("INDI"))
        remarried = remarried || tree.children(*person, "FAMS").size() > 1;
    EXPECT_TRUE(remarried);
}

TEST(SampleTreeFileParsing, RejectsBrokenFiles)
{
    // Each text breaks one rule of the parser. The byte order mark is a literal of its own,
    // because the 0 after it would otherwise be read as part of the last hex escape.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"level jump", "0 HEAD\n2 VERS 5.5.1\n0 TRLR\n"},
        {"no level", "0 HEAD\nNAME Ole\n0 TRLR\n"},
        {"xref below level 0", "0 HEAD\n1 @I1@ INDI\n0 TRLR\n"},
        {"carriage return", "0 HEAD\r\n0 TRLR\r\n"},
        {"not UTF-8", "0 HEAD\n1 NOTE \xE5\n0 TRLR\n"},
        {"byte order mark", "\xEF\xBB\xBF" "0 HEAD\n0 TRLR\n"},
        {"empty", ""},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(parseSampleTree(c.bytes).error.isEmpty()) << c.what;

    // A repeated ID is not a parse error. It is listed once, on its second appearance, and
    // IsWellFormedGedcom551InUtf8 turns it into a failure for the real file.
    const SampleTree duplicate = parseSampleTree("0 HEAD\n0 @I1@ INDI\n0 @I1@ INDI\n0 TRLR\n");
    EXPECT_TRUE(duplicate.error.isEmpty());
    EXPECT_EQ(duplicate.duplicateXrefs, QStringList{"@I1@"});
}

}  // namespace SampleTreeFileTestSupport
