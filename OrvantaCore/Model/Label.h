#pragma once

#include "Platform/Base/Error.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QList>
#include <QString>
#include <QStringList>

class Label;
using LabelRef = Platform::Ref<Label>;

// A user's tag that any record can carry ("objects" ↔ BaseObject "labels").
// Not a record itself, so pickers and searches of records never list labels.
//
// A label's picture is one of a fixed set of coloured tags: "iconName" stores
// the image name ("LabelIcon_Red", see availableIconNames), and the computed
// key "icon" answers it, or the default icon when nothing (or a name no
// longer offered) is stored. Writing "icon" (the label editor binds it)
// stores a name of the set and ignores anything else.
class Label : public Platform::ManagedObject {
public:
    QString title() const { return valueForKey(QStringLiteral("title")).toString(); }
    void setTitle(const QString& title) { setValueForKey(title, QStringLiteral("title")); }
    QString iconName() const { return valueForKey(QStringLiteral("iconName")).toString(); }
    void setIconName(const QString& name) { setValueForKey(name, QStringLiteral("iconName")); }

    QString icon() const;
    // False (nothing changed) for a name not in availableIconNames().
    bool setIcon(const QString& iconName);

    QList<Platform::ManagedObjectRef> objects() const { return objectsForKey(QStringLiteral("objects")); }
    qint64 numberOfObjects() const { return countForKey(QStringLiteral("objects")); }

    // The label icons offered, in the editor's order: red, orange, yellow,
    // green, blue, purple, grey ("LabelIcon_Red" ... "LabelIcon_Gray").
    static QStringList availableIconNames();
    static QString defaultIconName();   // "LabelIcon_Gray"

    // What a record's labelImage shows: the empty mark without labels
    // ("LabelIcon_None", a hollow tag) and one picture for several labels
    // ("LabelIcon_Multiple"); with one label its icon.
    static QString emptyLabelImage();
    static QString multipleLabelsImage();

    // A new label gets the localised placeholder title and the default icon,
    // so a row added in the label editor shows something at once.
    void awakeFromInsert() override;

protected:
    // A new icon changes the label image of the records carrying the label:
    // their observers hear "labelImage" and "labelImageExcludingEmptyMark"
    // (per-object observation does not reach across the to-many "labels").
    void applyValueForKey(const QVariant& value, const QString& key) override;
};

// Operations of the tree's context on labels (a category on the context).
namespace ContextAdditions {

inline const QString LabelErrorDomain = QStringLiteral("OrvantaLabelErrorDomain");
enum LabelErrorCode { LabelWrongObjectError = 1, LabelUnknownIconError = 2 };

// A new label with that title and icon (the default icon for an empty name).
// Null and error LabelUnknownIconError for an icon not offered; null without
// a store.
LabelRef createNewLabel(Platform::ManagedObjectContext& context, const QString& title,
                        const QString& iconName = QString(), Platform::Error* error = nullptr);
// Deletes a label of this context; the records that carried it stay and only
// lose it. False, nothing changed, for null, a non-label, a label of another
// context or one already deleted.
bool removeLabel(Platform::ManagedObjectContext& context, Platform::ManagedObject* label, Platform::Error* error = nullptr);
// The labels a new tree starts with (made for a new tree and after a GEDCOM
// import): one per standard title of table "CoreLabels". A standard label
// whose localised title the tree already has is not made again, so calling it
// twice adds nothing. Answers the labels made.
QList<LabelRef> addStandardLabels(Platform::ManagedObjectContext& context);

} // namespace ContextAdditions

// The BaseObject-level keys of labels and marks, registered on the
// "BaseObject" class object by registerLabelClasses():
//   labelImage                    the only label's icon; Label::multipleLabelsImage()
//                                 for several; Label::emptyLabelImage() for none
//   labelImageExcludingEmptyMark  the same, but nil for none
//   hasNoteIcon                   "HasNoteIcon" when the record has a note, else nil
// The label images follow "labels" and the labels' "iconName", the note mark
// "hasNote", per object and per entity. ("hasMediaIcon" is the media area's.)
namespace LabelImages {
QVariant labelImage(const Platform::ManagedObject* record);
QVariant labelImageExcludingEmptyMark(const Platform::ManagedObject* record);
} // namespace LabelImages

void registerLabelClasses();
