/*
 * Tests the title and name sections of the person sheet inside a real sheet view and window, with
 * a small delegate in place of the whole pane. The fixture inserts persons and families into the
 * tree's context; show() then gives the sheet a root object and waits until its page is built. The
 * sheet remembers the root shown before, so the order of show() calls decides which relation the
 * subtitle names. Sections belong to their page and have to be fetched again after each new page.
 * One test swaps the string table for one that shows its keys, and teardown puts the resources
 * directory back.
 */
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/AutoCompletition.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPaneNoPersonsPlaceholderView.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_NameContentView.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_TitleContentView.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"

namespace PersonSheetSectionsTestFile {

// Serves both as the name of the string table and, with ".json" added, as the name of its file in
// useTableThatNamesItsKeys().
const QString table = QStringLiteral("EditPersonSheetPane");
const QString titleClass = QStringLiteral("EditPersonSheetPane_TitleContentView");
const QString nameClass = QStringLiteral("EditPersonSheetPane_NameContentView");

// The pane's part the sections need: their class names, no bars, and the
// placeholder with a create button while there is no person.
class PersonSheetPane : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    // Hands out the current list, so a test that wants other sections has to change classNames
    // before it calls show().
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override { return classNames; }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    // Not one of the delegate's overridden methods; Q_INVOKABLE lets it be found and called by its
    // name at run time.
    Q_INVOKABLE Platform::View* placeholderViewForNoRootObject()
    {
        return new EditPersonSheetPaneNoPersonsPlaceholderView(
            this, QStringLiteral("createFirstPerson:"),
            Platform::localizedString(QStringLiteral("_EditPersonSheet_CreatePersonButton"), table));
    }
    // Reached by name from the placeholder's button, so its name has to match the
    // "createFirstPerson:" given above. It counts calls, so that a test can tell one click from
    // two.
    Q_INVOKABLE void createFirstPerson(QObject*) { ++createRequests; }

    QStringList classNames{titleClass, nameClass};
    int createRequests = 0;
};

// Pixels clearly darker than the paper: text and lines.
int inkPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    // Clipping keeps pixel() inside the image. QRect's bottom and right are inclusive, hence the
    // <= in both loops, and an area outside the image leaves an empty rectangle and a count of 0.
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (qGray(image.pixel(x, y)) < 110 && qAlpha(image.pixel(x, y)) > 128) ++count;
    return count;
}

