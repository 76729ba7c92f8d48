/*
 * Arranges a list of model objects, and the children reached through a key path, into a sorted
 * tree of nodes with a selection kept as index paths. Changes to content, sorting or key paths
 * build a complete new tree in arrange, and rearrangeKeepingSelection carries the selection over
 * to it. Both these and plain selection changes end in changeState, which cleans up the paths,
 * works out which keys differ and swaps the state in one step. Inserting and removing edit the
 * model's own unsorted lists first and then rearrange, so node pointers taken before such a call
 * may be gone after it.
 */
#include "Platform/UI/TreeController.h"

#include "Platform/Base/Log.h"

#include <algorithm>

namespace Platform {

// ---------------------------------------------------------------- nodes

TreeNode::~TreeNode()
{
    // Children kept alive by someone else must not reach a parent that is gone.
    for (const Ref<TreeNode>& child : std::as_const(children_)) child->parent_ = nullptr;
}

// Climbs to the node without a parent and leaves that one out, so the root's path is empty. The
// second child of the first top-level node gets [0, 1]: index 1 is prepended first, then 0.
IndexPath TreeNode::indexPath() const
{
    IndexPath path;
    for (const TreeNode* node = this; node->parent_; node = node->parent_) path.prepend(node->index_);
    return path;
}

// An empty path gives this node itself, which insertion relies on to reach the root for top-level
// objects. An index out of range at some level gives null.
TreeNode* TreeNode::descendantNodeAtIndexPath(const IndexPath& path) const
{
    const TreeNode* node = this;
    for (qint64 index : path) {
        if (index < 0 || index >= node->children_.size()) return nullptr;
        node = node->children_[index].get();
    }
    return const_cast<TreeNode*>(node);
}

QVariant TreeNode::valueForKey(const QString& key) const
{
    if (key == QLatin1String("representedObject")) return representedObject_;
    if (key == QLatin1String("isLeaf")) return leaf_;
    if (key == QLatin1String("indexPath")) return QVariant::fromValue(indexPath());
    if (key == QLatin1String("parentNode")) return parent_ ? toVariant(parent_) : QVariant();
    if (key == QLatin1String("childNodes")) {
        QVariantList nodes;
        nodes.reserve(children_.size());
        for (const Ref<TreeNode>& child : children_) nodes.append(toVariant(child));
        return nodes;
    }
    return Object::valueForKey(key);
}

// ---------------------------------------------------------------- controller

namespace TreeControllerDetail {

// Identity is the object's address, so two distinct objects with equal contents are not taken for
// a cycle. It is null for values without key-value coding.
const void* identityOf(const QVariant& v)
{
    return kvcFromVariant(v);
}

bool sameList(const QVariantList& a, const QVariantList& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!isSameObject(a[i], b[i])) return false;
    return true;
}

// Compares the represented objects rather than the nodes, because a rearrangement makes new nodes
// even for the same objects.
bool sameSelection(const QList<TreeNode*>& a, const QList<TreeNode*>& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!isSameObject(a[i]->representedObject(), b[i]->representedObject())) return false;
    return true;
}

// Searches depth first, each node before its children, so an object that appears several times is
// found at its first place in that order. found must come in empty, as a path already in it stops
// the search.
void findObject(const TreeNode* node, const QVariant& object, IndexPath& found)
{
    for (const Ref<TreeNode>& child : node->childNodes()) {
        // A nested call below may have found the object, in which case the remaining siblings must
        // not be searched.
        if (!found.isEmpty()) return;
        if (isSameObject(child->representedObject(), object)) {
            found = child->indexPath();
            return;
        }
        findObject(child.get(), object, found);
    }
}

} // namespace TreeControllerDetail

TreeController::TreeController(const QVariantList& content, QObject* parent)
    : ObjectController(QVariant(), parent), root_(new TreeNode)
{
    // Top-level inserts have the root as their parent and are refused for leaves, so the root must
    // never count as one, even while empty.
    root_->leaf_ = false;
    if (!content.isEmpty()) setContent(content);
}

