#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/SharedSubViews/AquaSelectionTopicTableView.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/PersonScopeWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Label.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Window.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QPointer>
#include <memory>

namespace PersonScopeWidgetTestFile {

// Whoever opened the widget: hears the commit.
class ScopeOwner : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void relativeChosen(QObject* sender)
    {
        auto* widget = qobject_cast<PersonScopeWidget*>(sender);
        chosen << (widget && widget->selectedPerson() ? widget->selectedPerson()->firstName() : QStringLiteral("<none>"));
    }
    QStringList chosen;
};

// A topic-table delegate that answers only what it is given.
class SelectingDelegate : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QVariant shouldSelectRow(QVariant row)
    {
        auto* item = Platform::objectFromVariant<AquaSelectionTopicTableView_BaseRow>(row);
        return item && !dynamic_cast<AquaSelectionTopicTableView_TopicRow*>(item);
    }
    Q_INVOKABLE void selectedRow(QVariant row) { heard << (row.isValid() ? Platform::objectFromVariant(row) != nullptr : false); }
    QList<bool> heard;
};

class OnlyListeningDelegate : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void selectedRow(QVariant row) { heard << row.isValid(); }
    QList<bool> heard;
};

// "H:Title" for a heading, the first name for a person.
QStringList describe(const QList<AquaSelectionTopicTableViewRow>& rows)
{
    QStringList out;
    for (const AquaSelectionTopicTableViewRow& row : rows) {
        if (auto* topic = dynamic_cast<AquaSelectionTopicTableView_TopicRow*>(row.get()))
            out << QStringLiteral("H:") + topic->title();
        else if (auto* person = dynamic_cast<AquaSelectionTopicTableView_PersonRow*>(row.get()))
            out << (person->person() ? person->person()->firstName() : QStringLiteral("<null>"));
        else
            out << QStringLiteral("?");
    }
    return out;
}

QString common(const char* key)
{
    return QStringLiteral("H:") + Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"),
                                                  QStringLiteral("OrvantaCore"));
}