// A widget drawn onto white, as a person sees it.
QImage rendered(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the render flags below leave out the window
    // background, so the paper has to be painted first for ink to stand out.
    image.fill(Qt::white);
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Holds the window, the sheet in it and the delegate, and builds the small trees the tests need.
// The sheet pointer is valid only as long as the window is.
class PersonSheetSectionsTest : public TreeFixture {
protected:
    void SetUp() override
    {
        // The base comes first, then the class registrations, because the sheet is given its
        // sections as class names and can only make classes that are known by then.
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditClasses();
        // As at start-up: completion while typing is on.
        StandardUserDefaults::setStandardUserDefaults();
        window = std::make_unique<Platform::Window>(QSizeF(900, 600));
        sheet = new EditSheetView(QRectF(0, 0, 900, 600));
        window->setContentView(sheet);
        window->makeKeyAndOrderFront();
        sheet->setEditSheetViewDelegate(&pane);
    }

    void TearDown() override
    {
        // The window goes first and takes the sheet and its sections with it, so that no view
        // still watches a person when the persons and then the context are released.
        window.reset();
        Platform::AppPaths::setResourcesDirectoryForTesting(savedResources);
        persons.clear();
        context.reset();
    }

    // Persons are kept under their first name, so each person in a test needs a different one: a
    // second "Karl" would replace the first one's reference.
    Person* person(const QString& first, const QString& last, bool female)
    {
        auto* p = dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get());
        p->setFirstName(first);
        p->setLastName(last);
        p->setIsFemale(female);
        // The caller gets a plain pointer; this reference keeps the person until teardown.
        persons.insert(first, Platform::Ref<Person>(p));
        return p;
    }

    // Either parent may be null, for a family with one known parent. Unlike persons, the family is
    // not kept by the fixture.
    Family* family(Person* man, Person* woman, const QList<Person*>& children = {})
    {
        auto* f = dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get());
        if (man) f->setMan(man);
        if (woman) f->setWoman(woman);
        for (Person* child : children) f->addChildToFamily(child);
        return f;
    }

    void show(const QVariant& object)
    {
        // The rebuild is delayed, so the page exists only after the time has been advanced;
        // without that, the section getters would still look at the old page.
        sheet->rebuildWithRootObject(object);
        Testing::advance(EditSheetView::rebuildDelay);
    }
    // A null person becomes an invalid variant, that is, a sheet without a root object.
    // show(nullptr) comes here too, since a pointer overload is preferred to a conversion to
    // QVariant.
    void show(Person* p) { show(p ? Platform::toVariant(p) : QVariant()); }

    template <class T>
    T* section(const QString& className) const
    {
        // Looks in the current page on every call, so the result is for use until the next show().
        // It is null when there is no page or the page lacks that section.
        EditSheetViewContentView* page = sheet->currentContentView();
        return page ? dynamic_cast<T*>(page->subViewWithClass(className)) : nullptr;
    }
    EditPersonSheetPane_TitleContentView* titleSection() const
    {
        return section<EditPersonSheetPane_TitleContentView>(titleClass);
    }
    EditPersonSheetPane_NameContentView* nameSection() const
    {
        return section<EditPersonSheetPane_NameContentView>(nameClass);
    }

    // Reads the person sheet's texts from a table in which every text names
    // its key, so that texts that read alike in the real table tell apart.
    // Every other resource stays the application's.
    void useTableThatNamesItsKeys()
    {
        // Must run before the first page is shown. It builds a second resources directory in which
        // everything is a link to the real one, except the single table that is written anew.
        const QDir real(Platform::AppPaths::resourcesDirectory());
        const QDir resources(QDir(Testing::testRoot()).filePath(QStringLiteral("resources")));
        ASSERT_TRUE(QDir().mkpath(resources.filePath(QStringLiteral("strings/main"))));
        const auto linkAll = [](const QDir& from, const QDir& to, const QString& except) {
            for (const QFileInfo& entry : from.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
                if (entry.fileName() != except) {
                    ASSERT_TRUE(QFile::link(entry.absoluteFilePath(), to.filePath(entry.fileName())));
                }
            }
        };
        // One call per level: each links everything but the one entry on the way to the table.
        // That entry has to be a real directory, or a missing file at the last level, because
        // writing through a link would change the application's own table.
        linkAll(real, resources, QStringLiteral("strings"));
        linkAll(QDir(real.filePath(QStringLiteral("strings"))), QDir(resources.filePath(QStringLiteral("strings"))),
                QStringLiteral("main"));
        linkAll(QDir(real.filePath(QStringLiteral("strings/main"))), QDir(resources.filePath(QStringLiteral("strings/main"))),
                table + QStringLiteral(".json"));
        QFile original(real.filePath(QStringLiteral("strings/main/") + table + QStringLiteral(".json")));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        QJsonObject texts = QJsonDocument::fromJson(original.readAll()).object();
        // keys() returns a list of its own, so the object can be changed while looping.
        // "_PreviousPerson_FromFather_Son" gets the text "_PreviousPerson_FromFather_Son(%@)",
        // which for Hans Berg reads "_PreviousPerson_FromFather_Son(Hans Berg)".
        for (const QString& key : texts.keys())
            if (key.startsWith(QLatin1String("_PreviousPerson_"))) texts.insert(key, key + QStringLiteral("(%@)"));
        texts.insert(QStringLiteral("_AgeDisplayString"), QStringLiteral("_Age"));
        QFile copy(resources.filePath(QStringLiteral("strings/main/") + table + QStringLiteral(".json")));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(QJsonDocument(texts).toJson());
        copy.close();
        // Saved before it is overwritten, so that TearDown can put back whatever was set earlier.
        savedResources = Platform::AppPaths::resourcesDirectoryForTesting();
        Platform::AppPaths::setResourcesDirectoryForTesting(resources.path());
    }

    PersonSheetPane pane;
    std::unique_ptr<Platform::Window> window;
    EditSheetView* sheet = nullptr;   // the window's content
    QMap<QString, Platform::Ref<Person>> persons;
    QString savedResources;
};

} // namespace PersonSheetSectionsTestFile

