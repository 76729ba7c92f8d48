/*
 * Checks a tree controller over nested groups: how it sorts them into nodes, finds nodes by index
 * path, keeps a selection and edits the underlying lists. A path such as {1, 1, 0} counts
 * positions in the sorted arrangement, whereas the content and the "groups" lists keep their own
 * order, so many checks compare the two. Most tests share one small library and a controller
 * sorted by name. Edits go through the controller and are then read back from the model objects.
 */
#include "ControllerTestObjects.h"
#include "Platform/UI/TreeController.h"
#include "support/TestSupport.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>

using namespace Platform;
using ControllerTestObjects::ValuesObject;

namespace TreeControllerTestDetail {

// A group of the tree: a name and, unless it is a picture, its groups.
Ref<ValuesObject> group(const QString& name, const QList<Ref<ValuesObject>>& children = {}, bool leaf = false)
{
    Ref<ValuesObject> g(new ValuesObject({{"name", name}}));
    if (leaf) {
        g->set("isPicture", true);
        g->set("groups", QVariantList{}); // not read for a leaf
    } else {
        // A group without children still gets a list, so Autumn is an empty group and not a leaf.
        QVariantList list;
        for (const auto& c : children) list.append(toVariant(c));
        g->set("groups", list);
    }
    return g;
}

QString nameAt(const TreeController& controller, const IndexPath& path)
{
    TreeNode* node = controller.nodeAtIndexPath(path);
    return node ? kvcFromVariant(node->representedObject())->valueForKey("name").toString() : QStringLiteral("<none>");
}

QStringList names(const QVariantList& objects)
{
    QStringList result;
    for (const QVariant& v : objects) result << kvcFromVariant(v)->valueForKey("name").toString();
    return result;
}

// Counts the notices of each key a controller sends.
struct Notices {
    // Each notice adds its key to the list, so a repeated notice shows up as a repeated key. The
    // observers capture this object's address, so it must not be copied or moved after
    // construction.
    Notices(TreeController& controller, const QStringList& keys)
    {
        for (const QString& key : keys)
            controller.addObserver(&owner, key, 0, [this](KeyValueCoding*, const QString& k, const KeyValueChange&) {
                heard.append(k);
            });
    }
    QObject owner;
    QStringList heard;
};

// Photos ▸ (Summer ▸ (Beach, Hills), Autumn), Albums ▸ (Zoo), with Beach a picture.
struct Library {
    // Members are initialized in the order they are declared, and group() puts its children into
    // the list at once, so children must stand above the group that holds them.
    Ref<ValuesObject> beach = group("Beach", {}, true);
    Ref<ValuesObject> hills = group("Hills");
    // Hills comes before Beach here, as Photos comes before Albums in the roots, so that sorting
    // by name visibly changes the order.
    Ref<ValuesObject> summer = group("Summer", {hills, beach});
    Ref<ValuesObject> autumn = group("Autumn");
    Ref<ValuesObject> photos = group("Photos", {summer, autumn});
    Ref<ValuesObject> zoo = group("Zoo");
    Ref<ValuesObject> albums = group("Albums", {zoo});
    QVariantList roots{toVariant(photos), toVariant(albums)};
};

// The content is set last, when the key paths and the sort order are in place. Sorted, the paths
// are Albums {0}, Zoo {0, 0}, Photos {1}, Autumn {1, 0}, Summer {1, 1}, Beach {1, 1, 0} and Hills
// {1, 1, 1}.
std::unique_ptr<TreeController> sortedController(const Library& library)
{
    auto controller = std::make_unique<TreeController>();
    controller->setChildrenKeyPath("groups");
    controller->setLeafKeyPath("isPicture");
    controller->setSortDescriptors({SortDescriptor("name", true)});
    controller->setContent(library.roots);
    return controller;
}

} // namespace TreeControllerTestDetail

using namespace TreeControllerTestDetail;

