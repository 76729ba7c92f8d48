/*
 * Checks the section of a medium's edit sheet that lists the records showing that medium. Tests
 * create a medium linked to some records with medium(), open it with show(), and then act through
 * the section's methods, a row's pop-up menu, an alert or the record picker. The outcome is read
 * from the model, from the section's rows and count, and from the pane, which collects edit
 * requests and deletions. A removal that leaves the medium alive is followed by settle(), because
 * the section reloads shortly after the change.
 */
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/SharedSections/ClassesEditSheetSectionsRegistration.h"
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_MediaRelations.h"
#include "Classes/Foundation/AlertBoxWidget.h"
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/SharedSubViews/ObjectSelectionWidget.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Menu.h"

#include <gtest/gtest.h>

#include "OrvantaCore/TreeFixture.h"
#include "SectionTestSupport.h"

namespace MediaRelationsSectionTestFile {

using Section = SharedEditSheetContentSubView_MediaRelations;
const QString sectionClass = QStringLiteral("SharedEditSheetContentSubView_MediaRelations");

using SectionTestSupport::commonText;
using SectionTestSupport::sectionText;
using SectionTestSupport::SheetInWindow;

// A medium's pane: it records edit requests and the deletion of its medium.
class MediaPane : public SectionTestSupport::SectionPane {
    Q_OBJECT
public:
    MediaPane() : SectionPane({sectionClass}) {}
    // Q_INVOKABLE makes the method callable by name through Qt's meta-object system, which is also
    // why the class needs Q_OBJECT and the moc file included at the end. The objects are kept in a
    // list so that a test can check both how often the pane was told and about what.
    Q_INVOKABLE void editSheetViewDidDeleteCurrentRootObject(QObject*, QVariant object) { deleted.append(object); }
    QVariantList deleted;
};

class MediaRelationsSectionTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        registerClassesEditSheetSectionsClasses();
        // Set before the sheet is built, so that it is already in force when the first page is
        // shown.
        Platform::UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));
        home = std::make_unique<SheetInWindow>(&pane, QSizeF(700, 500));
        person = record("Person");
        family = record("Family");
    }

    void TearDown() override
    {
        // A test that stops at a failed assertion can leave an alert or the picker open; it is
        // closed while the section and window it belongs to still exist.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        home.reset();
        person = family = nullptr;
        context.reset();
    }

    BaseObjectRef record(const char* entity)
    {
        // Gives null if the entity is not a BaseObject. The insertion stays pending until medium()
        // or a test processes the changes.
        return BaseObjectRef(dynamic_cast<BaseObject*>(context->insertNewObject(QString::fromLatin1(entity)).get()));
    }

    // A medium of the kind shown by the records.
    BaseMediaRef medium(const char* entity, const QList<BaseObject*>& records)
    {
        BaseMediaRef made(dynamic_cast<BaseMedia*>(context->insertNewObject(QString::fromLatin1(entity)).get()));
        // Linking goes through the record, which gains a relation to the medium;
        // relationForMedia() finds that relation later. An empty list is allowed and gives a
        // medium that no record shows.
        for (BaseObject* shown : records) MediaContainer::addMedia(shown, made.get());
        // Processed once after the last link, so that the section opens on a settled tree and does
        // not receive these insertions as later changes.
        context->processPendingChanges();
        return made;
    }

    Section* show(const BaseMediaRef& media) { return home->show<Section>(media.get(), sectionClass); }

    // The change observer's reload, 0.01 s after a change.
    static void settle() { Testing::advance(0.05); }

    static Platform::MenuItem* rowMenuItem(Section* section, const MediaRelationRef& relation, const char* key)
    {
        BaseEditSheetListContentSubViewRowView* row = section->findRowForRepresentedObject(Platform::toVariant(relation));
        // Gives null for a missing row, for any number of buttons other than one, and below for a
        // button without a menu or a menu without the title. The item is found by its localized
        // title, so the key must be the one the section uses.
        if (!row || row->buttons().size() != 1) return nullptr;
        auto* button = qobject_cast<ImagePopUpButton*>(row->buttons().first());
        return button && button->menu() ? button->menu()->itemWithTitle(sectionText(key)) : nullptr;
    }

    // Clicks the button of the open alert with the tag.
    static void answerAlert(int tag)
    {
        auto* alert = qobject_cast<AlertBoxWidget*>(BaseFloatingWidget::currentTopmostWidget());
        // A fatal assertion leaves only this helper, not the test that called it, so the checks
        // after the call still run and may fail as well.
        ASSERT_NE(alert, nullptr);
        // Returns right after the click, so the loop does not touch the remaining buttons once the
        // alert has reacted and may be closing.
        for (BezelButton* button : alert->contentView()->findChildren<BezelButton*>())
            if (button->tag() == tag) return alert->buttonClicked(button);
        FAIL() << "no button with tag " << tag;
    }

    // Declared before home, so that it is destroyed after the window and sheet that refer to it.
    MediaPane pane;
    std::unique_ptr<SheetInWindow> home;
    BaseObjectRef person, family;
};

