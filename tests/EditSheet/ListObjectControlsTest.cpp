/*
 * Tests the read-only person and family cells of an edit sheet list: the label and icon they show,
 * where their parts sit, and what their arrow button does. A static model holds the cell values
 * and the list subclass reads them, so a test writes the model first and then shows the sheet or
 * reloads the list. Records are inserted into a managed object context on a store file that the
 * fixture opens for each test. Clicks are sent as Qt mouse events, while the pointer position and
 * the passing of time are simulated. The last two tests build cells without a row view to check
 * them outside a list.
 */
#include "EditSheetFixture.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetListObjectControls.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

#include <cmath>
#include <functional>

namespace ListObjectControlsTestFile {

using EditSheetFixtureDetail::newRootObject;
using EditSheetFixtureDetail::SheetFixture;

// The model behind the test list: one row per key, a person in column 0 and
// a family in column 1, and every edit the list was handed.
struct ObjectCellsModel {
    QStringList rows;
    QHash<QString, QVariantList> values;
    // Values in the order they arrive, without row or column; the tests only need to know that
    // nothing came in.
    QVariantList edits;
};

// The sheet creates the list from its registered class name, so a test cannot hand data to the
// instance. Both sides reach the same cells through this static, which outlives a single test and
// is therefore reset in SetUp and TearDown.
ObjectCellsModel& objectCellsModel()
{
    static ObjectCellsModel cells;
    return cells;
}

// The represented object of a row is its key string, not a record. Values are looked up by that
// key on each read, so a test can swap the records of row "a" and reload while the row keeps its
// identity.
class ObjectCellsList : public BaseEditSheetListContentSubView {
    Q_OBJECT
public:
    QString title() const override { return QStringLiteral("Associates"); }
    qint64 numberOfRows() const override { return objectCellsModel().rows.size(); }
    qint64 numberOfColumns() const override { return 2; }
    bool shouldShowHeaders() const override { return false; }
    QVariant representedObjectForRow(qint64 row) const override { return objectCellsModel().rows.value(row); }
    QString controlClassForRowWithRepresentedObject(const QVariant&, qint64 column) const override
    {
        return column == 0 ? QStringLiteral("EditSheetListPersonControl") : QStringLiteral("EditSheetListFamilyControl");
    }
    // Two columns at one half each share the full row width.
    float columnWidthPercentageOfColumn(qint64, qint64) const override { return 0.5f; }
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override
    {
        // An unknown key gives an empty list and a column past its end gives an invalid variant,
        // so a row without values reads as a row without records.
        return objectCellsModel().values.value(object.toString()).value(column);
    }
    void setValueOfRowWithRepresentedObject(const QVariant& value, const QVariant&, qint64) override
    {
        objectCellsModel().edits.append(value);
    }
    void bindContentViews() override { reloadData(); }
};

class ListObjectControlsTest : public SheetFixture {
protected:
    // The model classes are registered before the context is created, and the section class before
    // a test names it in showList().
    void SetUp() override
    {
        SheetFixture::SetUp();
        registerModelClasses();
        objectCellsModel() = ObjectCellsModel();
        EditSheetFixtureDetail::registerSection<ObjectCellsList>(QStringLiteral("ObjectCellsList"),
                                                                 QStringLiteral("BaseEditSheetListContentSubView"));
        context = std::make_unique<Platform::ManagedObjectContext>(orvantaModel());
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with a store
        // that did not open.
        ASSERT_TRUE(context->openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("tree.sqlite")),
                                       Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
    }

    // The simulated pointer is cleared first so that it cannot carry over into the next test. The
    // model's variants, which refer to records, are dropped before the context those records were
    // inserted into.
    void TearDown() override
    {
        Platform::View::setCursorPositionForTesting(std::nullopt);
        SheetFixture::TearDown();
        objectCellsModel() = ObjectCellsModel();
        context.reset();
    }

    // Inserts a person into the context. An empty birth string leaves the date unset; otherwise
    // the text itself is stored under "birthDate", as in "12 May 1905".
    Platform::Ref<Person> person(const QString& first, const QString& last, bool female = false,
                                 const QString& birth = QString())
    {
        Platform::Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        p->setFirstName(first);
        p->setLastName(last);
        p->setIsFemale(female);
        if (!birth.isEmpty()) p->setValueForKey(birth, QStringLiteral("birthDate"));
        return p;
    }