using namespace PersonSheetSectionsTestFile;

// Walks through pairs of persons, showing one and then the other, and checks which table key the
// subtitle was made from. Afterwards it adds an age and checks how the two parts are joined.
TEST_F(PersonSheetSectionsTest, SubtitleNamesHowThePersonIsRelatedToThePersonShownBefore)
{
    useTableThatNamesItsKeys();
    // Hans and Greta with Karl, Lena and Otto; Karl and Maria a couple, and
    // Otto and his sister Lena a couple as well.
    Person* hans = person(QStringLiteral("Hans"), QStringLiteral("Berg"), false);
    Person* greta = person(QStringLiteral("Greta"), QStringLiteral("Berg"), true);
    Person* karl = person(QStringLiteral("Karl"), QStringLiteral("Berg"), false);
    Person* lena = person(QStringLiteral("Lena"), QStringLiteral("Berg"), true);
    Person* otto = person(QStringLiteral("Otto"), QStringLiteral("Berg"), false);
    Person* maria = person(QStringLiteral("Maria"), QStringLiteral("Lund"), true);
    Person* ulla = person(QStringLiteral("Ulla"), QStringLiteral("Sand"), true);
    family(hans, greta, {karl, lena, otto});
    family(karl, maria);
    // Lena and Otto are siblings through the first family and partners through this one, which
    // shows which relation wins. The record also serves as a previous root that is no person.
    Family* siblings = family(otto, lena);

    struct Case {
        const char* what;
        QVariant previous;   // invalid: the person's page is the sheet's first
        Person* shown;
        QString expected;    // key(previous's name), or nothing
    };
    // Builds what the changed table gives for a key, for example "_PreviousPerson_SisterOf(Karl
    // Berg)".
    const auto from = [](const char* key, const Person* previous) {
        return QString::fromLatin1(key) + QLatin1Char('(') + previous->fullName() + QLatin1Char(')');
    };
    // The partner keys go by the gender of the person shown before: coming from Maria gives
    // FemalePartner. The sibling keys go by the person shown now: coming from Lena to Karl gives
    // BrotherOf. For Otto and Lena, siblings and partners at once, the sibling key is expected.
    // The first row has to stay first, since only then has the sheet had no root yet.
    const Case cases[] = {
        {"as the first page", QVariant(), karl, QString()},
        {"from the father to his son", Platform::toVariant(hans), karl, from("_PreviousPerson_FromFather_Son", hans)},
        {"from the father to his daughter", Platform::toVariant(hans), lena, from("_PreviousPerson_FromFather_Daugther", hans)},
        {"from the mother to her son", Platform::toVariant(greta), karl, from("_PreviousPerson_FromMother_Son", greta)},
        {"from the mother to her daughter", Platform::toVariant(greta), lena, from("_PreviousPerson_FromMother_Daugther", greta)},
        {"from a son to his father", Platform::toVariant(karl), hans, from("_PreviousPerson_FromSon_Father", karl)},
        {"from a daughter to her father", Platform::toVariant(lena), hans, from("_PreviousPerson_FromDaughter_Father", lena)},
        {"from a son to his mother", Platform::toVariant(karl), greta, from("_PreviousPerson_FromSon_Mother", karl)},
        {"from a daughter to her mother", Platform::toVariant(lena), greta, from("_PreviousPerson_FromDaughter_Mother", lena)},
        {"from a wife to her husband", Platform::toVariant(maria), karl, from("_PreviousPerson_FemalePartner", maria)},
        {"from a husband to his wife", Platform::toVariant(karl), maria, from("_PreviousPerson_MalePartner", karl)},
        {"from a sister to her brother", Platform::toVariant(lena), karl, from("_PreviousPerson_BrotherOf", lena)},
        {"from a brother to his sister", Platform::toVariant(karl), lena, from("_PreviousPerson_SisterOf", karl)},
        {"from a partner who is also a brother", Platform::toVariant(otto), lena, from("_PreviousPerson_SisterOf", otto)},
        {"from a person of no relation", Platform::toVariant(ulla), karl, QString()},
        {"from a record that is no person", Platform::toVariant(siblings), lena, QString()},
        {"from the same person", Platform::toVariant(karl), karl, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The family's page has no sections: they are made for persons.
        pane.classNames = Platform::objectFromVariant<Person>(c.previous) || !c.previous.isValid()
                              ? QStringList{titleClass, nameClass}
                              : QStringList();
        // Makes the previous person a page of its own, which the next show() then pushes into the
        // place of the previous root.
        if (c.previous.isValid()) show(c.previous);
        ASSERT_TRUE(c.previous.isValid() ? Platform::isSameObject(sheet->currentRootObject(), c.previous)
                                         : !Platform::objectFromVariant(sheet->currentRootObject()))
            << "the first case comes first";
        // Put back before the person is shown, because a family as the previous root has just
        // emptied the list.
        pane.classNames = QStringList{titleClass, nameClass};
        show(c.shown);
        // Checks the history itself, so that an empty subtitle means "no relation" and not that
        // the previous root was lost.
        ASSERT_TRUE(c.previous.isValid() ? Platform::isSameObject(sheet->previousRootObject(), c.previous)
                                         : !Platform::objectFromVariant(sheet->previousRootObject()));
        ASSERT_NE(titleSection(), nullptr);
        EXPECT_EQ(titleSection()->subTitle(), c.expected);
    }

    // With an age the subtitle goes on with it, after a dash when there is a
    // relation.
    PersonDates::setBirthDate(karl, QStringLiteral("3 Mar 1901"));
    // The last case showed Karl after Karl, so his page is still open without a relation, and the
    // subtitle can be checked with the age alone.
    PersonDates::setDeathDate(karl, QStringLiteral("9 Sep 1950"));
    // Taken from the model instead of being written out, so the test checks how the subtitle is
    // put together and not how an age is worded.
    const QString age = PersonDates::displayPersonAge(karl);
    ASSERT_FALSE(age.isEmpty());
    EXPECT_EQ(titleSection()->subTitle(), QStringLiteral("_Age ") + age) << "no relation: the age alone";
    // Showing Hans first makes him the previous root, so Karl's subtitle now has a relation as
    // well as an age.
    show(hans);
    show(karl);
    EXPECT_EQ(titleSection()->subTitle(), from("_PreviousPerson_FromFather_Son", hans) + QStringLiteral(" - _Age ") + age);
}

// The same subtitle with the application's own texts, which the test above replaces. Greta is a
// lone parent here, so the relation has to be found in a family without a man.
TEST_F(PersonSheetSectionsTest, SubtitleReadsAsTheTableSaysWithTheAge)
{
    Person* greta = person(QStringLiteral("Greta"), QStringLiteral("Berg"), true);
    Person* karl = person(QStringLiteral("Karl"), QStringLiteral("Berg"), false);
    family(nullptr, greta, {karl});
    PersonDates::setBirthDate(karl, QStringLiteral("1901"));
    PersonDates::setDeathDate(karl, QStringLiteral("1950"));
    show(greta);
    show(karl);
    const QString relation = Platform::format(
        Platform::localizedString(QStringLiteral("_PreviousPerson_FromMother_Son"), table), greta->fullName());
    // Makes sure that the name really was put into the text; otherwise both sides could agree on
    // an unfilled pattern.
    ASSERT_TRUE(relation.contains(QStringLiteral("Greta Berg")));
    EXPECT_EQ(titleSection()->subTitle(), relation + QStringLiteral(" - ") +
                                              Platform::localizedString(QStringLiteral("_AgeDisplayString"), table) +
                                              QLatin1Char(' ') + PersonDates::displayPersonAge(karl));
}

// Checks that the title section watches the person: every change has to mark it for redrawing and
// give the right title, until the section leaves its page.
TEST_F(PersonSheetSectionsTest, TitleFollowsThePersonsNameAndKekuleNumber)
{
    Person* anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), true);
    show(anna);
    EditPersonSheetPane_TitleContentView* title = titleSection();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->person(), anna);
    EXPECT_EQ(title->title(), QStringLiteral("Anna Berg"));
    // The note and the picture belong to the person.
    EXPECT_EQ(title->objectToBookmark().get(), anna);
    EXPECT_EQ(title->objectForMedia().get(), anna);
    ASSERT_EQ(title->rightSideHeaderViews().size(), 1);
    EXPECT_EQ(title->leftSideHeaderViews().size(), 1);

    struct Change {
        const char* what;
        std::function<void()> apply;
        QString title;
    };
    // The changes add up, so their order matters: the name becomes "Annika Berg", then "Annika
    // Berg (Lund)", then "Annika Berg (Lund) [6]". Gender and birth date leave the title as it is
    // but still have to cause a redraw.
    const Change changes[] = {
        {"a new first name", [&] { anna->setFirstName(QStringLiteral("Annika")); }, QStringLiteral("Annika Berg")},
        {"a married name", [&] { anna->setMarriedName(QStringLiteral("Lund")); }, QStringLiteral("Annika Berg (Lund)")},
        {"a Kekule number", [&] { anna->setValueForKey(qint64(6), QStringLiteral("kekule")); },
         QStringLiteral("Annika Berg (Lund) [6]")},
        {"a new gender", [&] { anna->setIsFemale(false); }, QStringLiteral("Annika Berg (Lund) [6]")},
        {"an age", [&] { PersonDates::setBirthDate(anna, QStringLiteral("1901")); }, QStringLiteral("Annika Berg (Lund) [6]")},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Drawing clears the mark left by the previous change, so the mark checked below can only
        // come from this one.
        title->display();
        ASSERT_FALSE(title->needsDisplay());
        change.apply();
        EXPECT_TRUE(title->needsDisplay()) << "the section redraws";
        EXPECT_EQ(title->title(), change.title);
    }

    // A section that has left its page draws for nobody: no more redraws.
    Person* bert = person(QStringLiteral("Bert"), QStringLiteral("Berg"), false);
    // A QPointer turns null when its object is deleted, which shows that the old section is really
    // gone. The plain title pointer must not be used after the next show().
    QPointer<EditPersonSheetPane_TitleContentView> old = title;
    show(bert);
    EXPECT_TRUE(old.isNull());
    // Changes a person whose section no longer exists; a section that was still registered as an
    // observer would be called here after its deletion.
    anna->setFirstName(QStringLiteral("Anna"));
    EXPECT_EQ(titleSection()->title(), QStringLiteral("Bert Berg"));
}