// A picture's records show with a region check box; other kinds have two columns.
TEST_F(MediaRelationsSectionTest, ColumnsFollowTheKindAndRowsTheRecords)
{
    struct Case {
        const char* entity;
        qint64 columns;
    };
    // Each pass links a new medium to the same two records. These collect four media in the end,
    // but the section counts the relations of the shown medium, so two rows are right every time.
    for (const Case& c : {Case{"MediaPicture", 3}, Case{"MediaPDF", 2}, Case{"MediaAudio", 2}, Case{"MediaURL", 2}}) {
        SCOPED_TRACE(c.entity);
        BaseMediaRef media = medium(c.entity, {person.get(), family.get()});
        Section* section = show(media);
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->numberOfColumns(), c.columns);
        EXPECT_EQ(section->canAssignRegions(), c.columns == 3);
        EXPECT_EQ(section->numberOfRows(), 2);
        EXPECT_EQ(section->countDisplayString(), QStringLiteral("2"));
        EXPECT_EQ(section->headerTitleForColumn(1), commonText("_Common_Description"));
        // Columns count from 0, so column 2 is the third one, which only a picture has. It is
        // asked for with the other kinds too and must then give a null image.
        EXPECT_EQ(!section->headerImageForColumn(2).isNull(), c.columns == 3);
        const QVariant first = section->representedObjectForRow(0);
        // A row stands for the relation, not for the record, so the expected description is
        // reached through the relation's media container.
        EXPECT_EQ(section->valueForRowWithRepresentedObject(first, 1),
                  Platform::objectFromVariant<MediaRelation>(first)->mediaContainer()->objectDescription());
        // The three shares must fill the width for each kind. With two columns, column 2 is still
        // added, so it may not claim a share on top of a full width.
        const float width = section->columnWidthPercentageOfColumn(0, 400) + section->columnWidthPercentageOfColumn(1, 400)
            + section->columnWidthPercentageOfColumn(2, 400);
        EXPECT_FLOAT_EQ(width, 1.0f);
    }
}

// The check box assigns a region of the picture to the record and takes it away.
TEST_F(MediaRelationsSectionTest, RegionCheckBoxOfAPicture)
{
    BaseMediaRef picture = medium("MediaPicture", {person.get()});
    Section* section = show(picture);
    ASSERT_NE(section, nullptr);
    const QVariant row = section->representedObjectForRow(0);
    auto* relation = Platform::objectFromVariant<MediaRelation>(row);
    // No region has been assigned yet, so the box starts unticked; column 2 holds the region check
    // box.
    EXPECT_EQ(section->valueForRowWithRepresentedObject(row, 2), QVariant(false));
    // The value goes in the way a click on the box would deliver it, and the relation must have
    // its assignment at once, without a reload in between.
    section->setValueOfRowWithRepresentedObject(true, row, 2);
    EXPECT_TRUE(relation->hasMediaRelationAssignment());
    section->setValueOfRowWithRepresentedObject(false, row, 2);
    EXPECT_FALSE(relation->hasMediaRelationAssignment());
}

// Removed from one of two records, the medium stays with the other.
TEST_F(MediaRelationsSectionTest, RemovingFromOneOfTwoRecordsKeepsTheMedium)
{
    BaseMediaRef media = medium("MediaPDF", {person.get(), family.get()});
    Section* section = show(media);
    ASSERT_NE(section, nullptr);
    // The Ref keeps hold of the relation while the menu action removes it from the person.
    const MediaRelationRef here = MediaContainer::relationForMedia(person.get(), media.get());
    ASSERT_TRUE(Platform::Menu::performActionForItem(rowMenuItem(section, here, "_RemoveMediaRelationButton")));
    EXPECT_EQ(BaseFloatingWidget::currentTopmostWidget(), nullptr) << "no question for one of several";
    settle();
    EXPECT_FALSE(media->isDeleted());
    // The link is gone from the person's side only; the family keeps its own relation, which is
    // the one row left in the section.
    EXPECT_TRUE(MediaContainer::allMedia(person.get()).isEmpty());
    EXPECT_EQ(MediaContainer::allMedia(family.get()).size(), 1);
    EXPECT_EQ(section->numberOfRows(), 1);
    EXPECT_EQ(section->countDisplayString(), QStringLiteral("1"));
    EXPECT_TRUE(pane.deleted.isEmpty());
}