TEST(TreeController, ArrangesEachLevelByTheSortDescriptorsAndKnowsLeavesAndPaths)
{
    Library library;
    auto controller = sortedController(library);
    struct Case {
        IndexPath path;
        const char* name;
        bool leaf;
    };
    const Case cases[] = {
        {{0}, "Albums", false},     {{0, 0}, "Zoo", false},      {{1}, "Photos", false},
        {{1, 0}, "Autumn", false},  {{1, 1}, "Summer", false},   {{1, 1, 0}, "Beach", true},
        {{1, 1, 1}, "Hills", false}, {{2}, "<none>", false},     {{1, 1, 0, 0}, "<none>", false},
        {{-1}, "<none>", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nameAt(*controller, c.path), c.name);
        if (TreeNode* node = controller->nodeAtIndexPath(c.path)) {
            EXPECT_EQ(node->isLeaf(), c.leaf) << c.name;
            EXPECT_EQ(node->indexPath(), c.path) << c.name;
            // Goes the whole way round, from path to node to object and back to the path, which
            // works because each object occurs once in this tree.
            EXPECT_EQ(controller->indexPathOfObject(node->representedObject()), c.path) << c.name;
        }
    }
    // The arrangement through key-value coding, as an outline reads it.
    const QVariantList top = controller->valueForKeyPath("arrangedObjects.childNodes").toList();
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(kvcFromVariant(top[1])->valueForKeyPath("representedObject.name").toString(), "Photos");
    // A key path that crosses a list collects the value of every element, here one name for each
    // top node.
    EXPECT_EQ(controller->valueForKeyPath("arrangedObjects.childNodes.representedObject.name").toList(),
              (QVariantList{"Albums", "Photos"}));
    // Content order is untouched; an empty selection is avoided.
    EXPECT_EQ(names(controller->contentArray()), (QStringList{"Photos", "Albums"}));
    EXPECT_EQ(controller->selectionIndexPaths(), (QList<IndexPath>{{0}}));
}

TEST(TreeController, SelectionKeepsValidPathsInOrderAndFollowsItsObjectsOnRearranging)
{
    Library library;
    auto controller = sortedController(library);
    Notices notices(*controller, {"selectedObjects", "selectionIndexPaths", "selectionIndexPath", "canAddChild"});

    // Of five paths two remain: {9} has no node, the empty path names none, and the second {1, 1,
    // 1} is a duplicate. The rest come back in tree order, not in the order given.
    EXPECT_TRUE(controller->setSelectionIndexPaths({{1, 1, 1}, {9}, {0, 0}, {1, 1, 1}, {}}));
    EXPECT_EQ(controller->selectionIndexPaths(), (QList<IndexPath>{{0, 0}, {1, 1, 1}}));
    EXPECT_EQ(names(controller->selectedObjects()), (QStringList{"Zoo", "Hills"}));
    EXPECT_EQ(controller->valueForKeyPath("selectedNodes.indexPath").toList().size(), 2);
    // Zoo and Hills have different names, so the selection has no single value to give.
    EXPECT_TRUE(ObjectController::isMultipleValuesMarker(controller->valueForKeyPath("selection.name")));
    EXPECT_FALSE(controller->canAddChild());
    // The order of the notices is not part of the rule, only that each key is heard exactly once.
    notices.heard.sort();
    EXPECT_EQ(notices.heard, (QStringList{"canAddChild", "selectedObjects", "selectionIndexPath", "selectionIndexPaths"}));

    notices.heard.clear();
    // The same paths in another order are the same selection, so the call reports no change and
    // sends no notice.
    EXPECT_FALSE(controller->setSelectionIndexPaths({{1, 1, 1}, {0, 0}}));
    EXPECT_TRUE(notices.heard.isEmpty());

    // Sorting backwards moves the nodes; the same objects stay selected.
    controller->setSortDescriptors({SortDescriptor("name", false)});
    EXPECT_EQ(nameAt(*controller, {0}), "Photos");
    // Backwards, Photos, Summer and Hills each come first on their level, so Hills moves from {1,
    // 1, 1} to {0, 0, 0}, and Zoo from {0, 0} to {1, 0}.
    EXPECT_EQ(controller->selectionIndexPaths(), (QList<IndexPath>{{0, 0, 0}, {1, 0}}));
    EXPECT_EQ(names(controller->selectedObjects()), (QStringList{"Hills", "Zoo"}));
    EXPECT_TRUE(notices.heard.contains("selectionIndexPaths"));

    // One group selected: a child may be added; a selected picture takes none.
    EXPECT_TRUE(controller->setSelectionIndexPath({0, 0}));
    EXPECT_TRUE(controller->canAddChild());
    controller->setSelectionIndexPath({0, 0, 1});
    EXPECT_EQ(nameAt(*controller, {0, 0, 1}), "Beach");
    EXPECT_FALSE(controller->canAddChild());
    EXPECT_TRUE(notices.heard.contains("canAddChild"));

    // Setting the selection through key-value coding, as a binding does.
    controller->setValueForKey(QVariantList{QVariant::fromValue(IndexPath{1})}, "selectionIndexPaths");
    // The order is still backwards here, so {1} is Albums and not Photos.
    EXPECT_EQ(controller->valueForKeyPath("selection.name").toString(), "Albums");
}

