/*
 * Builds and edits the outline of a book: chapters below the book, sections below chapters, and
 * entries below sections that point at records or name reports. Items store only the name of a
 * generator class; BookGeneratorRegistry turns it into a description with a factory, and
 * reportGenerator builds the instance on demand and caches it in the item. Drops are tested by
 * simulating the new child order, and addItems then writes that order in one step. Sections
 * rebuild their entries from a wanted list, keeping matching entries and deleting the rest.
 * Several entities share one C++ class, so much behaviour depends on the entity's name or on the
 * properties it declares. The generator classes must be registered before items can offer or
 * create generators.
 */
#include "OrvantaCore/Model/Book.h"

#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UndoManager.h"

#include <QDateTime>
#include <QSet>

namespace BookFile {

const QString childrenKey = QStringLiteral("children");
const QString parentKey = QStringLiteral("parent");
const QString bookKey = QStringLiteral("book");
const QString typeKey = QStringLiteral("type");
const QString chapterTypeKey = QStringLiteral("chapterType");
const QString generatorClassKey = QStringLiteral("reportGeneratorClassName");
// Diagram sections keep their class name under this key instead of the one above, so code that
// reads or writes a class name has to pick the key by entity.
const QString diagramGeneratorClassKey = QStringLiteral("diagramGeneratorClassName");
const QString optionsDataKey = QStringLiteral("reportGeneratorOptionsData");
const QString baseObjectKey = QStringLiteral("baseObject");
// Tells the entries of one diagram section apart: each number stands for one role a record plays
// in the diagram.
const QString diagramTypeKey = QStringLiteral("diagramBaseObjectType");

// Looks up a fixed text of the book outline in the CoreBooks table.
QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), QStringLiteral("CoreBooks"), QStringLiteral("OrvantaCore"));
}

// The named entity is looked up through the object's own context, so an object without a context
// is of no kind at all. Derived entities count as their superentity.
bool entityIsKindOf(const Platform::ManagedObject* object, const QString& entityName)
{
    if (!object || !object->entity() || !object->managedObjectContext()) return false;
    const Platform::EntityDescription* other = object->managedObjectContext()->entity(entityName);
    return other && object->entity()->isKindOfEntity(other);
}

// Objects of another class and empty references are dropped silently. The result can be shorter
// than the input, so an index into it need not be an index into the stored children.
template <class T>
QList<Platform::Ref<T>> castList(const QList<Platform::ManagedObjectRef>& objects)
{
    QList<Platform::Ref<T>> result;
    result.reserve(objects.size());
    for (const Platform::ManagedObjectRef& o : objects)
        if (T* t = dynamic_cast<T*>(o.get())) result.append(Platform::Ref<T>(t));
    return result;
}

Platform::Error error(BookErrorCode code, const QString& description)
{
    return Platform::Error(BookErrorDomain, code, description);
}

// Callers that do not want the reason pass null.
void setError(Platform::Error* out, BookErrorCode code, const QString& description)
{
    if (out) *out = error(code, description);
}

bool isChapter(const BookBaseItem* item) { return dynamic_cast<const BookChapter*>(item) != nullptr; }
bool isEntry(const BookBaseItem* item) { return dynamic_cast<const BookBaseObjectReportGenerator*>(item) != nullptr; }
// A section is whatever is neither a chapter nor an entry, so a new item class counts as a section
// until it is told apart here. Null is none of the three.
bool isSection(const BookBaseItem* item) { return item && !isChapter(item) && !isEntry(item); }

// The objects a drop could move: present, alive, of the target's context, no
// duplicates, and the target neither one of them nor below one of them.
bool itemsMayMoveTo(const QList<BookBaseItemRef>& items, const Platform::ManagedObject* target, qint64 childIndex)
{
    // A deleted target or one without a context can take nothing, and an empty drop is refused
    // rather than treated as a success.
    if (items.isEmpty() || !target || !target->managedObjectContext() || target->isDeleted()) return false;
    const qint64 count = target->countForKey(childrenKey);
    // The index may be -1 for the end, or any position from 0 up to and including the number of
    // children.
    if (childIndex < -1 || childIndex > count) return false;
    QSet<qint64> ids;
    for (const BookBaseItemRef& item : items) {
        if (!item || item->isDeleted() || item->managedObjectContext() != target->managedObjectContext()) return false;
        // The same item twice would appear twice in the new child order.
        if (ids.contains(item->objectID())) return false;
        ids.insert(item->objectID());
    }
    // Walking up from the target must not meet a moved item.
    Platform::ManagedObjectRef up(const_cast<Platform::ManagedObject*>(target));
    // The walk begins with the target itself, so dropping an item onto itself is refused along
    // with dropping it into its own subtree, which would cut that subtree off from the book. It
    // ends where an entity has no parent property or the parent is empty.
    while (up) {
        if (ids.contains(up->objectID())) return false;
        up = up->entity()->property(parentKey) ? up->objectForKey(parentKey) : Platform::ManagedObjectRef();
    }
    return true;
}

// The children of owner after moving items to childIndex (−1: the end).
QList<Platform::ManagedObjectRef> childrenAfterMove(const Platform::ManagedObject* owner,
                                                   const QList<BookBaseItemRef>& items, qint64 childIndex)
{
    // The index refers to the list as it is before the move, as the outline shows it. With A B C
    // D, moving A to 3 collects B and C before index 3 is reached, so position becomes 2 and the
    // result is B C A D. Items that come from elsewhere, copies included, are not in the current
    // list, so nothing is taken out for them.
    const QList<Platform::ManagedObjectRef> current = owner->objectsForKey(childrenKey);
    if (childIndex < 0) childIndex = current.size();
    QSet<qint64> moved;
    for (const BookBaseItemRef& item : items) moved.insert(item->objectID());
    QList<Platform::ManagedObjectRef> result;
    qint64 position = 0;
    for (qint64 i = 0; i < current.size(); ++i) {
        // The position is noted before the item at this index is looked at, so it counts only the
        // children that stay. This holds even when the item at the index is itself being moved.
        if (i == childIndex) position = result.size();
        if (!moved.contains(current[i]->objectID())) result.append(current[i]);
    }
    // The end of the list is not an index the loop reaches, so it is handled here.
    if (childIndex >= current.size()) position = result.size();
    // Consecutive positions keep the moved items in the order they were given.
    for (qint64 k = 0; k < items.size(); ++k) result.insert(position + k, Platform::ManagedObjectRef(items[k].get()));
    return result;
}