    // Either partner may be null and is then left unset, which gives the one-partner families of
    // the tests.
    FamilyRef family(Person* man, Person* woman)
    {
        FamilyRef f(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
        if (man) f->setMan(man);
        if (woman) f->setWoman(woman);
        return f;
    }

    // Gives record a picture medium of the given size in one colour.
    void addPicture(BaseObject* record, QSize size, QColor colour)
    {
        const QString dir = QDir(Testing::testRoot()).filePath(QStringLiteral("in"));
        QDir().mkpath(dir);
        // The same file name is used on each call, so a second call in one test overwrites the
        // source file of the first.
        const QString path = QDir(dir).filePath(QStringLiteral("picture.png"));
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        // PNG is lossless, so the fill colour survives saving. A failed assertion leaves only this
        // helper, and the calling test goes on.
        ASSERT_TRUE(image.save(path, "PNG"));
        ASSERT_TRUE(MediaContainer::createNewMediaWithPath(record, path));
    }

    // Fill the model before calling this, because the list loads its rows while the sheet is being
    // shown. The result is null if the page has no section or one of another class, so callers
    // assert on it first.
    ObjectCellsList* showList()
    {
        delegate->classNames = {QStringLiteral("ObjectCellsList")};
        show(newRootObject());
        QApplication::setActiveWindow(window.get());
        return dynamic_cast<ObjectCellsList*>(page()->contentSubViews().value(0));
    }

    // Finds the row by its key and then the control by column. The result is null when the row is
    // missing, the column is out of range or the control is not a T.
    template <class T>
    T* cell(ObjectCellsList* list, const QString& row, qint64 column) const
    {
        BaseEditSheetListContentSubViewRowView* rowView = list->findRowForRepresentedObject(row);
        return rowView ? qobject_cast<T*>(rowView->controls().value(column)) : nullptr;
    }

    // Sends a press and a release to the widget's centre. sendEvent() delivers synchronously, so
    // the effect of a click handled on the spot can be checked on the next line. The release
    // reports no button as still held, as Qt does for a real one.
    static void click(QWidget* widget)
    {
        const QPointF at = QRectF(widget->rect()).center();
        QMouseEvent down(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &up);
    }

    static void hover(QWidget* widget)
    {
        Platform::View::setCursorPositionForTesting(widget->mapToGlobal(widget->rect().center()));
        // Lets the arrow's alpha reach its end value, so that the tests can compare with exactly 0
        // or 1.
        Testing::advance(1);
    }

    // The colour drawn at a point of the cell's bounds (not flipped).
    static QColor pixelAt(BaseEditSheetListObjectControl* control, QPointF point)
    {
        // The grabbed image counts rows from the top and the bounds count from the bottom: in a
        // cell 24 points high, y = 20 is read at image row 4.
        const QPointF fromTop(point.x(), control->bounds().height() - point.y());
        return control->grab().toImage().pixelColor(fromTop.toPoint());
    }

    // Set in SetUp and reset explicitly in TearDown, so the context goes at a fixed point and not
    // with the fixture's members.
    std::unique_ptr<Platform::ManagedObjectContext> context;
};

} // namespace ListObjectControlsTestFile

using ListObjectControlsTestFile::ListObjectControlsTest;
using ListObjectControlsTestFile::ObjectCellsList;
using ListObjectControlsTestFile::objectCellsModel;

TEST_F(ListObjectControlsTest, PersonAndFamilyCellsShowNameAndPictureOfTheirRecord)
{
    Platform::Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), true, QStringLiteral("12 May 1905"));
    Platform::Ref<Person> karl = person(QStringLiteral("Karl"), QStringLiteral("Lund"));
    FamilyRef couple = family(karl.get(), anna.get());
    FamilyRef widow = family(nullptr, anna.get());
    addPicture(couple.get(), QSize(300, 150), Qt::red);
    // Neither person is given a picture, so their cells are expected to fall back to the default
    // picture for their sex.
    const QImage female = Platform::Images::imageNamed(QStringLiteral("DefaultSmallPersonPictureFemale"));
    const QImage male = Platform::Images::imageNamed(QStringLiteral("DefaultSmallPersonPictureMale"));

    struct Case {
        const char* name;
        QVariant person;
        QVariant family;
        // An empty label also stands for "no record": the checks on person() and family() below
        // are derived from it.
        QString personLabel;
        QImage personIcon;
        QString familyLabel;
        bool familyHasIcon;
    };
    // The cases run on the same two cells, so their order matters: the ones without a usable
    // record follow ones with a record and would show a label or icon left behind. Swapped records
    // and plain strings are valid variants of the wrong kind and must count as no record.
    const Case cases[] = {
        {"a woman with a birth date, a couple with a picture", Platform::toVariant(anna), Platform::toVariant(couple),
         QStringLiteral("Anna Berg (12 May 1905)"), female, QStringLiteral("Lund & Berg"), true},
        {"a man without birth date, a family without picture", Platform::toVariant(karl), Platform::toVariant(widow),
         QStringLiteral("Karl Lund"), male, QStringLiteral("Berg"), false},
        {"none", QVariant(), QVariant(), QString(), QImage(), QString(), false},
        {"each other's record", Platform::toVariant(couple), Platform::toVariant(anna), QString(), QImage(), QString(),
         false},
        {"a text", QStringLiteral("Anna"), QStringLiteral("Berg"), QString(), QImage(), QString(), false},
    };

    objectCellsModel().rows = {QStringLiteral("a")};
    objectCellsModel().values[QStringLiteral("a")] = {Platform::toVariant(karl), Platform::toVariant(couple)};
    ObjectCellsList* list = showList();
    ASSERT_NE(list, nullptr);
    // Fetched once and used after each reload below, which relies on the list keeping the row and
    // its controls while the key stays "a".
    auto* personCell = cell<EditSheetListPersonControl>(list, QStringLiteral("a"), 0);
    auto* familyCell = cell<EditSheetListFamilyControl>(list, QStringLiteral("a"), 1);
    ASSERT_TRUE(personCell && familyCell);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objectCellsModel().values[QStringLiteral("a")] = {c.person, c.family};
        list->reloadData();
        EXPECT_EQ(personCell->labelString(), c.personLabel);
        EXPECT_EQ(personCell->icon(), c.personIcon);
        EXPECT_EQ(familyCell->labelString(), c.familyLabel);
        EXPECT_EQ(familyCell->icon().isNull(), !c.familyHasIcon);
        // The value is the record shown, none without one.
        EXPECT_EQ(Platform::objectFromVariant(personCell->value()), personCell->person());
        EXPECT_EQ(Platform::objectFromVariant(familyCell->value()), familyCell->family());
        EXPECT_EQ(personCell->person() != nullptr, !c.personLabel.isEmpty());
        EXPECT_EQ(familyCell->family() != nullptr, !c.familyLabel.isEmpty());

        // The casts give both pointers one type, without which the braced list has no deducible
        // element type.
        for (BaseEditSheetListObjectControl* control : {static_cast<BaseEditSheetListObjectControl*>(personCell),
                                                       static_cast<BaseEditSheetListObjectControl*>(familyCell)}) {
            // The label leaves the arrow's 20 points free and starts 20 points
            // further right with an icon.
            const QRectF content = control->rectForContent();
            // With content from x = 0 to 200, the label runs from 20 to 180 beside an icon and
            // from 0 to 180 without one; the arrow takes 180 to 200.
            const QRectF labelFrame = content.adjusted(control->icon().isNull() ? 0 : 20, 0, -20, 0);
            EXPECT_EQ(control->label()->frame(), labelFrame);
            EXPECT_EQ(control->jumpButton()->frame(),
                      QRectF(content.right() - 20, content.y(), 20, content.height()));
        }
    }
}