// Types into every name box, then chooses a gender from the menu, and reads the results back from
// the person and from the title.
TEST_F(PersonSheetSectionsTest, NameFormWritesEachNameAndTheGenderIntoThePerson)
{
    Person* anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), true);
    show(anna);
    EditPersonSheetPane_NameContentView* form = nameSection();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->title(), Platform::localizedString(QStringLiteral("_NameContentView_Title"), table));

    struct Row {
        qint64 row;
        const char* key;
        const char* typed;
    };
    // Ties each row to the person's key it edits. The rows follow the form, not the full name,
    // where the prefix comes first and the middle name stands before the last name.
    const Row rows[] = {
        {0, "firstName", "Johanna"}, {1, "lastName", "Westerberg"}, {2, "nameMiddle", "Maria"},
        {3, "namePrefix", "Dr."},    {4, "nameSuffix", "Jr."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        LightBorderedAutoCompletitionComboBox* box = form->comboBoxAtRow(row.row);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->key(), QLatin1String(row.key));
        EXPECT_EQ(box->name(), QStringLiteral("Person"));
        EXPECT_EQ(box->context(), context.get());
        // Emptied first, so that the typed text is the whole value, then finished with Return as a
        // person would do.
        box->lineEdit()->clear();
        Testing::typeText(box->lineEdit(), QString::fromLatin1(row.typed));
        Testing::pressKey(box->lineEdit(), Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(anna->valueForKey(QLatin1String(row.key)).toString(), QLatin1String(row.typed));
    }
    EXPECT_EQ(anna->fullName(), QStringLiteral("Dr. Johanna Maria Westerberg Jr."));
    EXPECT_EQ(titleSection()->title(), anna->fullName()) << "the title hears the form's edits";

    // The gender: male is tag 0, female tag 1, the stored boolean.
    LightBorderedPopUpButton* gender = form->genderPopUpButton();
    ASSERT_NE(gender, nullptr);
    ASSERT_EQ(gender->numberOfItems(), 2);
    EXPECT_EQ(gender->itemAtIndex(0)->tag(), 0);
    EXPECT_EQ(gender->itemAtIndex(0)->title(), Platform::localizedString(QStringLiteral("_GenderPopupButtonMale"), table));
    EXPECT_EQ(gender->itemAtIndex(1)->tag(), 1);
    EXPECT_EQ(gender->itemAtIndex(1)->title(), Platform::localizedString(QStringLiteral("_GenderPopupButtonFemale"), table));
    for (qint64 i = 0; i < 2; ++i) EXPECT_EQ(gender->itemAtIndex(i)->image().size(), QSize(16, 16));
    EXPECT_EQ(gender->selectedTag(), 1);
    // The item is found by its title, taken from the menu itself, so the choice works whatever
    // language the table is in.
    const QString male = gender->itemAtIndex(0)->title();
    Platform::Menu::setChooserForTesting([male](Platform::Menu* menu) { return menu->itemWithTitle(male); });
    gender->performClick();
    Platform::Menu::setChooserForTesting({});
    EXPECT_FALSE(anna->isFemale());
    EXPECT_EQ(gender->selectedTag(), 0);
}