// The preface first, the appendix last, at most one of each.
bool chapterOrderIsValid(const QList<Platform::ManagedObjectRef>& chapters)
{
    // Testing positions is enough to rule out duplicates: a second preface could not be at index
    // 0, nor a second appendix at the last index.
    for (qint64 i = 0; i < chapters.size(); ++i) {
        const qint64 type = chapters[i]->valueForKey(chapterTypeKey).toLongLong();
        if (type == BookChapter::Preface && i != 0) return false;
        if (type == BookChapter::Appendix && i != chapters.size() - 1) return false;
    }
    return true;
}

// A copy of an item and everything below it, not yet placed anywhere.
BookBaseItemRef copyItem(const BookBaseItem* source)
{
    // Copies the attributes, then the to-one relationships, then the children recursively. The
    // parent and the book are left out because the caller decides where the copy goes. Other
    // to-many relationships are not carried over. The result is empty when the new object is not a
    // book item.
    Platform::ManagedObjectContext* context = source->managedObjectContext();
    BookBaseItemRef copy(dynamic_cast<BookBaseItem*>(context->insertNewObject(source->entity()->name()).get()));
    if (!copy) return {};
    // Copying the attributes also replaces the default type that awakeFromInsert gave the new
    // item.
    for (const QString& key : source->entity()->attributeNames())
        copy->setValueForKey(source->primitiveValueForKey(key), key);
    for (const QString& key : source->entity()->relationshipNames()) {
        const auto* p = source->entity()->property(key);
        if (p->kind != Platform::EntityDescription::PropertyKind::ToOne || key == parentKey || key == bookKey) continue;
        // Records are shared, not copied: the copied entry points at the same person or family as
        // its source.
        copy->setObjectForKey(source->objectForKey(key).get(), key);
    }
    for (const BookBaseItemRef& child : source->orderedChildren()) {
        BookBaseItemRef childCopy = copyItem(child.get());
        // Children are appended in the source's order, so the copy keeps it.
        if (childCopy) copy->addObject(childCopy.get(), childrenKey);
    }
    return copy;
}

// A negative index or one past the end means the end; one below the lower bound moves up to it.
// With low 1 and high 3, -1 gives 3, 0 gives 1, 2 stays 2 and 9 gives 3.
qint64 clampedIndex(qint64 index, qint64 low, qint64 high)
{
    if (index < 0 || index > high) return high;
    return qMax(low, index);
}

// The entity of the entries a report section makes for its records, and the
// entity those records must be of.
struct EntryKind {
    QString entryEntity;
    QString recordEntity;
};

// Matches exact entity names. An empty result means the section does not hold records, which is
// how replaceCurrentBaseObjectsWithBaseObjects and showCounter recognise such sections.
EntryKind entryKindOf(const Platform::ManagedObject* section)
{
    const QString name = section->entity()->name();
    if (name == QLatin1String("BookPersonBasedReportGeneratorSection"))
        return {QStringLiteral("BookReportGeneratorPerson"), QStringLiteral("Person")};
    if (name == QLatin1String("BookFamilyBasedReportGeneratorSection"))
        return {QStringLiteral("BookReportGeneratorFamily"), QStringLiteral("Family")};
    if (name == QLatin1String("BookBaseObjectsBasedReportGeneratorSection"))
        return {QStringLiteral("BookBaseObjectReportGenerator"), QStringLiteral("BaseObject")};
    return {};
}

// The return value means something only when known comes back true; for other entities Generic is
// a mere filler. Sections on a single record and sections listing many share the person and family
// kinds.
BookGeneratorKind generatorKindOfEntity(const QString& entityName, bool* known)
{
    *known = true;
    if (entityName == QLatin1String("BookPersonBasedReportGeneratorSection") || entityName == QLatin1String("BookPersonSection"))
        return BookGeneratorKind::PersonBased;
    if (entityName == QLatin1String("BookFamilyBasedReportGeneratorSection") || entityName == QLatin1String("BookFamilySection"))
        return BookGeneratorKind::FamilyBased;
    if (entityName == QLatin1String("BookBaseObjectsBasedReportGeneratorSection")) return BookGeneratorKind::ObjectsBased;
    if (entityName == QLatin1String("BookGenericReportGeneratorSection")) return BookGeneratorKind::Generic;
    if (entityName == QLatin1String("BookDiagramReportGeneratorSection")) return BookGeneratorKind::Diagram;
    *known = false;
    return BookGeneratorKind::Generic;
}

// Records of a model class answer their own description; other managed objects fall back to the
// general one.
QString recordName(const Platform::ManagedObject* record)
{
    if (!record) return {};
    if (const auto* base = dynamic_cast<const BaseObject*>(record)) return base->objectDescription();
    return record->description();
}

} // namespace BookFile

using namespace BookFile;

// --- registry

BookGeneratorRegistry& BookGeneratorRegistry::shared()
{
    // Created on first use and shared by the whole process.
    static BookGeneratorRegistry registry;
    return registry;
}

// The class name is the identity. Registering a name again replaces the description where it
// stands, so the order in which classes are offered does not change.
void BookGeneratorRegistry::registerGeneratorClass(BookGeneratorClass generatorClass)
{
    for (BookGeneratorClass& existing : classes_) {
        if (existing.className == generatorClass.className) {
            existing = std::move(generatorClass);
            return;
        }
    }
    classes_.append(std::move(generatorClass));
}

void BookGeneratorRegistry::unregisterGeneratorClass(const QString& className)
{
    classes_.removeIf([&](const BookGeneratorClass& c) { return c.className == className; });
}

void BookGeneratorRegistry::removeAllGeneratorClasses() { classes_.clear(); }

// The pointer leads into the registry's own list. Use it at once and do not keep it across a
// registration or removal, which may move or destroy the element.
const BookGeneratorClass* BookGeneratorRegistry::generatorClassNamed(const QString& className) const
{
    if (className.isEmpty()) return nullptr;
    for (const BookGeneratorClass& c : classes_)
        if (c.className == className) return &c;
    return nullptr;
}

// Names come in the order of registration.
QStringList BookGeneratorRegistry::classNamesOfKind(BookGeneratorKind kind) const
{
    QStringList names;
    for (const BookGeneratorClass& c : classes_)
        if (c.kind == kind) names.append(c.className);
    return names;
}

// --- Book

void Book::awakeFromInsert()
{
    // The date is written as a primitive value, as part of the insertion and not as a later edit.
    ManagedObject::awakeFromInsert();
    setPrimitiveValue(QDateTime::currentDateTime(), QStringLiteral("date"));
}

QList<BookBaseItemRef> Book::orderedChildren() const { return castList<BookBaseItem>(objectsForKey(childrenKey)); }

QList<BookChapterRef> Book::bookChapters() const { return castList<BookChapter>(objectsForKey(childrenKey)); }

// Finds the chapter by its type, not by its position; empty when the book has none.
BookChapterRef Book::prefaceChapter() const
{
    for (const BookChapterRef& chapter : bookChapters())
        if (chapter->chapterType() == BookChapter::Preface) return chapter;
    return {};
}