class PersonScopeWidgetTest : public TreeFixture {
protected:
    void SetUp() override
    {
        StandardUserDefaults::setStandardUserDefaults();
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesSharedSubViewsClasses();
        NibCache::removeAllNibs();
    }

    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
        window.reset();
        finishEvent();
        TreeFixture::TearDown();
    }

    static void finishEvent()
    {
        Platform::RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Platform::Ref<Person> person(const char* first, bool female = false, const char* birth = nullptr)
    {
        Platform::Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        p->setFirstName(QString::fromLatin1(first));
        p->setLastName(QStringLiteral("Brandl"));
        p->setIsFemale(female);
        if (birth) PersonDates::setBirthDate(p.get(), QString::fromLatin1(birth));
        return p;
    }

    FamilyRef family(Person* man, Person* woman, std::initializer_list<Person*> children = {})
    {
        FamilyRef f(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
        if (man) f->setMan(man);
        if (woman) f->setWoman(woman);
        for (Person* child : children) f->addChildToFamily(child);
        return f;
    }

    // The widget shown in a window of its own; it lives while it is shown.
    QPointer<PersonScopeWidget> showWidget(Person* p)
    {
        if (!window) {
            window = std::make_unique<Platform::Window>(QSizeF(700, 500));
            anchor = new Platform::View(QRectF(0, 0, 700, 500));
            window->setContentView(anchor);
            window->makeKeyAndOrderFront();
        }
        QPointer<PersonScopeWidget> widget = new PersonScopeWidget(p);
        widget->setCommitTarget(&owner);
        widget->setCommitAction(QStringLiteral("relativeChosen:"));
        widget->showAttachedToView(anchor, QSizeF(), Platform::RectEdge::MinY);
        widget->release();
        finishEvent();
        return widget;
    }

    // A press and release in the middle of a row of the table.
    static void clickRow(AquaSelectionTopicTableView* table, int row)
    {
        static quint64 timestamp = 0;
        timestamp += 10000;
        const QRectF rect = table->rectOfRow(row);
        ASSERT_FALSE(rect.isNull()) << "no row " << row;
        const QPointF p = QPointF(rect.center()) - QPointF(table->horizontalScrollBar()->value(), table->verticalScrollBar()->value());
        QWidget* viewport = table->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, p, viewport->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        press.setTimestamp(timestamp);
        QCoreApplication::sendEvent(viewport, &press);
        QMouseEvent up(QEvent::MouseButtonRelease, p, viewport->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        up.setTimestamp(timestamp + 50);
        QCoreApplication::sendEvent(viewport, &up);
    }

    std::unique_ptr<Platform::Window> window;
    Platform::View* anchor = nullptr;
    ScopeOwner owner;
};

} // namespace PersonScopeWidgetTestFile

using namespace PersonScopeWidgetTestFile;

// The groups in their order, each under one heading; within a group the
// families in the person's order, children by birth date; a relative met in
// two families listed once per family.
TEST_F(PersonScopeWidgetTest, RowsListEveryGroupInOrderWithOneEntryPerFamily)
{
    Platform::Ref<Person> karl = person("Karl", false, "1950");
    Platform::Ref<Person> anton = person("Anton");
    Platform::Ref<Person> berta = person("Berta", true);
    Platform::Ref<Person> stepfather = person("Stefan");
    Platform::Ref<Person> eva = person("Eva", true, "1948");     // full sister: in both parent families
    Platform::Ref<Person> fritz = person("Fritz", false, "1960"); // half brother
    Platform::Ref<Person> greta = person("Greta", false, "1944");
    Platform::Ref<Person> wife1 = person("Hanna", true);
    Platform::Ref<Person> wife2 = person("Ida", true);
    Platform::Ref<Person> late = person("Lotte", true, "1985");
    Platform::Ref<Person> early = person("Max", false, "1975");
    Platform::Ref<Person> undated = person("Nina", true);
    // Born to Anton and Berta; later also the child of Berta's second family,
    // into which Eva came too.
    family(anton.get(), berta.get(), {karl.get(), eva.get(), greta.get()});
    family(stepfather.get(), berta.get(), {fritz.get(), eva.get(), karl.get()});
    // Undated partner families keep the order they were made in.
    family(karl.get(), wife1.get(), {late.get(), early.get()});
    family(karl.get(), wife2.get(), {undated.get()});
    family(karl.get(), nullptr);   // a family without partner adds no partner row
    context->processPendingChanges();

    const QStringList rows = describe(PersonScopeWidget::rowsForPerson(karl.get(), nullptr));
    const QStringList expected{common("_Common_Parents"),
                               "Anton",
                               "Berta",
                               "Stefan",
                               "Berta",
                               common("_Common_Partners"),
                               "Hanna",
                               "Ida",
                               common("_Common_Children"),
                               "Max",
                               "Lotte",
                               "Nina",
                               common("_Common_BrothersAndSisters"),
                               "Greta",
                               "Eva",
                               "Eva",
                               "Fritz"};
    EXPECT_EQ(rows, expected);
}

// Groups without persons are left out with their heading; a person without
// families has no rows at all; a father alone is one parent row.
TEST_F(PersonScopeWidgetTest, EmptyGroupsAreLeftOut)
{
    Platform::Ref<Person> loner = person("Olaf");
    Platform::Ref<Person> child = person("Paula", true);
    Platform::Ref<Person> father = person("Quirin");
    Platform::Ref<Person> partnerless = person("Rolf");
    family(father.get(), nullptr, {child.get()});
    family(partnerless.get(), nullptr);
    context->processPendingChanges();

    struct Case {
        Person* person;
        QStringList rows;
    };
    const Case cases[] = {
        {loner.get(), {}},
        {child.get(), {common("_Common_Parents"), "Quirin"}},
        {father.get(), {common("_Common_Children"), "Paula"}},
        {partnerless.get(), {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.person ? c.person->firstName().toStdString() : "null");
        EXPECT_EQ(describe(PersonScopeWidget::rowsForPerson(c.person, nullptr)), c.rows);
    }
}

// Shown, the widget lists the rows in its table; a click on a heading selects
// it and nothing more; a click on a relative commits with that relative and
// closes the widget.
TEST_F(PersonScopeWidgetTest, ClickOnRelativeCommitsAndClickOnHeadingDoesNot)
{
    Platform::Ref<Person> karl = person("Karl");
    Platform::Ref<Person> anton = person("Anton");
    Platform::Ref<Person> berta = person("Berta", true);
    family(anton.get(), berta.get(), {karl.get()});
    context->processPendingChanges();
    VelmoraStats::sharedStats()->setCollectingStatsAllowed(true);
    const qint64 openedBefore = VelmoraStats::sharedStats()->counterForStatsKey(QStringLiteral("PersonScopeWidget"));

    QPointer<PersonScopeWidget> widget = showWidget(karl.get());
    ASSERT_TRUE(widget);
    ASSERT_TRUE(widget->isOpen());
    AquaSelectionTopicTableView* table = widget->tableView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(widget->personForScope(), karl.get());
    EXPECT_EQ(describe(table->items()), (QStringList{common("_Common_Parents"), "Anton", "Berta"}));
    EXPECT_EQ(table->numberOfRows(), 3);
    EXPECT_EQ(table->selectedRow(), -1);
    EXPECT_EQ(VelmoraStats::sharedStats()->counterForStatsKey(QStringLiteral("PersonScopeWidget")), openedBefore + 1);
    // Each row has its own height: heading 14, person 19.
    EXPECT_EQ(table->rectOfRow(0).height(), 14);
    EXPECT_EQ(table->rectOfRow(1).height(), 19);

    clickRow(table, 0);
    finishEvent();
    EXPECT_EQ(table->selectedRow(), 0) << "the heading is selected visibly";
    EXPECT_TRUE(widget && widget->isOpen());
    EXPECT_TRUE(owner.chosen.isEmpty());
    EXPECT_EQ(widget->selectedPerson(), nullptr);

    clickRow(table, 2);
    finishEvent();
    EXPECT_EQ(owner.chosen, QStringList{"Berta"});
    EXPECT_FALSE(widget && widget->isOpen()) << "the commit closes the widget";
}

// The table asks its delegate which rows may be selected (none when it does
// not answer), tells it of every change, and setItems leaves nothing selected.
TEST_F(PersonScopeWidgetTest, TopicTableAsksItsDelegate)
{
    Platform::Ref<Person> a = person("Anton");
    Platform::Ref<Person> b = person("Berta", true);
    auto table = std::make_unique<AquaSelectionTopicTableView>();
    table->addTableColumn(Platform::TableColumn(QStringLiteral("row"), QString(), QString()));
    table->resize(300, 200);
    auto rows = [&] {
        return QList<AquaSelectionTopicTableViewRow>{
            AquaSelectionTopicTableViewRow(new AquaSelectionTopicTableView_TopicRow(table.get(), QStringLiteral("T"))),
            AquaSelectionTopicTableViewRow(new AquaSelectionTopicTableView_PersonRow(table.get(), a.get())),
            AquaSelectionTopicTableViewRow(new AquaSelectionTopicTableView_PersonRow(table.get(), b.get()))};
    };

    OnlyListeningDelegate listener;
    table->setTopicTableViewDelegate(&listener);
    table->setItems(rows());
    table->show();
    clickRow(table.get(), 1);
    EXPECT_EQ(table->selectedRow(), -1) << "without shouldSelectRow no row can be selected";

    SelectingDelegate selecting;
    table->setTopicTableViewDelegate(&selecting);
    clickRow(table.get(), 0);
    EXPECT_EQ(table->selectedRow(), -1) << "the delegate refused the heading";
    clickRow(table.get(), 2);
    EXPECT_EQ(table->selectedRow(), 2);
    ASSERT_FALSE(selecting.heard.isEmpty());
    EXPECT_TRUE(selecting.heard.last()) << "the selected row is handed over";

    table->setItems(rows());
    EXPECT_EQ(table->selectedRow(), -1);
    EXPECT_EQ(table->numberOfRows(), 3);
    EXPECT_FALSE(selecting.heard.last()) << "an empty selection is reported as none";
    EXPECT_FALSE(table->tableViewShouldEditTableColumn(table.get(), Platform::TableColumn(), 1));
    EXPECT_FALSE(table->tableViewObjectValue(table.get(), Platform::TableColumn(), 1).isValid());

    // Without a data source the table asks nothing (rows may be gone).
    table->removeDelegateAndDataSource();
    EXPECT_EQ(table->dataSource(), nullptr);
}

// What a person row shows: the label image only for a person with a label,
// the gender image and the name, and the birth icon and date only with a
// birth date.
TEST_F(PersonScopeWidgetTest, PersonStringShowsLabelAndBirthOnlyWhenPresent)
{
    Platform::Ref<Person> plain = person("Anton");
    Platform::Ref<Person> full = person("Berta", true, "12 MAY 1901");
    LabelRef label = ContextAdditions::createNewLabel(*context, QStringLiteral("Research"));
    ASSERT_TRUE(label);
    full->addLabel(label.get());
    context->processPendingChanges();

    const QString attachment(QChar(Platform::kAttachmentCharacter));
    EXPECT_EQ(AquaSelectionTopicTableView_PersonRow::stringWithGenderForPerson(plain.get()).string(),
              attachment + QStringLiteral(" Anton Brandl"));
    EXPECT_EQ(AquaSelectionTopicTableView_PersonRow::stringWithGenderForPerson(full.get()).string(),
              attachment + QStringLiteral(" ") + attachment + QStringLiteral(" Berta Brandl  ") + attachment +
                  QStringLiteral("12 MAY 1901"));
    EXPECT_TRUE(AquaSelectionTopicTableView_PersonRow::stringWithGenderForPerson(nullptr).string().isEmpty());
}

#include "PersonScopeWidgetTest.moc"