// The opposite direction: the person is changed directly and the controls have to follow without a
// new page.
TEST_F(PersonSheetSectionsTest, NameFormShowsChangesMadeElsewhere)
{
    Person* anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), true);
    show(anna);
    EditPersonSheetPane_NameContentView* form = nameSection();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->comboBoxAtRow(0)->currentText(), QStringLiteral("Anna"));
    EXPECT_EQ(form->comboBoxAtRow(1)->currentText(), QStringLiteral("Berg"));
    EXPECT_TRUE(form->comboBoxAtRow(2)->currentText().isEmpty());

    // Rows before genderRow are name boxes and the gender has a pop-up instead, so it is checked
    // apart. Each value contains its own key, "Set firstName" for instance, so a box that listens
    // to the wrong key shows up.
    for (qint64 row = 0; row < EditPersonSheetPane_NameContentView::genderRow; ++row) {
        const QString key = EditPersonSheetPane_NameContentView::keyOfRow(row);
        SCOPED_TRACE(key.toStdString());
        anna->setValueForKey(QStringLiteral("Set ") + key, key);
        EXPECT_EQ(form->comboBoxAtRow(row)->currentText(), QStringLiteral("Set ") + key);
    }
    // Anna starts as female, so both directions are tried; setting female alone would pass with a
    // pop-up that never moved.
    anna->setIsFemale(false);
    EXPECT_EQ(form->genderPopUpButton()->selectedTag(), 0);
    anna->setIsFemale(true);
    EXPECT_EQ(form->genderPopUpButton()->selectedTag(), 1);
}