BookChapterRef Book::appendixChapter() const
{
    for (const BookChapterRef& chapter : bookChapters())
        if (chapter->chapterType() == BookChapter::Appendix) return chapter;
    return {};
}

// The proportions are kept, so the result can be smaller than asked for on one side: 400 x 200
// fitted into 100 x 100 gives 100 x 50. A small image is enlarged. Missing or unreadable data and
// an empty size give a null image.
QImage Book::thumbnailFittingInSize(const QSize& size) const
{
    const QByteArray data = valueForKey(QStringLiteral("thumbnailData")).toByteArray();
    if (data.isEmpty() || size.isEmpty()) return {};
    const QImage image = QImage::fromData(data);
    if (image.isNull()) return {};
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Only chapters may stand directly below a book. The order is computed as if the move had been
// made and then tested.
bool Book::isValidDropTargetForItems(const QList<BookBaseItemRef>& items, qint64 childIndex) const
{
    if (!itemsMayMoveTo(items, this, childIndex)) return false;
    for (const BookBaseItemRef& item : items)
        if (!isChapter(item.get())) return false;
    // With a preface in place, a content chapter dropped at index 0 would push the preface to
    // index 1, so that drop is refused.
    return chapterOrderIsValid(childrenAfterMove(this, items, childIndex));
}

// Searches depth first, in the order of the outline.
BookBaseItemRef Book::firstBookItemWithValidReportGenerator() const
{
    for (const BookBaseItemRef& child : orderedChildren())
        if (BookBaseItemRef found = child->firstBookItemWithValidReportGenerator()) return found;
    return {};
}

// Returns an empty reference when the context has no store to insert into.
BookRef Book::createNewBook(Platform::ManagedObjectContext& context, const QString& title, const QString& author,
                            bool withStandardChapters)
{
    if (!context.hasStore()) return {};
    BookRef book(dynamic_cast<Book*>(context.insertNewObject(QStringLiteral("Book")).get()));
    if (!book) return {};
    book->setTitle(title);
    book->setAuthor(author);
    if (withStandardChapters) {
        book->addPrefaceChapter();
        // With the preface already there and no appendix yet, -1 puts this chapter at index 1; the
        // appendix then follows as the last one.
        book->addContentChapterAtIndex(-1);
        book->addAppendixChapter();
    }
    return book;
}

namespace BookFile {

// The index is used as given, so callers must pass one that keeps the preface first and the
// appendix last.
BookChapterRef insertChapter(Book* book, qint64 chapterType, qint64 index)
{
    BookChapterRef chapter(dynamic_cast<BookChapter*>(book->managedObjectContext()->insertNewObject(QStringLiteral("BookChapter")).get()));
    if (!chapter) return {};
    // The type is set before the chapter joins the children, so the book does not list it under
    // the wrong kind in between.
    chapter->setValueForKey(chapterType, chapterTypeKey);
    book->insertObject(chapter.get(), index, childrenKey);
    return chapter;
}

} // namespace BookFile

// The error is set only for a second preface. A book without a context gives an empty reference
// and leaves the error untouched.
BookChapterRef Book::addPrefaceChapter(Platform::Error* error)
{
    if (!managedObjectContext()) return {};
    if (prefaceChapter()) {
        setError(error, BookDuplicateChapterError, QStringLiteral("The book already has a preface."));
        return {};
    }
    return insertChapter(this, BookChapter::Preface, 0);
}

BookChapterRef Book::addAppendixChapter(Platform::Error* error)
{
    if (!managedObjectContext()) return {};
    if (appendixChapter()) {
        setError(error, BookDuplicateChapterError, QStringLiteral("The book already has an appendix."));
        return {};
    }
    // The number of children is the index just behind the last one.
    return insertChapter(this, BookChapter::Appendix, countForKey(childrenKey));
}

// The allowed range lies between preface and appendix. With a preface, two content chapters and an
// appendix, count is 4, low is 1 and high is 3: -1 places the new chapter at 3, right before the
// appendix, and 0 places it at 1, right after the preface.
BookChapterRef Book::addContentChapterAtIndex(qint64 index)
{
    if (!managedObjectContext()) return {};
    const qint64 count = countForKey(childrenKey);
    const qint64 low = prefaceChapter() ? 1 : 0;
    const qint64 high = count - (appendixChapter() ? 1 : 0);
    return insertChapter(this, BookChapter::Content, clampedIndex(index, low, high));
}

// The checks run before anything is inserted, so a refused call leaves the book unchanged. Without
// a context the result is empty and no error is set.
BookBaseItemRef Book::addSectionInChapter(BookChapter* chapter, const QString& entityName, qint64 index,
                                          const QString& generatorClassName, Platform::Error* error)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return {};
    // The chapter has to lead up to this very book; a chapter of another book is refused even in
    // the same context.
    if (!chapter || chapter->isDeleted() || chapter->containingBook().get() != this) {
        setError(error, BookNoChapterError, QStringLiteral("A section needs a chapter of this book."));
        return {};
    }
    const Platform::EntityDescription* entity = context->entity(entityName);
    // Accepts a concrete entity from either of the two section families, those about one record
    // and those with a report generator. Chapters, entries and abstract entities are refused.
    const bool isSectionEntity = entity && !entity->isAbstract()
        && (entity->isKindOfEntity(context->entity(QStringLiteral("BookBaseObjectSection")))
            || entity->isKindOfEntity(context->entity(QStringLiteral("BookBaseReportGeneratorSection"))));
    if (!isSectionEntity) {
        setError(error, BookWrongObjectError, QStringLiteral("\"%1\" is not a kind of book section.").arg(entityName));
        return {};
    }
    BookBaseItemRef section(dynamic_cast<BookBaseItem*>(context->insertNewObject(entityName).get()));
    if (!section) return {};
    if (!generatorClassName.isEmpty()) {
        const bool chart = entityName == QLatin1String("BookDiagramReportGeneratorSection");
        // The name is stored whether or not the class is registered at the moment; an unknown
        // class just yields no generator.
        section->setValueForKey(generatorClassName, chart ? diagramGeneratorClassKey : generatorClassKey);
        const BookGeneratorClass* cls = BookGeneratorRegistry::shared().generatorClassNamed(generatorClassName);
        // Only generic sections take their type from the generator class. Others keep the default
        // type they got on insertion.
        if (entityName == QLatin1String("BookGenericReportGeneratorSection") && cls && !cls->itemType.isEmpty())
            section->setValueForKey(cls->itemType, typeKey);
    }
    // A negative index appends the section.
    chapter->insertObject(section.get(), clampedIndex(index, 0, chapter->countForKey(childrenKey)), childrenKey);
    return section;
}

