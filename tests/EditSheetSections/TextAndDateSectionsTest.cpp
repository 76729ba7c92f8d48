/*
 * Exercises two sections of an edit sheet, one that edits a record's text and one that shows its
 * creation and change dates. Each fixture registers the classes, then a show helper puts a record
 * into a sheet inside a real window and hands back the live section. The text tests type into the
 * field through its text view and read the record back to see what was stored. The date tests
 * change the record, or post a notification, and compare the section's line with one built by the
 * same static formatter. A section pointer belongs to the latest show call, so each test takes a
 * fresh one whenever it shows another record.
 */
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSections/ClassesEditSheetSectionsRegistration.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_ChangeAndCreationDate.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_TextContentView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"

#include <QApplication>
#include <QLocale>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"
#include "SectionTestSupport.h"
#include "support/TestSupport.h"

namespace TextAndDateSectionsTestFile {

using TextSection = SharedEditSheetContentSubView_TextContentView;
using DateSection = SharedEditSheetContentSubView_ChangeAndCreationDate;
// Sections are requested by class name, so these strings serve twice: in the list a pane is built
// with, and as the name under which show looks the section up.
const QString textClass = QStringLiteral("SharedEditSheetContentSubView_TextContentView");
const QString dateClass = QStringLiteral("SharedEditSheetContentSubView_ChangeAndCreationDate");

using SectionTestSupport::SectionPane;
using SectionTestSupport::sectionText;
using SectionTestSupport::SheetInWindow;

// A pane that names the key its text section edits.
class KeyPane : public SectionPane {
    Q_OBJECT
public:
    KeyPane(QStringList classNames, QString key) : SectionPane(std::move(classNames)), key_(std::move(key)) {}
    // Q_INVOKABLE enters the method in the meta-object, so it can be called by name without
    // knowing this class. Because a Q_OBJECT class is defined in a source file here, the moc
    // output has to be included at the end of it.
    Q_INVOKABLE QString keyForTextInTextObject() { return key_; }

private:
    QString key_;
};

BaseObjectRef insert(Platform::ManagedObjectContext* context, const char* entity)
{
    // The cast yields null when the entity's object is not a BaseObject. The object returned by
    // the insertion lives until the end of the full expression, so the new reference is taken
    // before that temporary goes away.
    return BaseObjectRef(dynamic_cast<BaseObject*>(context->insertNewObject(QString::fromLatin1(entity)).get()));
}

QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// --- Text section

class TextSectionTest : public TreeFixture {
protected:
    // Registration comes before any pane is built, since panes name their sections only by string.
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditSheetSectionsClasses();
    }

    // The sheet goes first because it was built on a raw pointer to the pane. The context goes
    // last, after the views that were showing its records.
    void TearDown() override
    {
        home.reset();
        pane.reset();
        context.reset();
    }

    // Shows record in a sheet whose pane answers key (or nothing, for a null key).
    TextSection* show(BaseObject* record, const QString& key = QString())
    {
        // The test is for null, not for empty: an empty but non-null key still builds a KeyPane,
        // which then answers with that empty string.
        if (key.isNull()) pane = std::make_unique<SectionPane>(QStringList{textClass});
        else pane = std::make_unique<KeyPane>(QStringList{textClass}, key);
        home = std::make_unique<SheetInWindow>(pane.get(), QSizeF(600, 500));
        return home->show<TextSection>(record, textClass);
    }

    static QString placeholder() { return sectionText("_SharedEditSheetContentSubView_TextContentView_Placeholder"); }

    // Asks for the height at the section's present width, so it can differ from the frame until
    // the page has been laid out again.
    static qint64 height(const TextSection* section) { return section->requiredHeightForWidth(qint64(section->bounds().width())); }

    // Gives the field the focus as a click or Tab would (in the active window,
    // so that the focus really arrives).
    void focus(TextSection* section)
    {
        home->window->activateWindow();
        QApplication::setActiveWindow(home->window.get());
        // A failed ASSERT returns only from this helper. The calling test runs on, with the
        // failure recorded.
        ASSERT_TRUE(home->window->makeFirstResponder(section->textField()));
    }