TEST_F(ListObjectControlsTest, FamilyThumbnailIsFittedIntoTheIconBoxAtTheTopLeft)
{
    Platform::Ref<Person> karl = person(QStringLiteral("Karl"), QStringLiteral("Lund"));
    FamilyRef couple = family(karl.get(), nullptr);
    // Twice as wide as high: 16 × 8 in the box, centred vertically.
    addPicture(couple.get(), QSize(400, 200), QColor(0, 0, 255));
    objectCellsModel().rows = {QStringLiteral("a")};
    objectCellsModel().values[QStringLiteral("a")] = {Platform::toVariant(karl), Platform::toVariant(couple)};
    ObjectCellsList* list = showList();
    ASSERT_NE(list, nullptr);
    auto* familyCell = cell<EditSheetListFamilyControl>(list, QStringLiteral("a"), 1);
    ASSERT_NE(familyCell, nullptr);
    // The family's thumbnail is asked for at 128 × 128.
    EXPECT_EQ(familyCell->icon().width(), 128);

    const QRectF content = familyCell->rectForContent();
    const QRectF box = familyCell->iconRect();
    // y grows upwards here, so the box hangs from the top edge: with content 24 high it starts 8
    // above the content's lower edge. The x position is cut to a whole point.
    EXPECT_EQ(box, QRectF(std::trunc(content.x()), content.y() + content.height() - 16, 16, 16));
    const QColor centre = pixelAt(familyCell, box.center());
    EXPECT_EQ(centre.blue(), 255);
    // A little red is tolerated, since the picture is scaled before it is drawn.
    EXPECT_LT(centre.red(), 10);
    // Above and below the fitted picture the box stays empty.
    EXPECT_NE(pixelAt(familyCell, QPointF(box.center().x(), box.y() + 1)), centre);
    // The fitted picture covers 4 to 12 of the box's 16 points, so 1 and 15 both lie in the empty
    // strips.
    EXPECT_NE(pixelAt(familyCell, QPointF(box.center().x(), box.y() + 15)), centre);
    // Nothing of it right of the box.
    EXPECT_NE(pixelAt(familyCell, QPointF(box.right() + 2, box.center().y())), centre);
}