// No generator class is passed: the reports of such a section are its entries, which
// updateSectionToContainReportsForClasses creates.
BookBaseItemRef Book::addPersonSectionInChapter(BookChapter* chapter, qint64 index)
{
    return addSectionInChapter(chapter, QStringLiteral("BookPersonSection"), index);
}

BookBaseItemRef Book::addFamilySectionInChapter(BookChapter* chapter, qint64 index)
{
    return addSectionInChapter(chapter, QStringLiteral("BookFamilySection"), index);
}

// Mind the order of the arguments: the class comes before the index here, and after it in
// addSectionInChapter.
BookBaseItemRef Book::addPersonBasedReportGeneratorSectionInChapter(BookChapter* chapter, const QString& cls, qint64 index)
{
    return addSectionInChapter(chapter, QStringLiteral("BookPersonBasedReportGeneratorSection"), index, cls);
}

BookBaseItemRef Book::addFamilyBasedReportGeneratorSectionInChapter(BookChapter* chapter, const QString& cls, qint64 index)
{
    return addSectionInChapter(chapter, QStringLiteral("BookFamilyBasedReportGeneratorSection"), index, cls);
}

BookBaseItemRef Book::addObjectsBasedReportGeneratorSectionInChapter(BookChapter* chapter, const QString& cls, qint64 index)
{
    return addSectionInChapter(chapter, QStringLiteral("BookBaseObjectsBasedReportGeneratorSection"), index, cls);
}

BookBaseItemRef Book::addGenericReportGeneratorSectionInChapter(BookChapter* chapter, const QString& cls, qint64 index)
{
    return addSectionInChapter(chapter, QStringLiteral("BookGenericReportGeneratorSection"), index, cls);
}

// For this entity addSectionInChapter stores the class name under the diagram key.
BookBaseItemRef Book::addDiagramReportGeneratorSectionInChapter(BookChapter* chapter, const QString& cls, qint64 index)
{
    return addSectionInChapter(chapter, QStringLiteral("BookDiagramReportGeneratorSection"), index, cls);
}

// Moves the items to childIndex below the target, or places copies there when makeCopy is set. The
// target is the book itself or an item inside it; anything else, null included, is an invalid
// drop.
bool Book::addItems(const QList<BookBaseItemRef>& items, Platform::ManagedObject* target, qint64 childIndex, bool makeCopy,
                    Platform::Error* error)
{
    bool valid = false;
    // The book and its items have separate drop rules: the book takes chapters, a chapter takes
    // sections, and a section only reorders its own entries.
    if (target == this)
        valid = isValidDropTargetForItems(items, childIndex);
    else if (auto* item = dynamic_cast<BookBaseItem*>(target))
        valid = item->containingBook().get() == this && item->isValidDropTargetForItems(items, childIndex);
    if (!valid) {
        setError(error, BookInvalidDropError, QStringLiteral("The items cannot be placed there."));
        return false;
    }
    QList<BookBaseItemRef> placed = items;
    if (makeCopy) {
        placed.clear();
        for (const BookBaseItemRef& item : items) {
            // The copies are not attached to anything yet. They get their place when the new child
            // order is set below.
            BookBaseItemRef copy = copyItem(item.get());
            if (!copy) return false;
            placed.append(copy);
        }
    }
    // Setting the whole order moves each item once and records undo for it.
    target->setObjects(childrenAfterMove(target, placed, childIndex), childrenKey);
    return true;
}

void Book::deleteItems(const QList<BookBaseItemRef>& items)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    // Items are tested one by one as the loop goes, because deleting one may already have taken a
    // later one along. Empty references, deleted items and items of other books are passed over.
    for (const BookBaseItemRef& item : items)
        if (item && !item->isDeleted() && item->managedObjectContext() == context && item->containingBook().get() == this)
            context->deleteObject(item.get());
}

// --- BookBaseItem

bool BookBaseItem::isEntity(const char* entityName) const { return entity() && entity()->name() == QLatin1String(entityName); }

// Also true for entities derived from the named one, whereas isEntity wants the exact name.
bool BookBaseItem::isKindOfEntity(const char* entityName) const { return entityIsKindOf(this, QLatin1String(entityName)); }

// A "BookChapter" item gets the type "BookChapterType".
QString BookBaseItem::defaultTypeForEntity() const { return entity() ? entity()->name() + QLatin1String("Type") : QString(); }

void BookBaseItem::awakeFromInsert()
{
    ManagedObject::awakeFromInsert();
    setPrimitiveValue(defaultTypeForEntity(), typeKey);
}

// Dropping the cached instance after the value has been applied means that a request made
// afterwards reads the new name or options.
void BookBaseItem::applyValueForKey(const QVariant& value, const QString& key)
{
    ManagedObject::applyValueForKey(value, key);
    // Anything that decides the generator makes the next request build it anew
    // (undo of an options change included).
    if (key == generatorClassKey || key == diagramGeneratorClassKey || key == optionsDataKey) generator_ = Platform::Ref<Platform::Object>();
}

// Empty for an item without a parent, which for a placed item is a chapter, and for a parent that
// is not a book item.
BookBaseItemRef BookBaseItem::parent() const
{
    return BookBaseItemRef(dynamic_cast<BookBaseItem*>(objectForKey(parentKey).get()));
}

QList<BookBaseItemRef> BookBaseItem::orderedChildren() const { return castList<BookBaseItem>(objectsForKey(childrenKey)); }

// Climbs to the topmost item and reads the book there, so sections and entries need no book
// reference of their own. The result is empty while the item has not been placed in a book.
BookRef BookBaseItem::containingBook() const
{
    // The walk holds each ancestor: the context keeps objects only weakly.
    BookBaseItemRef top(const_cast<BookBaseItem*>(this));
    // Depth is small, but a damaged file could hold a cycle.
    for (int guard = 0; guard < 64; ++guard) {
        BookBaseItemRef up = top->parent();
        if (!up) break;
        top = up;
    }
    return BookRef(dynamic_cast<Book*>(top->objectForKey(bookKey).get()));
}

bool BookBaseItem::isLeafNode() const { return countForKey(childrenKey) == 0; }

// Chapters override this with their own rule. Here a drop is only a change of order: the items
// must be entries whose parent is this section already.
bool BookBaseItem::isValidDropTargetForItems(const QList<BookBaseItemRef>& items, qint64 childIndex) const
{
    // Entries may only be reordered inside their own section, and only where
    // the outline shows them.
    if (isLeafNode() || isEntry(this) || !itemsMayMoveTo(items, this, childIndex)) return false;
    for (const BookBaseItemRef& item : items)
        if (!isEntry(item.get()) || item->parent().get() != this) return false;
    return true;
}

// A name given by the user wins; otherwise the virtual defaultTitle answers, which subclasses fill
// from the record or the generator.
QString BookBaseItem::bookContentsListTitle() const
{
    const QString n = name();
    return n.isEmpty() ? defaultTitle() : n;
}

