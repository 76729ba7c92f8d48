#pragma once

#include "Platform/Base/Object.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/ObjectController.h"

#include <QList>

namespace Platform {

// A place in a tree: the indexes of the node among its siblings, from the
// top level down. Index paths order lexicographically (QList's operator<).
using IndexPath = QList<qint64>;

// One node of a tree controller's arrangement: the object it stands for and
// its arranged children. Key-value coding answers "representedObject",
// "childNodes" (a list of nodes), "indexPath", "isLeaf" and "parentNode", so
// an OutlineModel can show the arrangement with the children key path
// "childNodes" and columns over "representedObject.<key>".
class TreeNode : public Object {
public:
    ~TreeNode() override;
    QString className() const override { return QStringLiteral("TreeNode"); }

    const QVariant& representedObject() const { return representedObject_; }
    // The parent's node; null for the root (the arrangement itself) and for a
    // node whose tree has gone.
    TreeNode* parentNode() const { return parent_; }
    const QList<Ref<TreeNode>>& childNodes() const { return children_; }
    // Empty for the root.
    IndexPath indexPath() const;
    bool isLeaf() const { return leaf_; }
    // The node at path below this one (empty path: this node); null when the
    // path leads nowhere.
    TreeNode* descendantNodeAtIndexPath(const IndexPath& path) const;

    QVariant valueForKey(const QString& key) const override;

private:
    friend class TreeController;
    QVariant representedObject_;
    TreeNode* parent_ = nullptr;
    qint64 index_ = 0;
    bool leaf_ = true;
    QList<Ref<TreeNode>> children_;
};

// A controller of a tree of objects, the tree twin of ArrayController, with
// the same defaults (preserving the selection, avoiding an empty selection,
// selecting inserted objects).
//
// content is the list of top-level objects. The children of an object are
// the list at childrenKeyPath (read by key-value coding; an object answering
// no list there is a leaf); leafKeyPath, when set, names a boolean that makes
// an object a leaf without its children being read. arrangedObjects is the
// root TreeNode whose child nodes are the top-level objects, each level
// sorted by the sort descriptors (stable). An object met again among its own
// ancestors (a cycle) shows as a leaf there, and levels below maxDepth are
// not shown, so hostile data cannot make arranging endless.
//
// The arrangement is taken anew by setContent, rearrangeObjects and every
// change the controller makes itself (insert, remove); children lists
// changed elsewhere show after rearrangeObjects().
//
// Selection index paths are ascending, without duplicates, each naming a
// node. Observable keys: "content", "arrangedObjects", "selectionIndexPaths",
// "selectionIndexPath", "selectedObjects", "selectedNodes", "selection",
// "canRemove", "canAddChild", "canInsertChild", "sortDescriptors",
// "childrenKeyPath", "leafKeyPath"; each announced once per change, only
// when it changed.
class TreeController : public ObjectController {
public:
    static constexpr int maxDepth = 256;

    explicit TreeController(const QVariantList& content = {}, QObject* parent = nullptr);
    ~TreeController() override;

    // --- content and arrangement
    QVariant content() const override { return content_; }
    // Accepts a list (or a single object, taken as a list of one; invalid: empty).
    void setContent(const QVariant& content) override;
    const QVariantList& contentArray() const { return content_; }

    const QString& childrenKeyPath() const { return childrenKeyPath_; }
    void setChildrenKeyPath(const QString& keyPath);
    const QString& leafKeyPath() const { return leafKeyPath_; }
    void setLeafKeyPath(const QString& keyPath);
    const QList<SortDescriptor>& sortDescriptors() const { return sortDescriptors_; }
    void setSortDescriptors(const QList<SortDescriptor>& sortDescriptors);

    // The root node; its child nodes are the arranged top-level objects.
    TreeNode* arrangedObjects() const { return root_.get(); }
    // Reads the children anew and arranges the whole tree.
    Q_INVOKABLE void rearrangeObjects();
    // The arranged node at path; null when there is none.
    TreeNode* nodeAtIndexPath(const IndexPath& path) const { return root_->descendantNodeAtIndexPath(path); }
    // The path of the first node (depth first, in arranged order) standing
    // for object; empty when no node does.
    IndexPath indexPathOfObject(const QVariant& object) const;