TEST_F(ListObjectControlsTest, ArrowShowsOnHoverAndAsksTheSheetsDelegateToEditTheRecord)
{
    Platform::Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), true);
    FamilyRef couple = family(nullptr, anna.get());
    objectCellsModel().rows = {QStringLiteral("a"), QStringLiteral("empty")};
    objectCellsModel().values[QStringLiteral("a")] = {Platform::toVariant(anna), Platform::toVariant(couple)};
    // The row exists but holds invalid variants, so its cells are made and have an arrow to click,
    // with no record behind them.
    objectCellsModel().values[QStringLiteral("empty")] = {QVariant(), QVariant()};
    ObjectCellsList* list = showList();
    ASSERT_NE(list, nullptr);
    auto* personCell = cell<EditSheetListPersonControl>(list, QStringLiteral("a"), 0);
    auto* familyCell = cell<EditSheetListFamilyControl>(list, QStringLiteral("a"), 1);
    auto* emptyPerson = cell<EditSheetListPersonControl>(list, QStringLiteral("empty"), 0);
    ASSERT_TRUE(personCell && familyCell && emptyPerson);
    EXPECT_EQ(personCell->jumpButton()->alphaValue(), 0.0);
    EXPECT_EQ(familyCell->jumpButton()->alphaValue(), 0.0);

    hover(personCell);
    // The arrow belongs to the hovered cell, not to the row: the family cell beside it stays at 0.
    EXPECT_EQ(personCell->jumpButton()->alphaValue(), 1.0);
    EXPECT_EQ(familyCell->jumpButton()->alphaValue(), 0.0);
    click(personCell->jumpButton());
    ASSERT_EQ(delegate->editRequests.size(), 1);
    // Compared by address, so the request must carry the very object shown and not one that merely
    // equals it.
    EXPECT_EQ(Platform::objectFromVariant(delegate->editRequests.value(0)), anna.get());

    hover(familyCell);
    EXPECT_EQ(personCell->jumpButton()->alphaValue(), 0.0);
    EXPECT_EQ(familyCell->jumpButton()->alphaValue(), 1.0);
    click(familyCell->jumpButton());
    ASSERT_EQ(delegate->editRequests.size(), 2);
    EXPECT_EQ(Platform::objectFromVariant(delegate->editRequests.value(1)), couple.get());

    // A cell without a record asks for nothing.
    hover(emptyPerson);
    click(emptyPerson->jumpButton());
    EXPECT_EQ(delegate->editRequests.size(), 2);

    // Read-only: nothing the user does is stored, and no field joins the key-view chain.
    click(personCell);
    click(familyCell);
    EXPECT_TRUE(objectCellsModel().edits.isEmpty());
    EXPECT_EQ(personCell->keyView(), nullptr);
    EXPECT_EQ(familyCell->keyView(), nullptr);
}