QString BookBaseItem::bookContentsListSubTitle() const { return {}; }

QString BookBaseItem::bookContentsListIconForSize(const QSizeF& size) const
{
    Q_UNUSED(size);
    return QStringLiteral("BookReportSectionIcon");
}

QString BookBaseItem::localizedSectionTitle() const { return text("_BookItem_Section"); }

QString BookBaseItem::defaultTitle() const { return localizedSectionTitle(); }

// False when the class is not registered, whatever options the item has stored.
bool BookBaseItem::showOptions() const
{
    const BookGeneratorClass* cls = reportGeneratorClass();
    return cls && cls->hasOptions;
}

// Editing needs an instance to work on, so a class without a factory is not editable even when it
// is marked so.
bool BookBaseItem::isEditable() const
{
    const BookGeneratorClass* cls = reportGeneratorClass();
    return cls && cls->isEditable && cls->factory;
}

// The class's function does the checking and also gets the item. It has to accept a null
// generator, which it receives when the class has no factory.
QVariantList BookBaseItem::warnings() const
{
    const BookGeneratorClass* cls = reportGeneratorClass();
    if (!cls || !cls->warnings) return {};
    Platform::Ref<Platform::Object> generator = reportGenerator();
    return cls->warnings(generator.get(), this);
}

// An entry without a class of its own takes the one of its report section. Entries below a person
// or family section get no such fallback: each of those names its own report.
QString BookBaseItem::reportGeneratorClassName() const
{
    const QString own = valueForKey(generatorClassKey).toString();
    if (!own.isEmpty()) return own;
    // Entries of a report section generate with the section's class.
    BookBaseItemRef section = parent();
    if (section && isEntry(this) && dynamic_cast<BookBaseReportGeneratorSection*>(section.get()))
        return section->reportGeneratorClassName();
    return {};
}

// Looked up on each call and not stored, so a class registered or removed later is noticed.
const BookGeneratorClass* BookBaseItem::reportGeneratorClass() const
{
    return BookGeneratorRegistry::shared().generatorClassNamed(reportGeneratorClassName());
}

// Builds a fresh instance with empty options from the class this item names itself. It ignores
// both a section's class and the stored options, and it does not touch the cache.
Platform::Ref<Platform::Object> BookBaseItem::ownReportGenerator() const
{
    QString own = valueForKey(generatorClassKey).toString();
    // Where the entity has the diagram key, that key decides, even when it is empty.
    if (entity() && entity()->property(diagramGeneratorClassKey)) own = valueForKey(diagramGeneratorClassKey).toString();
    const BookGeneratorClass* cls = BookGeneratorRegistry::shared().generatorClassNamed(own);
    if (!cls || !cls->factory) return {};
    return cls->factory(QByteArray());
}

// Hands out the same instance until the class or the options change, so editors and reports work
// on shared state.
Platform::Ref<Platform::Object> BookBaseItem::reportGenerator() const
{
    const QString className = reportGeneratorClassName();
    // The name is compared too, because an entry may take its class from the section. A change
    // there does not pass through this entry's applyValueForKey, so the entry's cache is not
    // dropped by it.
    if (generator_ && generatorClassName_ == className) return generator_;
    // Cleared before the lookup, so that an unknown class or a missing factory does not leave the
    // former instance behind.
    generator_ = Platform::Ref<Platform::Object>();
    const BookGeneratorClass* cls = BookGeneratorRegistry::shared().generatorClassNamed(className);
    if (!cls || !cls->factory) return {};
    // The options come from this item even when the class name comes from its section.
    generator_ = cls->factory(valueForKey(optionsDataKey).toByteArray());
    generatorClassName_ = className;
    return generator_;
}

// The item itself comes before its children. Asking builds and caches the generators of the items
// passed on the way.
BookBaseItemRef BookBaseItem::firstBookItemWithValidReportGenerator() const
{
    if (reportGenerator()) return BookBaseItemRef(const_cast<BookBaseItem*>(this));
    for (const BookBaseItemRef& child : orderedChildren())
        if (BookBaseItemRef found = child->firstBookItemWithValidReportGenerator()) return found;
    return {};
}

// Call this after editing the generator's options in place: it writes them back to the item and
// tells listeners.
void BookBaseItem::reportGeneratorOptionsChanged()
{
    // This reference keeps the instance alive while the cache is cleared further down.
    Platform::Ref<Platform::Object> generator = reportGenerator();
    const BookGeneratorClass* cls = reportGeneratorClass();
    if (generator && cls && cls->optionsData) {
        const QByteArray data = cls->optionsData(generator.get());
        // Equal data is not written, which avoids an edit without effect.
        if (data != valueForKey(optionsDataKey).toByteArray()) {
            // This write passes through applyValueForKey, which drops the cached generator.
            // Without putting it back, the next request would build a second instance while
            // editors still hold the first.
            setValueForKey(data, optionsDataKey);
            // The stored options are those of the instance the editors hold.
            generator_ = generator;
            generatorClassName_ = cls->className;
        }
    }
    // Listeners are told even when the stored data did not change or no generator exists. The book
    // is included only when the item belongs to one.
    QVariantMap info;
    if (BookRef book = containingBook()) info.insert(bookKey, QVariant::fromValue(Platform::Ref<Platform::Object>(book.get())));
    Platform::NotificationCenter::defaultCenter().postNotificationName(
        BookBaseItemReportGeneratorOptionsDidChangeNotification,
        QVariant::fromValue(Platform::Ref<Platform::Object>(this)), info);
}

// --- BookChapter

bool BookChapter::isValidDropTargetForItems(const QList<BookBaseItemRef>& items, qint64 childIndex) const
{
    // Takes sections from any chapter of the same context. Unlike the rule in the base class it
    // accepts an empty chapter as a target, so the first section can be dropped in.
    if (!itemsMayMoveTo(items, this, childIndex)) return false;
    for (const BookBaseItemRef& item : items)
        if (!isSection(item.get())) return false;
    return true;
}

QString BookChapter::bookContentsListIconForSize(const QSizeF& size) const
{
    Q_UNUSED(size);
    // A type other than preface and appendix is shown as an ordinary chapter.
    switch (chapterType()) {
    case Preface: return QStringLiteral("BookPrefaceChapterIcon");
    case Appendix: return QStringLiteral("BookAppendixChapterIcon");
    default: return QStringLiteral("BookChapterIcon");
    }
}

QString BookChapter::localizedSectionTitle() const
{
    switch (chapterType()) {
    case Preface: return text("_BookItem_PrefaceChapter");
    case Appendix: return text("_BookItem_AppendixChapter");
    default: return text("_BookItem_Chapter");
    }
}