TreeController::~TreeController() = default;

// isList must not be null. It is cleared first so that the early returns, for a value without
// key-value coding, no children key path or an object that calls itself a leaf, all report no
// list.
QVariantList TreeController::childrenOf(const QVariant& object, bool* isList) const
{
    *isList = false;
    const KeyValueCoding* o = kvcFromVariant(object);
    if (!o || childrenKeyPath_.isEmpty()) return {};
    if (!leafKeyPath_.isEmpty() && o->valueForKeyPath(leafKeyPath_).toBool()) return {};
    return listFromVariant(o->valueForKeyPath(childrenKeyPath_), isList);
}

// ancestors holds the identities on the way from the top level down to node. It is extended before
// the descent and cut back after it, so an object may appear in two separate branches and only
// counts as a cycle below itself.
void TreeController::build(TreeNode* node, const QVariantList& objects, QList<const void*>& ancestors) const
{
    QVariantList arranged = objects;
    if (!sortDescriptors_.isEmpty() && arranged.size() > 1) sortVariants(arranged, sortDescriptors_, true);
    node->children_.reserve(arranged.size());
    for (const QVariant& object : std::as_const(arranged)) {
        Ref<TreeNode> child(new TreeNode);
        child->representedObject_ = object;
        child->parent_ = node;
        // Read before the append, so the first child gets index 0.
        child->index_ = node->children_.size();
        node->children_.append(child);
        const void* identity = TreeControllerDetail::identityOf(object);
        bool isList = false;
        const QVariantList children = childrenOf(object, &isList);
        // What counts is whether there is a list, not how many children it holds, so a node can be
        // without children and still take some.
        child->leaf_ = !isList;
        if (!isList) continue;
        // With a maxDepth of 3, top-level objects see 0 ancestors and their children 1, and both
        // are expanded; grandchildren see 2, which reaches the limit, and become leaves.
        if ((identity && ancestors.contains(identity)) || ancestors.size() >= maxDepth - 1) {
            // A cycle or a tree too deep: shown as a leaf here.
            log(QStringLiteral("TreeController: %1 is not expanded (%2)")
                           .arg(kvcFromVariant(object) ? kvcFromVariant(object)->className() : QStringLiteral("value"),
                                identity && ancestors.contains(identity) ? QStringLiteral("it contains itself")
                                                                         : QStringLiteral("too deep")));
            child->leaf_ = true;
            continue;
        }
        ancestors.append(identity);
        build(child.get(), children, ancestors);
        ancestors.removeLast();
    }
}

Ref<TreeNode> TreeController::arrange(const QVariantList& content) const
{
    Ref<TreeNode> root(new TreeNode);
    root->leaf_ = false;
    QList<const void*> ancestors;
    build(root.get(), content, ancestors);
    return root;
}

// Objects that are not in the tree are dropped, so the result can be shorter than the list asked
// for.
QList<IndexPath> TreeController::pathsOfObjects(const TreeNode* root, const QVariantList& objects) const
{
    QList<IndexPath> paths;
    for (const QVariant& object : objects) {
        IndexPath found;
        TreeControllerDetail::findObject(root, object, found);
        if (!found.isEmpty()) paths.append(found);
    }
    return paths;
}