// The control is built with a null row view and the sheet is never shown, so there is no list
// through which a jump could reach the delegate.
TEST_F(ListObjectControlsTest, CellsWithoutAListAskNobodyAndStillShowTheirRecord)
{
    Platform::Ref<Person> anna = person(QStringLiteral("Anna"), QStringLiteral("Berg"), true);
    EditSheetListPersonControl loose(nullptr);
    loose.setPerson(anna.get());
    EXPECT_EQ(loose.labelString(), QStringLiteral("Anna Berg"));
    loose.jumpToPerson(nullptr);
    EXPECT_TRUE(delegate->editRequests.isEmpty());
    // The arrow keeps to the right edge and the label follows the width.
    loose.setFrameSize(QSizeF(300, 40));
    const QRectF content = loose.rectForContent();
    EXPECT_EQ(loose.jumpButton()->frame(), QRectF(content.right() - 20, content.y(), 20, content.height()));
    EXPECT_EQ(loose.label()->frame(), content.adjusted(20, 0, -20, 0));
}

TEST_F(ListObjectControlsTest, MinimumHeightIsOneLineOfTheLabelFont)
{
    Platform::Ref<Person> shortName = person(QStringLiteral("Eva"), QStringLiteral("Ek"));
    // The repeated middle names alone come to 360 characters, too long for even the widest column
    // below.
    Platform::Ref<Person> longName =
        person(QStringLiteral("Johann %1").arg(QStringLiteral("Friedrich Wilhelm ").repeated(20)), QStringLiteral("Ernstthal"));
    EditSheetListPersonControl control(nullptr);
    control.setFrameSize(QSizeF(200, 24));
    // The line height is rounded up before 8 points are added: a height of 15.2 would give 16 + 8
    // = 24.
    const qint64 oneLine = qint64(std::ceil(Platform::Fonts::lineHeight(control.label()->font())) + 8);
    struct Case {
        const char* name;
        Person* person;
        qint64 width;
    };
    const Case cases[] = {
        {"no person", nullptr, 200},
        {"a short name", shortName.get(), 200},
        {"a long name in a wide column", longName.get(), 600},
        {"a long name in a narrow column", longName.get(), 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control.setPerson(c.person);
        // A long name is cut in the middle, never wrapped.
        EXPECT_EQ(control.minimumRequiredHeightForWidth(c.width), oneLine);
    }
    // The widths in the loop were only arguments to the height query; the text shown here is cut
    // for the frame set at the start, 200 points wide.
    control.setPerson(longName.get());
    const QString shown = control.label()->shownString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Johann")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Ernstthal")));
    // U+2026 is the ellipsis that replaces the middle of the name, so both the first and the last
    // name stay readable.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));

    // A larger label font makes the cell taller.
    EditSheetListFamilyControl familyControl(nullptr);
    // Measured before the font changes, as the reference for the last comparison; without it, a
    // default font already at 24 points would go unnoticed.
    const qint64 normal = familyControl.minimumRequiredHeightForWidth(200);
    familyControl.setLabelFontSize(24);
    EXPECT_EQ(familyControl.minimumRequiredHeightForWidth(200),
              qint64(std::ceil(Platform::Fonts::lineHeight(Platform::Fonts::systemFontOfSize(24))) + 8));
    EXPECT_GT(familyControl.minimumRequiredHeightForWidth(200), normal);
}

#include "ListObjectControlsTest.moc"