QString BookChapter::defaultTitle() const { return localizedSectionTitle(); }

// A chapter has just one thing to warn about, having no children. The generator's warnings that
// the base class asks for play no part here.
QVariantList BookChapter::warnings() const
{
    if (countForKey(childrenKey) > 0) return {};
    return {QVariantMap{{BookWarningKey, BookNoChapterContentWarning}, {BookResolveActionKey, 0}}};
}

// --- BookBaseObjectSection

Platform::ManagedObjectRef BookBaseObjectSection::baseObject() const
{
    // Which relationship exists depends on the entity, so it is checked before reading. An entity
    // with neither has no record.
    if (entity()->property(QStringLiteral("person"))) return objectForKey(QStringLiteral("person"));
    if (entity()->property(QStringLiteral("family"))) return objectForKey(QStringLiteral("family"));
    return {};
}

// An entity without a known kind offers nothing, rather than the generic classes that the filler
// value would select.
QStringList BookBaseObjectSection::availableReportGeneratorClasses() const
{
    bool known = false;
    const BookGeneratorKind kind = generatorKindOfEntity(entity()->name(), &known);
    return known ? BookGeneratorRegistry::shared().classNamesOfKind(kind) : QStringList();
}

// Makes the entries match the wanted reports, in the order given. With entries A, B, A and the
// names B, C, both A entries are deleted, B is kept, C is created and the order becomes B, C.
bool BookBaseObjectSection::updateSectionToContainReportsForClasses(const QStringList& classNames, Platform::Error* error)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return false;
    const QStringList offered = availableReportGeneratorClasses();
    // The names are all checked before any entry is touched, so a refusal changes nothing.
    for (const QString& name : classNames) {
        if (!offered.contains(name)) {
            setError(error, BookWrongObjectError, QStringLiteral("\"%1\" is not a report this section offers.").arg(name));
            return false;
        }
    }
    QHash<QString, BookBaseItemRef> existing;
    for (const BookBaseItemRef& entry : orderedBaseObjectReportGenerators()) {
        const QString name = entry->valueForKey(generatorClassKey).toString();
        // The first entry of a wanted class is kept, and with it its name and options. Further
        // entries of the same class are deleted along with the unwanted ones.
        if (classNames.contains(name) && !existing.contains(name))
            existing.insert(name, entry);
        else
            context->deleteObject(entry.get());
    }
    const Platform::ManagedObjectRef record = baseObject();
    QList<Platform::ManagedObjectRef> order;
    for (const QString& name : classNames) {
        if (existing.contains(name)) {
            order.append(Platform::ManagedObjectRef(existing.value(name).get()));
            continue;
        }
        Platform::ManagedObjectRef entry = context->insertNewObject(QStringLiteral("BookBaseObjectReportGenerator"));
        entry->setValueForKey(name, generatorClassKey);
        // A new entry points at the section's record, which may still be empty; setPerson and
        // setFamily fill it in later.
        entry->setObjectForKey(record.get(), baseObjectKey);
        existing.insert(name, BookBaseItemRef(dynamic_cast<BookBaseItem*>(entry.get())));
        order.append(entry);
    }
    // Sets the whole list at once, which places new entries and reorders kept ones together.
    setObjects(order, childrenKey);
    return true;
}

// Left empty when the title already shows the kind, as it does for a section without a name and
// record; the row would otherwise say the same thing twice.
QString BookBaseObjectSection::bookContentsListSubTitle() const
{
    const QString kind = localizedSectionTitle();
    return kind == bookContentsListTitle() ? QString() : kind;
}

QString BookBaseObjectSection::bookContentsListIconForSize(const QSizeF& size) const
{
    Q_UNUSED(size);
    // An entity without a family relationship is shown as a person section.
    return entity()->property(QStringLiteral("family")) ? QStringLiteral("BookFamilySectionIcon")
                                                       : QStringLiteral("BookPersonSectionIcon");
}

QString BookBaseObjectSection::localizedSectionTitle() const
{
    return entity()->property(QStringLiteral("family")) ? text("_BookItem_FamilySection") : text("_BookItem_PersonSection");
}

QString BookBaseObjectSection::defaultTitle() const
{
    const Platform::ManagedObjectRef record = baseObject();
    // The static methods are used so that the same title can be had for a record without a
    // section.
    if (entity()->property(QStringLiteral("family"))) return BookFamilySection::defaultTitleForFamily(record.get());
    return BookPersonSection::defaultTitleForPerson(record.get());
}

namespace BookFile {

// Entries hold their own reference to the record, so they have to follow when the section gets
// another one. Entries whose entity lacks the relationship are skipped, and null clears the
// reference.
void pointEntriesAt(BookBaseObjectSection* section, Platform::ManagedObject* record)
{
    for (const BookBaseItemRef& entry : section->orderedChildren())
        if (entry->entity()->property(baseObjectKey)) entry->setObjectForKey(record, baseObjectKey);
}

} // namespace BookFile

// Null removes the person from the section and its entries. An object of another kind is ignored
// without a message.
void BookPersonSection::setPerson(Platform::ManagedObject* person)
{
    if (person && !entityIsKindOf(person, QStringLiteral("Person"))) return;
    setObjectForKey(person, QStringLiteral("person"));
    pointEntriesAt(this, person);
}

// The general section title stands in when there is no person or the name is empty.
QString BookPersonSection::defaultTitleForPerson(const Platform::ManagedObject* person)
{
    const QString name = person ? person->valueForKey(QStringLiteral("fullName")).toString() : QString();
    return name.isEmpty() ? text("_BookItem_PersonSection") : name;
}

// Follows the same rules as setPerson: null clears, another kind of object is ignored, and the
// entries are kept in step.
void BookFamilySection::setFamily(Platform::ManagedObject* family)
{
    if (family && !entityIsKindOf(family, QStringLiteral("Family"))) return;
    setObjectForKey(family, QStringLiteral("family"));
    pointEntriesAt(this, family);
}

QString BookFamilySection::defaultTitleForFamily(const Platform::ManagedObject* family)
{
    // Read by key, so no C++ family class is needed here.
    const QString name = family ? family->valueForKey(QStringLiteral("familyName")).toString() : QString();
    return name.isEmpty() ? text("_BookItem_FamilySection") : name;
}

// --- BookBaseReportGeneratorSection

QStringList BookBaseReportGeneratorSection::availableReportGeneratorClasses(const QString& entityName)
{
    bool known = false;
    const BookGeneratorKind kind = generatorKindOfEntity(entityName, &known);
    return known ? BookGeneratorRegistry::shared().classNamesOfKind(kind) : QStringList();
}

QStringList BookBaseReportGeneratorSection::availableReportGeneratorClasses() const
{
    return availableReportGeneratorClasses(entity()->name());
}