TEST(TreeController, InsertsAndRemovesThroughTheParentsChildrenList)
{
    Library library;
    auto controller = sortedController(library);

    // Into Summer, before the arranged child at index 1 (Hills).
    Ref<ValuesObject> winter = group("Winter");
    ASSERT_TRUE(controller->insertObjectAtArrangedObjectIndexPath(toVariant(winter), {1, 1, 1}));
    // The arranged index is translated to a place in the unsorted list: index 1 is Hills, which
    // stands first there, so Winter goes in front of it.
    EXPECT_EQ(names(library.summer->get("groups").toList()), (QStringList{"Winter", "Hills", "Beach"}));
    EXPECT_EQ(nameAt(*controller, {1, 1, 2}), "Winter"); // arranged by name
    EXPECT_EQ(names(controller->selectedObjects()), (QStringList{"Winter"}));

    // At the top level, into the content before the object arranged first (Albums).
    Ref<ValuesObject> archive = group("Archive");
    ASSERT_TRUE(controller->insertObjectAtArrangedObjectIndexPath(toVariant(archive), {0}));
    EXPECT_EQ(names(controller->contentArray()), (QStringList{"Photos", "Archive", "Albums"}));
    // The inserted object becomes the selection at its sorted place: Archive falls between Albums
    // and Photos, although it was inserted at {0}.
    EXPECT_EQ(controller->selectionIndexPaths(), (QList<IndexPath>{{1}}));

    // Nothing goes below a picture or a missing node.
    EXPECT_FALSE(controller->insertObjectAtArrangedObjectIndexPath(toVariant(group("x")), {2, 1, 0, 0}));
    EXPECT_FALSE(controller->insertObjectAtArrangedObjectIndexPath(toVariant(group("x")), {7, 0}));
    // An empty path names no position at all, so there is nowhere to insert.
    EXPECT_FALSE(controller->insertObjectAtArrangedObjectIndexPath(toVariant(group("x")), {}));
    EXPECT_FALSE(controller->removeObjectAtArrangedObjectIndexPath({5}));

    // Removing the selection takes each object out of its own parent.
    controller->setSelectionIndexPaths({{2, 1, 0}, {1}, {0, 0}});
    EXPECT_EQ(names(controller->selectedObjects()), (QStringList{"Zoo", "Archive", "Beach"}));
    // Taking out Archive moves Photos from index 2 to 1, so {2, 1, 0} is right only for the
    // arrangement before the removal. Beach must still be the one taken from Summer.
    controller->remove(nullptr);
    EXPECT_EQ(names(controller->contentArray()), (QStringList{"Photos", "Albums"}));
    EXPECT_TRUE(library.albums->get("groups").toList().isEmpty());
    EXPECT_EQ(names(library.summer->get("groups").toList()), (QStringList{"Winter", "Hills"}));
    // Nothing that was selected is left, so the selection falls back to the first node.
    EXPECT_EQ(controller->selectionIndexPaths(), (QList<IndexPath>{{0}}));

    // A read-only controller changes nothing.
    controller->setEditable(false);
    EXPECT_FALSE(controller->canRemove());
    EXPECT_FALSE(controller->removeObjectAtArrangedObjectIndexPath({0}));
    EXPECT_EQ(controller->contentArray().size(), 2);
}

TEST(TreeController, AGroupInsideItselfShowsAsALeafThere)
{
    Ref<ValuesObject> loop = group("Loop");
    Ref<ValuesObject> inner = group("Inner", {loop});
    // Can be set only now, since Inner needs Loop to exist first.
    loop->set("groups", QVariantList{toVariant(inner)});
    TreeController controller;
    controller.setChildrenKeyPath("groups");
    controller.setContent(QVariantList{toVariant(loop)});
    EXPECT_EQ(nameAt(controller, {0, 0, 0}), "Loop");
    // The path runs Loop, Inner, Loop. No leaf key path is set here, so the node is a leaf only
    // because its object is already among its own ancestors; without that stop the tree would
    // never end.
    EXPECT_TRUE(controller.nodeAtIndexPath({0, 0, 0})->isLeaf());
    EXPECT_EQ(controller.nodeAtIndexPath({0, 0, 0, 0}), nullptr);
    EXPECT_TRUE(Testing::logContains("it contains itself"));
    loop->set("groups", QVariantList{}); // break the reference cycle
}

TEST(TreeController, ANodeKeptAfterItsTreeIsGoneHasNoParent)
{
    Library library;
    auto controller = sortedController(library);
    Ref<TreeNode> kept(controller->nodeAtIndexPath({1, 1}));
    EXPECT_EQ(kept->indexPath(), (IndexPath{1, 1}));
    controller->setContent(QVariantList{});
    // The reference keeps this node alive but not its place in the tree, so it must not point to a
    // parent that may be gone.
    EXPECT_EQ(kept->parentNode(), nullptr);
    EXPECT_TRUE(kept->indexPath().isEmpty());
    // With no nodes left the selection may be empty, although it otherwise falls back to the first
    // one.
    EXPECT_TRUE(controller->selectionIndexPaths().isEmpty());
    EXPECT_TRUE(controller->arrangedObjects()->childNodes().isEmpty());
}