// Empty paths have to go explicitly, since they would resolve to the root, which cannot be
// selected. Sorting comes before unique, which only removes neighbouring duplicates. With two
// top-level nodes, [1], [0], [1], [7] becomes [0], [1].
QList<IndexPath> TreeController::normalized(const TreeNode* root, QList<IndexPath> paths) const
{
    paths.erase(std::remove_if(paths.begin(), paths.end(),
                               [root](const IndexPath& p) { return p.isEmpty() || !root->descendantNodeAtIndexPath(p); }),
                paths.end());
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

void TreeController::changeState(const QVariantList* content, Ref<TreeNode> root, QList<IndexPath> selection,
                                 bool arrangementChanged)
{
    // Cleaning up against the new root comes first, so that the comparisons below see the
    // selection that will really be stored.
    selection = normalized(root.get(), std::move(selection));
    if (selection.isEmpty() && avoidsEmptySelection_ && !root->childNodes().isEmpty()) selection = {IndexPath{0}};

    QList<TreeNode*> newNodes;
    for (const IndexPath& p : std::as_const(selection)) newNodes.append(root->descendantNodeAtIndexPath(p));
    // Still resolved through the old root_, as are canRemove and canAddChild below; the
    // comparisons must all be made before the swap.
    const QList<TreeNode*> oldNodes = selectedNodes();

    const bool contentChanged = content && !TreeControllerDetail::sameList(*content, content_);
    const bool pathsChanged = selection != selection_;
    const bool firstChanged = (selection.isEmpty() ? IndexPath() : selection.first()) != selectionIndexPath();
    // A new arrangement replaces the nodes even where the paths stay equal, so selectedNodes
    // changes with it.
    const bool nodesChanged = arrangementChanged || pathsChanged;
    const bool objectsChanged = !TreeControllerDetail::sameSelection(newNodes, oldNodes);
    // These two repeat the conditions of canRemove and canAddChild for the coming state and have
    // to be kept in step with them.
    const bool newCanRemove = isEditable() && !selection.isEmpty();
    const bool newCanAddChild = isEditable() && newNodes.size() == 1 && !newNodes.first()->isLeaf();

    // Moving the selection from [0] to [1], between expandable nodes with different objects, lists
    // selectionIndexPaths, selectionIndexPath, selectedNodes, selectedObjects and selection.
    // canRemove and canAddChild keep their values and are left out.
    QStringList keys;
    if (contentChanged) keys << QStringLiteral("content");
    if (arrangementChanged) keys << QStringLiteral("arrangedObjects");
    if (pathsChanged) keys << QStringLiteral("selectionIndexPaths");
    if (firstChanged) keys << QStringLiteral("selectionIndexPath");
    if (nodesChanged) keys << QStringLiteral("selectedNodes");
    if (objectsChanged) keys << QStringLiteral("selectedObjects") << QStringLiteral("selection");
    if (newCanRemove != canRemove()) keys << QStringLiteral("canRemove");
    if (newCanAddChild != canAddChild()) keys << QStringLiteral("canAddChild") << QStringLiteral("canInsertChild");

    // Content, tree and selection are replaced together, because the stored paths only make sense
    // for the tree they were checked against. Null content leaves the list as it is.
    notifyingKeys(keys, [&] {
        if (content) content_ = *content;
        root_ = std::move(root);
        selection_ = selection;
    });
}

// Objects to select take precedence, then the objects selected so far if preservesSelection_ is
// set, and otherwise the bare paths. Say B is selected at [1] in A, B and the content becomes C,
// A, B without sorting: preserving moves the selection to [2], while keeping the path leaves [1],
// which is now A.
void TreeController::rearrangeKeepingSelection(const QVariantList* content, const QVariantList& selectObjects)
{
    Ref<TreeNode> root = arrange(content ? *content : content_);
    QList<IndexPath> selection;
    if (!selectObjects.isEmpty())
        selection = pathsOfObjects(root.get(), selectObjects);
    else if (preservesSelection_)
        selection = pathsOfObjects(root.get(), selectedObjects());
    else
        selection = selection_;
    changeState(content, std::move(root), std::move(selection), true);
}

void TreeController::setContent(const QVariant& content)
{
    bool isList = false;
    QVariantList list = listFromVariant(content, &isList);
    // A single object becomes a list of one, while an invalid variant empties the controller.
    if (!isList && content.isValid()) list = {content};
    rearrangeKeepingSelection(&list, {});
}

void TreeController::rearrangeObjects()
{
    rearrangeKeepingSelection(nullptr, {});
}

void TreeController::setChildrenKeyPath(const QString& keyPath)
{
    if (keyPath == childrenKeyPath_) return;
    // The new key path must be in place before rearrangeObjects, since childrenOf reads it while
    // the tree is built.
    notifyingKeys({QStringLiteral("childrenKeyPath")}, [&] { childrenKeyPath_ = keyPath; });
    rearrangeObjects();
}

void TreeController::setLeafKeyPath(const QString& keyPath)
{
    if (keyPath == leafKeyPath_) return;
    notifyingKeys({QStringLiteral("leafKeyPath")}, [&] { leafKeyPath_ = keyPath; });
    rearrangeObjects();
}

void TreeController::setSortDescriptors(const QList<SortDescriptor>& sortDescriptors)
{
    notifyingKeys({QStringLiteral("sortDescriptors")}, [&] { sortDescriptors_ = sortDescriptors; });
    rearrangeObjects();
}

void TreeController::setAvoidsEmptySelection(bool flag)
{
    avoidsEmptySelection_ = flag;
    // Passing an empty selection lets changeState pick the first top-level node, if there is one.
    // Turning the flag off leaves the selection alone.
    if (flag && selection_.isEmpty()) changeState(nullptr, root_, {}, false);
}

IndexPath TreeController::indexPathOfObject(const QVariant& object) const
{
    IndexPath found;
    TreeControllerDetail::findObject(root_.get(), object, found);
    return found;
}

// ---------------------------------------------------------------- selection

bool TreeController::setSelectionIndexPaths(const QList<IndexPath>& paths)
{
    // The result compares what was stored, not what was asked for. If [0] is selected and the
    // request is [9] in a tree of two, the selection is cleared and the result is true; with
    // avoidsEmptySelection_ it falls back to [0] and the result is false.
    const QList<IndexPath> before = selection_;
    changeState(nullptr, root_, paths, false);
    return selection_ != before;
}

bool TreeController::setSelectionIndexPath(const IndexPath& path)
{
    return setSelectionIndexPaths(path.isEmpty() ? QList<IndexPath>() : QList<IndexPath>{path});
}

bool TreeController::addSelectionIndexPaths(const QList<IndexPath>& paths)
{
    // Paths that are already selected may be passed again, as changeState removes duplicates.
    return setSelectionIndexPaths(selection_ + paths);
}

bool TreeController::removeSelectionIndexPaths(const QList<IndexPath>& paths)
{
    QList<IndexPath> kept;
    for (const IndexPath& p : std::as_const(selection_))
        if (!paths.contains(p)) kept.append(p);
    return setSelectionIndexPaths(kept);
}

QList<TreeNode*> TreeController::selectedNodes() const
{
    QList<TreeNode*> nodes;
    for (const IndexPath& p : selection_)
        if (TreeNode* node = root_->descendantNodeAtIndexPath(p)) nodes.append(node);
    return nodes;
}

QVariantList TreeController::selectedObjects() const
{
    QVariantList objects;
    for (TreeNode* node : selectedNodes()) objects.append(node->representedObject());
    return objects;
}

// ---------------------------------------------------------------- adding and removing

bool TreeController::canAddChild() const
{
    const QList<TreeNode*> nodes = selectedNodes();
    return isEditable() && nodes.size() == 1 && !nodes.first()->isLeaf();
}

bool TreeController::canRemove() const
{
    return isEditable() && !selection_.isEmpty();
}

// Writes to the model object only and leaves the arranged tree out of date, so callers have to
// rearrange afterwards. It refuses when the parent has no key-value coding or no children key path
// is set.
bool TreeController::setChildrenOf(TreeNode* parent, const QVariantList& children)
{
    KeyValueCoding* object = kvcFromVariant(parent->representedObject());
    if (!object || childrenKeyPath_.isEmpty()) return false;
    object->setValueForKeyPath(children, childrenKeyPath_);
    return true;
}

bool TreeController::insertObjectAtArrangedObjectIndexPath(const QVariant& object, const IndexPath& path)
{
    if (path.isEmpty() || !isEditable()) return false;
    TreeNode* parent = root_->descendantNodeAtIndexPath(path.mid(0, path.size() - 1));
    if (!parent || parent->isLeaf()) return false;
    // The arranged child now at the index says where the object goes among
    // the (unsorted) children.
    const qint64 index = path.last();
    QVariantList siblings = parent == root_.get() ? content_ : [&] {
        bool isList = false;
        return childrenOf(parent->representedObject(), &isList);
    }();
    // Appending is the default, used for an index that is negative or past the last arranged
    // child. With the stored children C, A shown sorted as A, C, an insert at index 1 finds C
    // there and C is stored at 0, so the list becomes new, C, A.
    qint64 at = siblings.size();
    if (index >= 0 && index < parent->childNodes().size()) {
        const QVariant& before = parent->childNodes()[index]->representedObject();
        for (qsizetype i = 0; i < siblings.size(); ++i)
            if (isSameObject(siblings[i], before)) { at = i; break; }
    }
    siblings.insert(at, object);
    const QVariantList select = selectsInsertedObjects_ ? QVariantList{object} : QVariantList();
    if (parent == root_.get()) {
        rearrangeKeepingSelection(&siblings, select);
    } else {
        if (!setChildrenOf(parent, siblings)) return false;
        rearrangeKeepingSelection(nullptr, select);
    }
    return true;
}

bool TreeController::removeObjectAtArrangedObjectIndexPath(const IndexPath& path)
{
    if (path.isEmpty() || !isEditable()) return false;
    TreeNode* node = root_->descendantNodeAtIndexPath(path);
    if (!node) return false;
    Ref<TreeNode> keep(node); // the node outlives the rearrangement below
    TreeNode* parent = node->parentNode();
    // Removes only the first entry that is the node's object, so a second entry of the same object
    // stays in the list.
    auto without = [&](QVariantList list) {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (isSameObject(list[i], node->representedObject())) {
                list.removeAt(i);
                break;
            }
        return list;
    };
    if (parent == root_.get()) {
        const QVariantList content = without(content_);
        rearrangeKeepingSelection(&content, {});
        return true;
    }
    bool isList = false;
    if (!setChildrenOf(parent, without(childrenOf(parent->representedObject(), &isList)))) return false;
    rearrangeObjects();
    return true;
}

void TreeController::addObject(const QVariant& object)
{
    // With three top-level nodes the path is [3], where no arranged child stands, so the object
    // goes to the end of the stored content; sorting may still show it elsewhere.
    insertObjectAtArrangedObjectIndexPath(object, IndexPath{qint64(root_->childNodes().size())});
}

void TreeController::addChild(QObject* sender)
{
    Q_UNUSED(sender);
    if (!canAddChild()) return;
    const QVariant object = newObject();
    if (!object.isValid()) return;
    TreeNode* parent = selectedNodes().first();
    // For a parent at [2] with four children the path is [2, 4], which appends.
    insertObjectAtArrangedObjectIndexPath(object, parent->indexPath() << qint64(parent->childNodes().size()));
}

void TreeController::remove(QObject* sender)
{
    Q_UNUSED(sender);
    if (!canRemove()) return;
    // From the last path backwards, so that earlier paths still name their nodes.
    QList<IndexPath> paths = selection_;
    std::reverse(paths.begin(), paths.end());
    // Each removal rearranges, which replaces the tree and the selection. The nodes are therefore
    // collected and held by Ref before the first one, so that their objects can still be read.
    QList<Ref<TreeNode>> nodes;
    for (const IndexPath& p : std::as_const(paths)) nodes.append(Ref<TreeNode>(root_->descendantNodeAtIndexPath(p)));
    for (const Ref<TreeNode>& node : std::as_const(nodes)) removeObject(node->representedObject());
}

void TreeController::removeObject(const QVariant& object)
{
    const IndexPath path = indexPathOfObject(object);
    // An object no longer in the tree has an empty path and is ignored.
    if (!path.isEmpty()) removeObjectAtArrangedObjectIndexPath(path);
}

// ---------------------------------------------------------------- key-value coding

QVariant TreeController::valueForKey(const QString& key) const
{
    if (key == QLatin1String("arrangedObjects")) return toVariant(root_);
    if (key == QLatin1String("selectionIndexPaths")) {
        QVariantList paths;
        for (const IndexPath& p : selection_) paths.append(QVariant::fromValue(p));
        return paths;
    }
    if (key == QLatin1String("selectionIndexPath"))
        return selection_.isEmpty() ? QVariant() : QVariant::fromValue(selection_.first());
    if (key == QLatin1String("selectedNodes")) {
        QVariantList nodes;
        for (TreeNode* node : selectedNodes()) nodes.append(toVariant(node));
        return nodes;
    }
    if (key == QLatin1String("canInsert")) return canInsert();
    if (key == QLatin1String("canAddChild") || key == QLatin1String("canInsertChild")) return canAddChild();
    if (key == QLatin1String("childrenKeyPath")) return childrenKeyPath_;
    if (key == QLatin1String("leafKeyPath")) return leafKeyPath_;
    if (key == QLatin1String("sortDescriptors")) return QVariant::fromValue(sortDescriptors_);
    if (key == QLatin1String("avoidsEmptySelection")) return avoidsEmptySelection_;
    if (key == QLatin1String("preservesSelection")) return preservesSelection_;
    if (key == QLatin1String("selectsInsertedObjects")) return selectsInsertedObjects_;
    return ObjectController::valueForKey(key);
}

// The setters for these keys announce them through notifyingKeys, so automatic notices would
// report a change twice. avoidsEmptySelection is not listed, since its setter does not announce
// that key itself.
bool TreeController::automaticallyNotifiesObserversForKey(const QString& key) const
{
    static const QSet<QString> manual = {
        QStringLiteral("arrangedObjects"), QStringLiteral("selectionIndexPaths"), QStringLiteral("selectionIndexPath"),
        QStringLiteral("selectedObjects"), QStringLiteral("selectedNodes"), QStringLiteral("sortDescriptors"),
        QStringLiteral("childrenKeyPath"), QStringLiteral("leafKeyPath"),
    };
    return !manual.contains(key) && ObjectController::automaticallyNotifiesObserversForKey(key);
}

void TreeController::applyValueForKey(const QVariant& value, const QString& key)
{
    // Takes an IndexPath as it is and otherwise reads a list of numbers, so the list 1, 0 becomes
    // the path [1, 0].
    auto toPath = [](const QVariant& v) {
        if (v.canConvert<IndexPath>() && v.metaType() == QMetaType::fromType<IndexPath>()) return v.value<IndexPath>();
        IndexPath path;
        bool isList = false;
        for (const QVariant& i : listFromVariant(v, &isList)) path.append(i.toLongLong());
        return path;
    };
    if (key == QLatin1String("selectionIndexPaths")) {
        QList<IndexPath> paths;
        bool isList = false;
        for (const QVariant& v : listFromVariant(value, &isList)) paths.append(toPath(v));
        setSelectionIndexPaths(paths);
    } else if (key == QLatin1String("selectionIndexPath")) {
        setSelectionIndexPath(toPath(value));
    } else if (key == QLatin1String("sortDescriptors")) {
        setSortDescriptors(value.value<QList<SortDescriptor>>());
    } else if (key == QLatin1String("childrenKeyPath")) {
        setChildrenKeyPath(value.toString());
    } else if (key == QLatin1String("leafKeyPath")) {
        setLeafKeyPath(value.toString());
    } else if (key == QLatin1String("avoidsEmptySelection")) {
        setAvoidsEmptySelection(value.toBool());
    } else {
        // Keys without a case here are left to ObjectController; the ones above go through their
        // setters, so that the tree and selection are updated with them.
        ObjectController::applyValueForKey(value, key);
    }
}

} // namespace Platform