// Entries without a record are left out, so positions here can differ from those in
// orderedChildren.
QList<Platform::ManagedObjectRef> BookBaseReportGeneratorSection::orderedObjects() const
{
    QList<Platform::ManagedObjectRef> objects;
    for (const BookBaseItemRef& entry : orderedChildren())
        if (Platform::ManagedObjectRef record = entry->objectForKey(baseObjectKey)) objects.append(record);
    return objects;
}

// Makes the entries match the given records in their order, reusing entries where it can. With
// entries for records 1, 2, 3 and the list 3, 4, 3, entries 1 and 2 are deleted, 3 is kept, 4 gets
// a new entry and the order becomes 3, 4.
bool BookBaseReportGeneratorSection::replaceCurrentBaseObjectsWithBaseObjects(const QList<Platform::ManagedObjectRef>& objects,
                                                                              Platform::Error* error)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return false;
    const EntryKind kind = entryKindOf(this);
    if (kind.entryEntity.isEmpty()) {
        setError(error, BookWrongObjectError, QStringLiteral("This section does not hold records."));
        return false;
    }
    // The whole list is checked first, so one unsuitable record leaves the section as it was.
    for (const Platform::ManagedObjectRef& object : objects) {
        if (!object || object->isDeleted() || object->managedObjectContext() != context
            || !entityIsKindOf(object.get(), kind.recordEntity)) {
            setError(error, BookWrongObjectError,
                     QStringLiteral("This section holds only records of the kind \"%1\" of this tree.").arg(kind.recordEntity));
            return false;
        }
    }
    // Keyed by the record's ID, not the entry's. A reused entry keeps what was set on it, such as
    // a name or options.
    QHash<qint64, Platform::ManagedObjectRef> kept;
    QSet<qint64> wanted;
    for (const Platform::ManagedObjectRef& object : objects) wanted.insert(object->objectID());
    for (const BookBaseItemRef& entry : orderedChildren()) {
        const Platform::ManagedObjectRef record = entry->objectForKey(baseObjectKey);
        // An entry goes when it has no record, when its record is no longer wanted, or when an
        // earlier entry already stands for the same record.
        if (record && wanted.contains(record->objectID()) && !kept.contains(record->objectID()))
            kept.insert(record->objectID(), Platform::ManagedObjectRef(entry.get()));
        else
            context->deleteObject(entry.get());
    }
    QList<Platform::ManagedObjectRef> order;
    QSet<qint64> placed;
    for (const Platform::ManagedObjectRef& object : objects) {
        // A record listed twice keeps the place of its first mention.
        if (placed.contains(object->objectID())) continue;
        placed.insert(object->objectID());
        // The hash answers an empty reference for a record without an entry, and that leads to a
        // new one.
        Platform::ManagedObjectRef entry = kept.value(object->objectID());
        if (!entry) {
            entry = context->insertNewObject(kind.entryEntity);
            entry->setObjectForKey(object.get(), baseObjectKey);
        }
        order.append(entry);
    }
    // An empty list of records ends here with an empty order, which leaves the section without
    // entries.
    setObjects(order, childrenKey);
    return true;
}

// Decided by the entity alone and not by the number of children. As the drop rule in BookBaseItem
// refuses leaf nodes, entries of the other sections cannot be reordered by dropping.
bool BookBaseReportGeneratorSection::isLeafNode() const
{
    // Only person- and family-based sections show their records as rows.
    return !isEntity("BookPersonBasedReportGeneratorSection") && !isEntity("BookFamilyBasedReportGeneratorSection");
}

// The counter makes sense only for sections that hold records, which are those with an entry
// entity.
bool BookBaseReportGeneratorSection::showCounter() const { return !entryKindOf(this).entryEntity.isEmpty(); }

QString BookBaseReportGeneratorSection::bookContentsListSubTitle() const
{
    const QString kind = localizedSectionTitle();
    return kind == bookContentsListTitle() ? QString() : kind;
}

// The generator's own icon comes first; the entity decides only when the class is unknown or names
// none.
QString BookBaseReportGeneratorSection::bookContentsListIconForSize(const QSizeF& size) const
{
    Q_UNUSED(size);
    const BookGeneratorClass* cls = reportGeneratorClass();
    if (cls && !cls->iconName.isEmpty()) return cls->iconName;
    return isEntity("BookDiagramReportGeneratorSection") ? QStringLiteral("BookChartSectionIcon")
                                                        : QStringLiteral("BookReportSectionIcon");
}

QString BookBaseReportGeneratorSection::localizedSectionTitle() const
{
    if (isEntity("BookPersonBasedReportGeneratorSection")) return text("_BookItem_PersonBasedReportSection");
    if (isEntity("BookFamilyBasedReportGeneratorSection")) return text("_BookItem_FamilyBasedReportSection");
    if (isEntity("BookBaseObjectsBasedReportGeneratorSection")) return text("_BookItem_ObjectsBasedReportSection");
    if (isEntity("BookDiagramReportGeneratorSection")) return text("_BookItem_ChartSection");
    return text("_BookItem_Section");
}

// Shows the generator's display name, so an unnamed section is titled after its report.
QString BookBaseReportGeneratorSection::defaultTitle() const
{
    const BookGeneratorClass* cls = reportGeneratorClass();
    return cls && !cls->displayName.isEmpty() ? cls->displayName : localizedSectionTitle();
}

// Reads the key that fits the entity and looks no further: a section is the place where its
// entries find their class, so it has no parent to ask.
QString BookBaseReportGeneratorSection::reportGeneratorClassName() const
{
    if (entity()->property(diagramGeneratorClassKey)) return valueForKey(diagramGeneratorClassKey).toString();
    return valueForKey(generatorClassKey).toString();
}

// --- BookDiagramReportGeneratorSection

QStringList BookDiagramReportGeneratorSection::availableDiagramGeneratorClasses()
{
    return BookGeneratorRegistry::shared().classNamesOfKind(BookGeneratorKind::Diagram);
}

// Answers the first entry of that type. Empty means there is no such entry or that it has no
// record.
Platform::ManagedObjectRef BookDiagramReportGeneratorSection::diagramBaseObjectForType(qint64 type) const
{
    for (const BookBaseItemRef& entry : orderedChildren())
        if (entry->valueForKey(diagramTypeKey).toLongLong() == type) return entry->objectForKey(baseObjectKey);
    return {};
}

