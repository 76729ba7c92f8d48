#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/SharedSubViews/SectionedFetchController.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/TableModels.h"

#include <memory>

using namespace Platform;

namespace SectionedFetchControllerTestSupport {

using Info = SectionedFetchController::ColumnInformation;

// A person list: "last" groups by last name (sections sorted by name, persons
// by last then first name), "first" has no sections and sorts by first name.
class SectionedFetchControllerTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        outline = std::make_unique<AquaSelectionInfoOutlineView>();
        const auto byName = SortDescriptor::LocalizedCaseInsensitiveCompare;
        lastColumn = make<SectionedFetchControllerColumnInformation>();
        lastColumn->setTableViewColumnIdentifier(QStringLiteral("last"));
        lastColumn->setKeyPathToDisplay(QStringLiteral("lastName"));
        lastColumn->setKeyPathToGroup(QStringLiteral("lastName"));
        lastColumn->setSortDescriptorsForItems({SortDescriptor(QStringLiteral("lastName"), true, byName),
                                                SortDescriptor(QStringLiteral("firstName"), true, byName)});
        lastColumn->setKeysAffectingSortDescriptorsForItems({QStringLiteral("firstName")});
        lastColumn->setSortDescriptorsForGroups({SortDescriptor(QStringLiteral("self"), true, byName)});
        firstColumn = make<SectionedFetchControllerColumnInformation>();
        firstColumn->setTableViewColumnIdentifier(QStringLiteral("first"));
        firstColumn->setKeyPathToDisplay(QStringLiteral("firstName"));
        firstColumn->setSortDescriptorsForItems({SortDescriptor(QStringLiteral("firstName"), true, byName)});
        firstColumn->setKeysAffectingSortDescriptorsForItems({QStringLiteral("firstName")});
    }

    void TearDown() override
    {
        controller.reset();
        outline.reset();
    }

    // The controller over the outline, as a list sets it up, not yet fetched.
    SectionedFetchController& makeController(const QString& key = QStringLiteral("TestList"))
    {
        controller.reset();
        outline = std::make_unique<AquaSelectionInfoOutlineView>();
        controller = std::make_unique<SectionedFetchController>(context.get(), QStringLiteral("Person"), outline.get(),
                                                                QList<Info>{lastColumn, firstColumn});
        outline->addTableColumn(TableColumn(QStringLiteral("first"), QStringLiteral("First"), QString(),
                                            QStringLiteral("firstName")));
        outline->addTableColumn(TableColumn(QStringLiteral("last"), QStringLiteral("Last"), QString(),
                                            QStringLiteral("lastName")));
        controller->setColumnForGroupHeaders(lastColumn);
        controller->setKeyForPreferences(key);
        controller->setKeyPathsAffectingSearchPredicate({QStringLiteral("firstName"), QStringLiteral("lastName")});
        controller->setSearchKeyPaths({QStringLiteral("firstName"), QStringLiteral("lastName")},
                                      {QStringLiteral("familySearchID")});
        controller->addObserver(outline.get(), QStringLiteral("selectedObject"), 0,
                                [this](KeyValueCoding*, const QString&, const KeyValueChange&) {
                                    const ManagedObjectRef selected = controller->selectedObject();
                                    heard << (selected ? selected->valueForKey(QStringLiteral("firstName")).toString()
                                                       : QStringLiteral("<none>"));
                                });
        return *controller;
    }

    Ref<Person> person(const QString& first, const QString& last)
    {
        Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        p->setFirstName(first);
        p->setLastName(last);
        return p;
    }

    Ref<Person> named(const QString& first)
    {
        FetchRequest request(QStringLiteral("Person"),
                             Predicate::predicateWithFormat(QStringLiteral("firstName == %@"), {first}));
        const auto found = context->executeFetchRequest(request);
        return found.isEmpty() ? Ref<Person>() : Ref<Person>(dynamic_cast<Person*>(found.first().get()));
    }

    // The rows as shown: "[Section]" for a section row, the first name of a person.
    QStringList rows() const
    {
        QStringList result;
        for (int row = 0; row < outline->numberOfRows(); ++row) {
            const QVariant item = outline->itemAtRow(row);
            if (item.metaType().id() == QMetaType::QString)
                result << QStringLiteral("[%1]").arg(item.toString());
            else if (auto* object = objectFromVariant<ManagedObject>(item))
                result << object->valueForKey(QStringLiteral("firstName")).toString();
        }
        return result;
    }

    QString selectedRowName() const
    {
        const int row = outline->selectedRow();
        auto* object = row >= 0 ? objectFromVariant<ManagedObject>(outline->itemAtRow(row)) : nullptr;
        return object ? object->valueForKey(QStringLiteral("firstName")).toString() : QStringLiteral("<none>");
    }

    QString selectedName() const
    {
        const ManagedObjectRef selected = controller->selectedObject();
        return selected ? selected->valueForKey(QStringLiteral("firstName")).toString() : QStringLiteral("<none>");
    }

    void clickHeader(const QString& identifier)
    {
        controller->outlineViewDidClickTableColumn(outline.get(), *outline->tableColumnWithIdentifier(identifier));
    }

    Info lastColumn;
    Info firstColumn;
    std::unique_ptr<AquaSelectionInfoOutlineView> outline;
    std::unique_ptr<SectionedFetchController> controller;
    QStringList heard; // first names of the announced selections
};

} // namespace SectionedFetchControllerTestSupport