    // Declared before home so that, with members destroyed in reverse order, the sheet also goes
    // before its pane when TearDown has not reset them.
    std::unique_ptr<SectionPane> pane;
    std::unique_ptr<SheetInWindow> home;
};

// The pane's answer chooses the attribute, and the same attribute must then be both read into the
// field and written by typing. Each case uses a new record and a new sheet, so nothing carries
// over.
TEST_F(TextSectionTest, EditsTheKeyThePaneNamesElseText)
{
    struct Case {
        const char* entity;
        QString paneKey; // null: the pane does not answer
        QString editedKey;
    };
    const Case cases[] = {
        {"ToDo", QStringLiteral("note"), QStringLiteral("note")},
        {"Source", QString(), QStringLiteral("text")},
        {"Source", QStringLiteral(""), QStringLiteral("text")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entity) + " / " + c.paneKey.toStdString());
        BaseObjectRef record = insert(context.get(), c.entity);
        record->setValueForKey(QStringLiteral("Ask the archive"), c.editedKey);
        TextSection* section = show(record.get(), c.paneKey);
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->keyForText(), c.editedKey);
        EXPECT_EQ(section->textField()->stringValue(), QStringLiteral("Ask the archive"));

        focus(section);
        // Typed text goes in at the cursor, so the cursor is moved behind the existing text first;
        // the result is then the old text with the new characters appended.
        section->textField()->textView()->moveCursor(QTextCursor::End);
        // Every keystroke writes the whole text through.
        Testing::typeText(section->textField()->textView(), QStringLiteral(" t"));
        // Read while the edit is still open and in the middle of a word, so a section that stored
        // its text only at the end of editing would fail here.
        EXPECT_EQ(record->valueForKey(c.editedKey).toString(), QStringLiteral("Ask the archive t"));
        Testing::typeText(section->textField()->textView(), QStringLiteral("oday"));
        EXPECT_EQ(record->valueForKey(c.editedKey).toString(), QStringLiteral("Ask the archive today"));
    }
}