// Checks the list of completions, the text offered in the box while typing and what is stored
// after Return.
TEST_F(PersonSheetSectionsTest, NameBoxesCompleteFromOtherPersonsValuesOfTheirKey)
{
    Person* anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), true);
    person(QStringLiteral("Bernhard"), QStringLiteral("Bergström"), false);
    person(QStringLiteral("Berit"), QStringLiteral("Bengtsson"), true);
    show(anna);
    EditPersonSheetPane_NameContentView* form = nameSection();
    ASSERT_NE(form, nullptr);

    // First names complete from first names only, last names from last names.
    LightBorderedAutoCompletitionComboBox* first = form->comboBoxAtRow(0);
    first->lineEdit()->clear();
    Testing::typeText(first->lineEdit(), QStringLiteral("Be"));
    // "Be" also begins the last names Berg, Bergström and Bengtsson; their absence shows that the
    // box looks only at values of its own key.
    EXPECT_EQ(first->currentAutoCompletitions(), (QStringList{QStringLiteral("Berit"), QStringLiteral("Bernhard")}));
    LightBorderedAutoCompletitionComboBox* last = form->comboBoxAtRow(1);
    last->lineEdit()->clear();
    Testing::typeText(last->lineEdit(), QStringLiteral("Ber"));
    // "Ber" leaves out Bengtsson. "Berg" can only come from Anna's own record, so the shown
    // person's stored value counts as well.
    EXPECT_EQ(last->currentAutoCompletitions(), (QStringList{QStringLiteral("Berg"), QStringLiteral("Bergström")}));
    // Inline, the shortest completion is offered after what was typed.
    EXPECT_EQ(last->lineEdit()->text(), QStringLiteral("Berg"));
    // The box reads "Berg" after typing "Ber", with the "g" only offered. Typing "gs" replaces
    // that offer, making "Bergs", which completes to "Bergström"; had the offer been kept, the
    // text would have gone on from "Berg" to "Berggs".
    Testing::typeText(last->lineEdit(), QStringLiteral("gs"));
    EXPECT_EQ(last->lineEdit()->text(), QStringLiteral("Bergström"));
    // Return accepts the offered rest too, so the whole name is stored and not just the letters
    // typed.
    Testing::pressKey(last->lineEdit(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(anna->lastName(), QStringLiteral("Bergström"));
}

// Checks the layout in the 900 point wide window, then which box takes the focus on a new page.
TEST_F(PersonSheetSectionsTest, SectionsShareTheirRowAndTheFormLinesUpItsLabels)
{
    Person* anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), true);
    show(anna);
    EditPersonSheetPane_NameContentView* form = nameSection();
    ASSERT_NE(form, nullptr);
    // The share is the same for a narrow and a wide page, so the form does not switch to the full
    // width when space is short.
    EXPECT_EQ(form->percentageOfContentViewWidth(300), 0.5f);
    EXPECT_EQ(form->percentageOfContentViewWidth(1400), 0.5f);
    // The title takes a row of its own; the form half of the next.
    EXPECT_EQ(titleSection()->frame().width(), 900 - 4 * 14);
    // 900 - 56 leaves 844, so half is 422. The form has to stay below that, not reach it.
    EXPECT_LT(form->frame().width(), (900 - 4 * 14) / 2);

    // Collected over all six rows, the five names and the gender, before the column's width is
    // checked after the loop.
    qint64 widestLabel = 0;
    for (qint64 row = 0; row < 6; ++row) {
        QWidget* label = form->getControlAtRow(row, 0);
        ASSERT_NE(label, nullptr);
        widestLabel = std::max<qint64>(widestLabel, label->width());
        QWidget* editor = form->getControlAtRow(row, 1);
        ASSERT_NE(editor, nullptr);
        // Labels at the left edge, centred on their row; editors fill the rest.
        EXPECT_EQ(label->x(), form->getControlAtRow(0, 0)->x());
        // Integer centres of controls with different heights can differ by one, hence the
        // tolerance.
        EXPECT_NEAR(label->geometry().center().y(), editor->geometry().center().y(), 1);
        EXPECT_EQ(editor->x() + editor->width(), form->getControlAtRow(0, 1)->x() + form->getControlAtRow(0, 1)->width());
    }
    // With a widest label of 80, the editors would have to start 92 to the right of the labels.
    EXPECT_EQ(form->getControlAtRow(0, 1)->x() - form->getControlAtRow(0, 0)->x(), widestLabel + 12)
        << "the label column is as wide as its widest label";
    // The first name takes the focus when a page is shown; the suffix is the last name box.
    EXPECT_EQ(form->firstRespondsView(), form->comboBoxAtRow(0));
    EXPECT_EQ(form->lastResponderView(), form->comboBoxAtRow(4));
    // Set before Bert's page is shown, because the focus is given when a page appears.
    Platform::UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("EditSheetViewAutomaticallySetFirstResponder"));
    Person* bert = person(QStringLiteral("Bert"), QStringLiteral("Berg"), false);
    // Anna, still on the sheet, becomes Bert's mother, and with his dates the picture saved below
    // has a subtitle with both a relation and an age.
    family(nullptr, anna, {bert});
    PersonDates::setBirthDate(bert, QStringLiteral("1901"));
    PersonDates::setDeathDate(bert, QStringLiteral("1950"));
    show(bert);
    Testing::advance(0.1);
    // Anna's form went with her page, so the pointer has to be fetched again before it is used.
    form = nameSection();
    EXPECT_EQ(window->firstResponder(), form->comboBoxAtRow(0));

    // To look at: the title and the form as drawn.
    const QString out = qEnvironmentVariable("ORVANTA_RENDER_DIR");
    // A picture is written only when the variable names a directory, and nothing is checked
    // against it.
    if (!out.isEmpty()) rendered(sheet).save(QDir(out).filePath(QStringLiteral("person-sheet-sections.png")));
}