// Leaves at most one entry for the type: a given object is put into the existing or a new entry,
// and null removes the type's entries. Objects that are deleted, of another context or not a kind
// of BaseObject are refused before anything changes.
bool BookDiagramReportGeneratorSection::setDiagramBaseObjectWithBaseObject(Platform::ManagedObject* object, qint64 type)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return false;
    if (object && (object->managedObjectContext() != context || object->isDeleted() || !entityIsKindOf(object, QStringLiteral("BaseObject"))))
        return false;
    BookBaseItemRef entry;
    // The loop runs over a list made for this call, so deleting entries does not disturb it.
    for (const BookBaseItemRef& e : orderedChildren()) {
        if (e->valueForKey(diagramTypeKey).toLongLong() != type) continue;
        // The first match is reused when there is an object to hold; other matches are deleted,
        // and with a null object that means every match.
        if (!entry && object)
            entry = e;
        else
            context->deleteObject(e.get());
    }
    if (!object) return true;
    if (!entry) {
        entry = BookBaseItemRef(dynamic_cast<BookBaseItem*>(context->insertNewObject(QStringLiteral("BookBaseObjectReportGenerator")).get()));
        if (!entry) return false;
        entry->setValueForKey(type, diagramTypeKey);
        // The new entry goes to the end. Its position does not matter to the lookup, which goes by
        // type.
        addObject(entry.get(), childrenKey);
    }
    // The same object again is not written, so repeating a choice is no edit.
    if (entry->objectForKey(baseObjectKey).get() != object) entry->setObjectForKey(object, baseObjectKey);
    return true;
}

// --- BookBaseObjectReportGenerator

QString BookBaseObjectReportGenerator::bookContentsListTitle() const
{
    // Entries of a record's section are its reports; entries of report
    // sections are their records.
    const BookBaseItemRef section = parent();
    // Falls to the name or, through defaultTitle, to the title of the report.
    if (section && dynamic_cast<BookBaseObjectSection*>(section.get())) return BookBaseItem::bookContentsListTitle();
    const QString n = name();
    return n.isEmpty() ? recordName(baseObject().get()) : n;
}

// Below a person or family section the report's icon tells the rows apart; below a report section
// the record's icon does. A general icon covers an entry without a record or a record without an
// icon.
QString BookBaseObjectReportGenerator::bookContentsListIconForSize(const QSizeF& size) const
{
    Q_UNUSED(size);
    const BookGeneratorClass* cls = reportGeneratorClass();
    const BookBaseItemRef section = parent();
    if (section && dynamic_cast<BookBaseObjectSection*>(section.get()) && cls && !cls->iconName.isEmpty()) return cls->iconName;
    const Platform::ManagedObjectRef record = baseObject();
    // Asked by key, which reaches the computed objectIcon key that BaseObject registers.
    const QString icon = record ? record->valueForKey(QStringLiteral("objectIcon")).toString() : QString();
    return icon.isEmpty() ? QStringLiteral("BookReportSectionIcon") : icon;
}

QString BookBaseObjectReportGenerator::localizedSectionTitle() const { return text("_BookItem_Report"); }

// The report's display name when its class is known, otherwise the general word for a report.
QString BookBaseObjectReportGenerator::defaultTitle() const
{
    const BookGeneratorClass* cls = reportGeneratorClass();
    if (cls && !cls->displayName.isEmpty()) return cls->displayName;
    return localizedSectionTitle();
}

// --- registration

void registerBookClasses()
{
    registerModelClass<Book>(QStringLiteral("Book"));
    registerModelClass<BookBaseItem>(QStringLiteral("BookBaseItem"));
    registerModelClass<BookChapter>(QStringLiteral("BookChapter"));
    registerModelClass<BookBaseObjectSection>(QStringLiteral("BookBaseObjectSection"));
    registerModelClass<BookPersonSection>(QStringLiteral("BookPersonSection"));
    registerModelClass<BookFamilySection>(QStringLiteral("BookFamilySection"));
    registerModelClass<BookBaseReportGeneratorSection>(QStringLiteral("BookBaseReportGeneratorSection"));
    // These entities share one C++ class and differ only by name, which is what isEntity and
    // entryKindOf look at.
    for (const char* name : {"BookPersonBasedReportGeneratorSection", "BookFamilyBasedReportGeneratorSection",
                             "BookBaseObjectsBasedReportGeneratorSection", "BookGenericReportGeneratorSection"})
        registerModelClass<BookBaseReportGeneratorSection>(QLatin1String(name));
    registerModelClass<BookDiagramReportGeneratorSection>(QStringLiteral("BookDiagramReportGeneratorSection"));
    // Entries in the three kinds of record lists have their own entities but behave alike.
    for (const char* name : {"BookBaseObjectReportGenerator", "BookReportGeneratorPerson", "BookReportGeneratorFamily"})
        registerModelClass<BookBaseObjectReportGenerator>(QLatin1String(name));

    // Keys the outline and rows read by key.
    const auto item = [](const Platform::KeyValueCoding* object) { return dynamic_cast<const BookBaseItem*>(object); };
    Platform::ClassObject* base = Platform::ClassRegistry::shared().mutableClassNamed(QStringLiteral("BookBaseItem"));
    if (base) {
        // The children are wrapped as plain object references, the form in which generic code
        // reads them from a variant. Depending on the stored children makes the outline update
        // when they change.
        base->addComputedKey(QStringLiteral("orderedChildren"), [item](const Platform::KeyValueCoding* o) -> QVariant {
            const BookBaseItem* i = item(o);
            if (!i) return {};
            QVariantList list;
            for (const BookBaseItemRef& child : i->orderedChildren())
                list.append(QVariant::fromValue(Platform::Ref<Platform::Object>(child.get())));
            return list;
        }, {childrenKey});
        // Calls the virtual method, so report sections answer by their entity here as well.
        base->addComputedKey(QStringLiteral("isLeafNode"), [item](const Platform::KeyValueCoding* o) -> QVariant {
            const BookBaseItem* i = item(o);
            return i ? QVariant(i->isLeafNode()) : QVariant();
        }, {childrenKey});
        // Declared to depend on the name only; a title drawn from the record or the generator
        // changes without a notice through this key.
        base->addComputedKey(QStringLiteral("bookContentsListTitle"), [item](const Platform::KeyValueCoding* o) -> QVariant {
            const BookBaseItem* i = item(o);
            return i ? QVariant(i->bookContentsListTitle()) : QVariant();
        }, {QStringLiteral("name")});
    }
    // The answers above cast to BookBaseItem, so the book gets its own version of the key. The
    // outline can then read children by one key at every level.
    if (Platform::ClassObject* book = Platform::ClassRegistry::shared().mutableClassNamed(QStringLiteral("Book"))) {
        book->addComputedKey(QStringLiteral("orderedChildren"), [](const Platform::KeyValueCoding* o) -> QVariant {
            const Book* b = dynamic_cast<const Book*>(o);
            if (!b) return {};
            QVariantList list;
            for (const BookBaseItemRef& child : b->orderedChildren())
                list.append(QVariant::fromValue(Platform::Ref<Platform::Object>(child.get())));
            return list;
        }, {childrenKey});
    }
}