// Removed from its only record, the medium goes after a question; the pane
// learns that its record is gone. Cancel keeps everything.
TEST_F(MediaRelationsSectionTest, RemovingFromTheLastRecordAsksAndDeletesTheMedium)
{
    BaseMediaRef media = medium("MediaURL", {person.get()});
    Section* section = show(media);
    ASSERT_NE(section, nullptr);
    // The same relation serves for both attempts below, which works because cancelling leaves it
    // in place.
    const MediaRelationRef only = MediaContainer::relationForMedia(person.get(), media.get());

    ASSERT_TRUE(Platform::Menu::performActionForItem(rowMenuItem(section, only, "_RemoveMediaRelationButton")));
    // The alert's buttons are told apart by tag, 1 for cancelling and 0 for confirming, so the
    // test does not depend on their titles.
    answerAlert(1);   // Cancel
    settle();
    EXPECT_FALSE(media->isDeleted());
    EXPECT_EQ(MediaContainer::allMedia(person.get()).size(), 1);
    EXPECT_TRUE(pane.deleted.isEmpty());

    ASSERT_TRUE(Platform::Menu::performActionForItem(rowMenuItem(section, only, "_RemoveMediaRelationButton")));
    auto* alert = qobject_cast<AlertBoxWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(alert, nullptr);
    // The question must hang on the section whose row was used, not on some other view.
    EXPECT_EQ(alert->attachedToView(), section);
    answerAlert(0);   // OK
    // Checked without settle(): the medium has to be deleted and the pane told by the time the
    // button's action returns.
    EXPECT_TRUE(media->isDeleted());
    EXPECT_TRUE(MediaContainer::allMedia(person.get()).isEmpty());
    ASSERT_EQ(pane.deleted.size(), 1);
    EXPECT_TRUE(Platform::isSameObject(pane.deleted.first(), Platform::toVariant(media)));
}

// The picker offers records, never media; each chosen record that can hold
// media gets the medium, and the list shows it at once.
TEST_F(MediaRelationsSectionTest, AddingTheMediumToChosenRecords)
{
    BaseMediaRef media = medium("MediaPicture", {person.get()});
    // This medium is linked to no record and serves further down as a choice that the commit has
    // to skip.
    BaseMediaRef other = medium("MediaPDF", {});
    BaseObjectRef source = record("Source");
    Section* section = show(media);
    ASSERT_NE(section, nullptr);
    section->addObjectToMedia(nullptr);
    auto* picker = qobject_cast<ObjectSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->entityName(), QStringLiteral("MediaContainer"));
    // The list names the five media kinds one by one, so a further kind of medium would have to be
    // added both to the section and here.
    EXPECT_EQ(picker->entityNamesToExclude(),
              (QStringList{QStringLiteral("MediaPicture"), QStringLiteral("MediaPDF"), QStringLiteral("MediaAudio"),
                           QStringLiteral("MediaVideo"), QStringLiteral("MediaURL")}));
    // The picker stores its action as a name ending in a colon. The test checks that name and then
    // calls the method itself, so the two must agree for a real commit to arrive.
    EXPECT_EQ(picker->commitAction(), QStringLiteral("addObjectToMediaWidgetDidCommit:"));
    ASSERT_NE(picker->arrayController(), nullptr);
    // The picker offers no media; a medium chosen all the same is passed over.
    picker->arrayController()->setSelectedObjects(
        {Platform::toVariant(family), Platform::toVariant(source), Platform::toVariant(other)});
    section->addObjectToMediaWidgetDidCommit(picker);
    EXPECT_EQ(MediaContainer::allMedia(family.get()).size(), 1);
    EXPECT_EQ(MediaContainer::allMedia(source.get()).size(), 1);
    EXPECT_TRUE(MediaContainer::allMedia(other.get()).isEmpty());
    // The person from the start plus the family and the source make three; the PDF adds no row. No
    // time is advanced first, so the list must be up to date when the commit returns.
    EXPECT_EQ(section->numberOfRows(), 3);
    EXPECT_EQ(section->countDisplayString(), QStringLiteral("3"));
}

// A row's edit item asks the pane to open the record.
TEST_F(MediaRelationsSectionTest, EditOpensTheRecord)
{
    BaseMediaRef media = medium("MediaVideo", {family.get()});
    Section* section = show(media);
    ASSERT_NE(section, nullptr);
    const MediaRelationRef relation = MediaContainer::relationForMedia(family.get(), media.get());
    // Unlike removal, this needs no alert and no waiting: the request must have reached the pane
    // when the menu action returns.
    ASSERT_TRUE(Platform::Menu::performActionForItem(rowMenuItem(section, relation, "_EditMediaRelationButton")));
    ASSERT_EQ(pane.editRequests.size(), 1);
    // The request has to carry the record behind the row, neither the relation that the row
    // represents nor the medium being shown.
    EXPECT_TRUE(Platform::isSameObject(pane.editRequests.first(), Platform::toVariant(family)));
}

} // namespace MediaRelationsSectionTestFile

#include "MediaRelationsSectionTest.moc"