TEST_F(TextSectionTest, PlaceholderShowsForAnEmptyTextOnlyWhileNotEditing)
{
    struct Case {
        QString stored;
        bool placeholderShown;
    };
    const Case cases[] = {{QString(), true}, {QStringLiteral(""), true}, {QStringLiteral("Letter of 1873"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        BaseObjectRef source = insert(context.get(), "Source");
        // The value comes first and the key second. A null stored text skips the call, which
        // leaves the attribute as insertion made it.
        if (!c.stored.isNull()) source->setValueForKey(c.stored, QStringLiteral("text"));
        TextSection* section = show(source.get());
        ASSERT_NE(section, nullptr);
        const qint64 width = qint64(section->bounds().width());
        if (c.placeholderShown) {
            EXPECT_EQ(section->placeholderText(), placeholder());
            EXPECT_FALSE(section->textField()->drawsBackground());
            // Only the title strip and the placeholder: no room for the field.
            EXPECT_EQ(height(section), section->titleHeight() + section->requiredHeightForPlaceholderForWidth(width));
        } else {
            EXPECT_TRUE(section->placeholderText().isNull());
            EXPECT_TRUE(section->textField()->drawsBackground());
            // Only a lower bound, because the exact height of the text depends on the font.
            EXPECT_GT(height(section), section->titleHeight());
        }
    }
}

// Goes through three ways of leaving the field in one section: untouched, with text, and emptied
// again. What decides about the placeholder is the text at the end of the edit, not whether
// anything was typed.
TEST_F(TextSectionTest, FocusHidesThePlaceholderAndEndingAnEmptyEditBringsItBack)
{
    BaseObjectRef source = insert(context.get(), "Source");
    TextSection* section = show(source.get());
    ASSERT_NE(section, nullptr);
    // Measured before the first focus, as the reference for the last check that the section
    // returns to exactly this height.
    const qint64 emptyHeight = height(section);
    ASSERT_EQ(section->placeholderText(), placeholder());

    focus(section);
    EXPECT_TRUE(section->placeholderText().isNull());
    EXPECT_TRUE(section->textField()->drawsBackground());

    // Left empty, without an edit: the placeholder returns.
    ASSERT_TRUE(home->window->makeFirstResponder(nullptr));
    EXPECT_EQ(section->placeholderText(), placeholder());

    // Typed and ended: no placeholder, the text stays.
    focus(section);
    Testing::typeText(section->textField()->textView(), QStringLiteral("Page 4"));
    section->textField()->endEditing();
    EXPECT_TRUE(section->placeholderText().isNull());
    EXPECT_EQ(source->valueForKey(QStringLiteral("text")).toString(), QStringLiteral("Page 4"));

    // Emptied and ended: the placeholder returns and the section shrinks back.
    focus(section);
    // With everything selected, a single Backspace removes the whole text.
    section->textField()->textView()->selectAll();
    Testing::pressKey(section->textField()->textView(), Qt::Key_Backspace);
    // Qt treats a null and an empty QString as equal, so this holds whether the record stores an
    // empty text or no value.
    EXPECT_EQ(source->valueForKey(QStringLiteral("text")).toString(), QString());
    section->textField()->endEditing();
    EXPECT_EQ(section->placeholderText(), placeholder());
    EXPECT_FALSE(section->textField()->drawsBackground());
    EXPECT_EQ(height(section), emptyHeight);
}

TEST_F(TextSectionTest, ReturnInsertsALineBreakAndTheSectionGrows)
{
    BaseObjectRef source = insert(context.get(), "Source");
    TextSection* section = show(source.get());
    ASSERT_NE(section, nullptr);
    focus(section);
    Testing::typeText(section->textField()->textView(), QStringLiteral("one"));
    const qint64 oneLine = height(section);
    // The frame already has the required height although the test asked for no layout: typing
    // alone must bring the page up to date.
    EXPECT_EQ(section->frame().height(), qreal(oneLine));

    Testing::pressKey(section->textField()->textView(), Qt::Key_Return, QStringLiteral("\r"));
    // Return must not end the edit; the next characters go into the same text, on its second line.
    // The key arrives as a carriage return, but the record stores a line feed.
    EXPECT_TRUE(section->textField()->isEditing());
    Testing::typeText(section->textField()->textView(), QStringLiteral("two"));
    EXPECT_EQ(source->valueForKey(QStringLiteral("text")).toString(), QStringLiteral("one\ntwo"));
    const qint64 twoLines = height(section);
    EXPECT_GT(twoLines, oneLine);
    // The page made room for the new line.
    EXPECT_EQ(section->frame().height(), qreal(twoLines));
}

TEST_F(TextSectionTest, TypingKeepsTheGrowingSectionInView)
{
    // Below another section in a low sheet: new lines run off the bottom.
    pane = std::make_unique<SectionPane>(QStringList{dateClass, textClass});
    // Only 150 high, against 500 in the other text tests, so that a few lines are enough to
    // overflow.
    home = std::make_unique<SheetInWindow>(pane.get(), QSizeF(600, 150));
    BaseObjectRef source = insert(context.get(), "Source");
    TextSection* section = home->show<TextSection>(source.get(), textClass);
    ASSERT_NE(section, nullptr);
    Platform::ScrollView* scrollView = home->sheet->currentScrollView();
    ASSERT_NE(scrollView, nullptr);
    // Starting at the very top makes any later positive offset proof that typing scrolled the
    // page.
    ASSERT_EQ(scrollView->documentVisibleRect().top(), 0);

    focus(section);
    // Eight rounds leave eight filled lines and the cursor on an empty ninth.
    for (int line = 0; line < 8; ++line) {
        Testing::typeText(section->textField()->textView(), QStringLiteral("line"));
        Testing::pressKey(section->textField()->textView(), Qt::Key_Return, QStringLiteral("\r"));
    }
    const QRectF visible = scrollView->documentVisibleRect();
    EXPECT_GT(visible.top(), 0);
    // Scrolled no further than the section's top: its start stays in view.
    EXPECT_LE(visible.top(), section->frame().top());
}

TEST_F(TextSectionTest, OtherCommandsStayTheField)
{
    BaseObjectRef source = insert(context.get(), "Source");
    TextSection* section = show(source.get());
    ASSERT_NE(section, nullptr);
    // False hands the command back to the field for its own handling. The section is called
    // directly, so nothing else acts on it and the text must stay as it was.
    EXPECT_FALSE(section->doCommandBySelector(section->textField(), QStringLiteral("cancelOperation:")));
    EXPECT_FALSE(section->doCommandBySelector(section->textField(), QStringLiteral("insertTab:")));
    EXPECT_EQ(section->textField()->stringValue(), QString());
}

// --- Change and creation dates

class DateSectionTest : public TreeFixture {
protected:
    // The default locale is saved before it is replaced, and replaced before the sheet is built,
    // so every date in these tests is written in US English.
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditSheetSectionsClasses();
        savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        home = std::make_unique<SheetInWindow>(&pane, QSizeF(600, 400));
        person = insert(context.get(), "Person");
        other = insert(context.get(), "Person");
        // Processes the two insertions now, so that no test starts with them pending.
        context->processPendingChanges();
    }

    // The sheet goes before the records it shows, and the records before their context. The
    // default locale is shared by the whole process, so it is put back for the tests that follow.
    void TearDown() override
    {
        home.reset();
        person = nullptr;
        other = nullptr;
        context.reset();
        QLocale::setDefault(savedLocale);
    }

    DateSection* show(BaseObject* record) { return home->show<DateSection>(record, dateClass); }

    static QString line(const DateSection* section) { return section->textField()->stringValue(); }
    // Builds the line from the dates the record holds now, for cases where the change date is the
    // moment of the edit and cannot be written down in advance.
    static QString expected(const BaseObject* record)
    {
        return DateSection::changeDateString(record->creationDate(), record->changeDate());
    }

    // The three moments differ in year and in seconds, so a line showing the wrong one cannot
    // match by chance.
    const QDateTime created = utc(1987, 3, 14, 10, 20, 30);
    const QDateTime changed = utc(2024, 11, 2, 18, 5, 45);
    const QDateTime later = utc(2025, 6, 9, 7, 8, 9);

    QLocale savedLocale;
    // Declared before home, which keeps a pointer to it, so it outlives the sheet.
    SectionPane pane{QStringList{dateClass}};
    std::unique_ptr<SheetInWindow> home;
    BaseObjectRef person;
    BaseObjectRef other;
};

TEST_F(DateSectionTest, DatesAreWrittenInLongDateAndLongTimeStyle)
{
    // The checks hold in any time zone. From 10:20 UTC on 14 March, an offset of +14 hours gives
    // 00:20 on 15 March and one of -12 hours gives 22:20 on 13 March: still March 1987, with the
    // seconds unchanged.
    const QString date = DateSection::formattedDate(created);
    // The month by name and the time with its seconds (whatever the zone).
    EXPECT_TRUE(date.contains(QStringLiteral("1987"))) << date.toStdString();
    EXPECT_TRUE(date.contains(QStringLiteral("March"))) << date.toStdString();
    EXPECT_TRUE(date.contains(QStringLiteral(":30"))) << date.toStdString();
    EXPECT_NE(DateSection::formattedDate(created), DateSection::formattedDate(created.addSecs(1)));
}

TEST_F(DateSectionTest, LineForEachCombinationOfDates)
{
    // The expected texts reuse the formatter, so this test covers only how the parts are joined;
    // the formatter itself is checked in the test before.
    const QString c = DateSection::formattedDate(created);
    const QString d = DateSection::formattedDate(changed);
    struct Case {
        QDateTime creation;
        QDateTime change;
        QString text;
    };
    const Case cases[] = {
        {created, changed, QStringLiteral("Created %1 · last changed %2").arg(c, d)},
        {created, QDateTime(), QStringLiteral("Created %1").arg(c)},
        {QDateTime(), changed, QStringLiteral("Last changed %1").arg(d)},
        {QDateTime(), QDateTime(), QString()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text.toStdString());
        EXPECT_EQ(DateSection::changeDateString(k.creation, k.change), k.text);
    }
}

TEST_F(DateSectionTest, ShowsTheRecordsDatesAndNothingForARecordWithout)
{
    person->setCreationDate(created);
    person->setChangeDate(changed);
    DateSection* section = show(person.get());
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(line(section), DateSection::changeDateString(created, changed));
    EXPECT_EQ(section->textField()->alignment(), Platform::TextAlignment::Center);
    EXPECT_FALSE(section->textField()->isEditable());
    EXPECT_GT(section->frame().height(), qreal(section->titleHeight()));

    // Null values clear whatever dates the record holds, so the section has neither one to show.
    other->setValueForKey(QVariant(), QStringLiteral("creationDate"));
    other->setValueForKey(QVariant(), QStringLiteral("changeDate"));
    section = show(other.get());
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(line(section), QString());
}

TEST_F(DateSectionTest, FollowsTheRecordsDateNotifications)
{
    other->setValueForKey(QVariant(), QStringLiteral("creationDate"));
    other->setValueForKey(QVariant(), QStringLiteral("changeDate"));
    DateSection* section = show(other.get());
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(line(section), QString());

    other->setChangeDate(changed);
    // The section is not shown again between the steps, so each new line must come from the
    // section hearing the change. The first has only a change date; the next adds the creation
    // date.
    EXPECT_EQ(line(section), DateSection::changeDateString(QDateTime(), changed));
    other->setCreationDate(created);
    EXPECT_EQ(line(section), DateSection::changeDateString(created, changed));

    // An edit of the record stamps its change date, which the line follows.
    other->setValueForKey(QStringLiteral("Ada"), QStringLiteral("firstName"));
    // Guards the check below: if the edit left the old change date in place, the line would match
    // without having followed anything.
    ASSERT_NE(other->changeDate(), changed);
    EXPECT_EQ(line(section), expected(other.get()));
}

TEST_F(DateSectionTest, IgnoresTheNotificationsOfOtherRecords)
{
    person->setCreationDate(created);
    person->setChangeDate(changed);
    DateSection* section = show(person.get());
    ASSERT_NE(section, nullptr);

    // A date stored without announcement shows only once this record is announced.
    person->setPrimitiveValue(later, QStringLiteral("changeDate"));
    // If the section reacted to these, it would read its own record again and show the later date
    // stored silently above. The unchanged line therefore proves that it tells records apart, not
    // merely that nothing was new.
    other->setChangeDate(later);
    other->setCreationDate(later);
    EXPECT_EQ(line(section), DateSection::changeDateString(created, changed));

    // Posted by hand with this record as its object. It announces the creation date, yet the line
    // picks up the new change date: either notification makes the section read both dates again.
    Platform::NotificationCenter::defaultCenter().postNotificationName(BaseObjectCreationDateDidChangeNotificationName,
                                                                       Platform::toVariant(person));
    EXPECT_EQ(line(section), DateSection::changeDateString(created, later));
}

// Both records get the same dates, so the line starts out equal for either and only the later date
// can tell which record was followed.
TEST_F(DateSectionTest, ASectionReplacedByTheNextRecordsHearsNoMore)
{
    person->setCreationDate(created);
    person->setChangeDate(changed);
    ASSERT_NE(show(person.get()), nullptr);
    other->setCreationDate(created);
    other->setChangeDate(changed);
    DateSection* section = show(other.get());
    ASSERT_NE(section, nullptr);
    Testing::advance(1); // the old page is gone

    person->setChangeDate(later); // reaches no section of the old page
    EXPECT_EQ(line(section), DateSection::changeDateString(created, changed));
    // Shows that the current section is still listening, so the silence above was not that of a
    // section that hears nothing at all.
    other->setChangeDate(later);
    EXPECT_EQ(line(section), DateSection::changeDateString(created, later));
}

} // namespace TextAndDateSectionsTestFile

#include "TextAndDateSectionsTest.moc"