// Shows the sheet without a root object and follows the placeholder from its text to the click
// that asks for the first person.
TEST_F(PersonSheetSectionsTest, PlaceholderSaysTheTreeHasNoPersonsAndOffersTheFirst)
{
    show(nullptr);
    // The placeholder comes only after a check of its own, later than the rebuild that show()
    // waits for.
    Testing::advance(EditSheetView::placeholderCheckDelay);
    auto* placeholder = qobject_cast<EditPersonSheetPaneNoPersonsPlaceholderView*>(sheet->currentPlaceholderView());
    ASSERT_NE(placeholder, nullptr);
    const QString text = Platform::localizedString(QStringLiteral("_EditPersonSheet_NoPersonsPresentMessage"), table);
    EXPECT_FALSE(text.startsWith(QLatin1Char('_'))) << "the table has the text";
    EXPECT_EQ(placeholder->placeholderText(), text);
    // The text is drawn in the top 80 points, where the base draws none.
    const QRect textBand(0, 0, placeholder->width(), 80);
    EXPECT_GT(inkPixels(rendered(placeholder), textBand), 50);
    // The control: a base placeholder of the same size has no ink in this band, so the ink counted
    // above must be the text of the derived view.
    BaseEditSheetViewPlaceholderView plain(nullptr, QString(), QString());
    plain.setFrame(placeholder->frame());
    EXPECT_EQ(inkPixels(rendered(&plain), textBand), 0);

    ASSERT_NE(placeholder->button(), nullptr);
    // Runs the whole way from the button through the method name to the delegate, where one click
    // has to count once.
    placeholder->button()->performClick();
    EXPECT_EQ(pane.createRequests, 1);
}

#include "PersonSheetSectionsTest.moc"