using namespace SectionedFetchControllerTestSupport;

// Sequences of changes after the first fetch, and the rows they leave in both
// directions.
TEST_F(SectionedFetchControllerTest, SectionTreeFollowsInsertsDeletesRenamesAndRegrouping)
{
    struct Step {
        enum Kind { Insert, Delete, Rename, SortBy, Rename1st } kind;
        QString first;
        QString value;
    };
    struct Case {
        const char* name;
        QList<QPair<QString, QString>> persons;
        QList<Step> steps;
        QStringList ascending;
        QStringList descending;
    };
    const QList<Case> cases = {
        {"first spelling titles a case-insensitive section",
         {{"Bert", "müller"}, {"Anna", "Müller"}, {"Carl", "MÜLLER"}},
         {},
         {"[müller]", "Anna", "Bert", "Carl"},
         {"[müller]", "Carl", "Bert", "Anna"}},
        {"unsectioned persons come first ascending and last descending",
         {{"Anna", ""}, {"Carl", "Berg"}, {"Bert", "Adler"}, {"Zoe", ""}},
         {},
         {"Anna", "Zoe", "[Adler]", "Bert", "[Berg]", "Carl"},
         {"[Berg]", "Carl", "[Adler]", "Bert", "Zoe", "Anna"}},
        {"deleting the last person drops the section",
         {{"Anna", "Berg"}, {"Carl", "Adler"}},
         {{Step::Delete, "Carl", {}}},
         {"[Berg]", "Anna"},
         {"[Berg]", "Anna"}},
        {"renaming moves a person across sections and drops the emptied one",
         {{"Anna", "Berg"}, {"Carl", "Adler"}, {"Dora", "Berg"}},
         {{Step::Rename, "Carl", "berg"}, {Step::Rename, "Dora", ""}},
         {"Dora", "[Berg]", "Anna", "Carl"},
         {"[Berg]", "Carl", "Anna", "Dora"}},
        {"renaming into a new section sorts it among the others",
         {{"Anna", "Berg"}, {"Carl", "Dahl"}},
         {{Step::Rename, "Carl", "Adler"}},
         {"[Adler]", "Carl", "[Berg]", "Anna"},
         {"[Berg]", "Anna", "[Adler]", "Carl"}},
        {"a new person shows at the end of its section until a key changes",
         {{"Bert", "Berg"}},
         {{Step::Insert, "Anna", "Berg"}},
         {"[Berg]", "Bert", "Anna"},
         {"[Berg]", "Anna", "Bert"}},
        {"a changed sort key resorts the new person into place",
         {{"Bert", "Berg"}},
         {{Step::Insert, "Anna", "Berg"}, {Step::Rename1st, "Anna", "Ada"}},
         {"[Berg]", "Ada", "Bert"},
         {"[Berg]", "Bert", "Ada"}},
        {"a column without group key lists everyone unsectioned",
         {{"Carl", "Berg"}, {"Anna", "Adler"}, {"Bert", ""}},
         {{Step::SortBy, "first", {}}},
         {"Anna", "Bert", "Carl"},
         {"Carl", "Bert", "Anna"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const ManagedObjectRef& o : context->executeFetchRequest(FetchRequest(QStringLiteral("Person"))))
            context->deleteObject(o.get());
        context->processPendingChanges();
        for (const auto& [first, last] : c.persons) person(first, last);
        context->processPendingChanges();
        makeController().performInitialFetchRequest();
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Step::Insert: person(step.first, step.value); break;
            case Step::Delete: context->deleteObject(named(step.first).get()); break;
            case Step::Rename: named(step.first)->setLastName(step.value); break;
            case Step::Rename1st: named(step.first)->setFirstName(step.value); break;
            case Step::SortBy: clickHeader(step.first); break;
            }
            context->processPendingChanges();
        }
        EXPECT_EQ(rows(), c.ascending);
        clickHeader(controller->sortColumn()->tableViewColumnIdentifier());
        EXPECT_TRUE(controller->sortingOrderReversed());
        EXPECT_EQ(rows(), c.descending);
        clickHeader(controller->sortColumn()->tableViewColumnIdentifier());
        EXPECT_EQ(rows(), c.ascending) << "a second click returns to the first order";
    }
}

TEST_F(SectionedFetchControllerTest, SwitchedOffSectionsListEveryoneSortedByTheItemOrder)
{
    person("Carl", "Berg");
    person("Anna", "Berg");
    person("Bert", "Adler");
    auto& c = makeController();
    c.setDoNotUseSections(true);
    c.performInitialFetchRequest();
    EXPECT_EQ(rows(), QStringList({"Bert", "Anna", "Carl"}));
    EXPECT_TRUE(c.sectionNames().isEmpty());
}