    bool preservesSelection() const { return preservesSelection_; }
    void setPreservesSelection(bool flag) { preservesSelection_ = flag; }
    bool avoidsEmptySelection() const { return avoidsEmptySelection_; }
    void setAvoidsEmptySelection(bool flag);
    bool selectsInsertedObjects() const { return selectsInsertedObjects_; }
    void setSelectsInsertedObjects(bool flag) { selectsInsertedObjects_ = flag; }

    // --- selection
    const QList<IndexPath>& selectionIndexPaths() const { return selection_; }
    // Paths naming no node are dropped. Answers whether the selection changed.
    bool setSelectionIndexPaths(const QList<IndexPath>& paths);
    // The first selected path; empty when nothing is selected.
    IndexPath selectionIndexPath() const { return selection_.isEmpty() ? IndexPath() : selection_.first(); }
    // An empty path selects nothing.
    bool setSelectionIndexPath(const IndexPath& path);
    bool addSelectionIndexPaths(const QList<IndexPath>& paths);
    bool removeSelectionIndexPaths(const QList<IndexPath>& paths);
    QVariantList selectedObjects() const override;
    QList<TreeNode*> selectedNodes() const;

    // --- adding and removing
    bool canInsert() const { return canAdd(); }
    // Exactly one node is selected and it is no leaf.
    bool canAddChild() const;
    bool canInsertChild() const { return canAddChild(); }
    bool canRemove() const override;
    // A new object at the end of the top level.
    void addObject(const QVariant& object) override;
    // A new object (newObject()) as the last child of the selected node.
    Q_INVOKABLE void addChild(QObject* sender = nullptr);
    Q_INVOKABLE void insertChild(QObject* sender = nullptr) { addChild(sender); }
    // Puts object among the children of the node at path minus its last index
    // (the content for a one-index path), before the child now at the last
    // index (at the end when beyond). False, changing nothing, when the parent
    // node is missing or a leaf.
    bool insertObjectAtArrangedObjectIndexPath(const QVariant& object, const IndexPath& path);
    // Takes the node's object out of its parent's children (or the content).
    // False when no node is at path.
    bool removeObjectAtArrangedObjectIndexPath(const IndexPath& path);
    // Removes the selected nodes' objects.
    Q_INVOKABLE void remove(QObject* sender = nullptr) override;
    void removeObject(const QVariant& object) override;

    QVariant valueForKey(const QString& key) const override;
    bool automaticallyNotifiesObserversForKey(const QString& key) const override;

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override;

private:
    Ref<TreeNode> arrange(const QVariantList& content) const;
    void build(TreeNode* node, const QVariantList& objects, QList<const void*>& ancestors) const;
    QVariantList childrenOf(const QVariant& object, bool* isList) const;
    bool setChildrenOf(TreeNode* parent, const QVariantList& children);
    QList<IndexPath> pathsOfObjects(const TreeNode* root, const QVariantList& objects) const;
    QList<IndexPath> normalized(const TreeNode* root, QList<IndexPath> paths) const;
    // Takes new content, arrangement and selection at once, announcing every
    // observable key whose value changes.
    void changeState(const QVariantList* content, Ref<TreeNode> root, QList<IndexPath> selection,
                     bool arrangementChanged);
    void rearrangeKeepingSelection(const QVariantList* content, const QVariantList& selectObjects);

    QVariantList content_;
    QString childrenKeyPath_;
    QString leafKeyPath_;
    QList<SortDescriptor> sortDescriptors_;
    Ref<TreeNode> root_;
    QList<IndexPath> selection_;
    bool preservesSelection_ = true;
    bool avoidsEmptySelection_ = true;
    bool selectsInsertedObjects_ = true;
};

} // namespace Platform
