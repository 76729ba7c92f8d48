#pragma once

#include "Classes/SharedSubViews/SelectionWidgetSupport.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/Predicate.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace Platform {
class Button;
class TextField;
} // namespace Platform
class AquaSelectionContextualTableView;
class PreferenceSavingArrayController;

// A popover to pick objects of one entity ("BaseObject", every record, at
// creation), optionally leaving out the objects of some classes.
//
// Made with the context; the caller sets the entity (setEntityNameToFetch),
// the class names to leave out, the object to select first, multiple
// selection (on at creation) and the button's title, the commit target and
// action, and shows it; the action reads selectedObjects(). Commit paths: the
// Select button, Return in the list while an object is selected (Return is
// always consumed), and a double click anywhere in the list (also below the
// rows, when the selection may be empty). Delete does nothing.
//
// Search: trimmed, split at single blanks, every word contained in the
// object's "stringForSearching" ignoring case and diacritics; words are
// values. Objects whose "className" is one of the excluded names never show.
// The sort order the user picks is stored under
// "ObjectSelectionWidgetArrayController"; without one the list sorts by
// "objectDescription", ascending.
class ObjectSelectionWidget : public BaseSelectionWidget {
    Q_OBJECT
public:
    static inline const QString KeyForPreferences = QStringLiteral("ObjectSelectionWidgetArrayController");

    // The context is not held: it must outlive the widget.
    explicit ObjectSelectionWidget(Platform::ManagedObjectContext* context, QObject* parent = nullptr);
    // For callers that make the picker by name (the class registry, with the
    // Qt parent only): the context (a ManagedObjectContext), before the
    // first show; anything else is ignored.
    explicit ObjectSelectionWidget(QObject* parent);
    ~ObjectSelectionWidget() override;

    QString entityName() const { return entityName_; }
    // Takes effect at once when the list exists (the list fetches anew).
    Q_INVOKABLE void setEntityNameToFetch(const QString& entityName);
    const QStringList& entityNamesToExclude() const { return entityNamesToExclude_; }
    // Applies from the next search (set it before showing).
    Q_INVOKABLE void setEntityNamesToExclude(const QStringList& names) { entityNamesToExclude_ = names; }

    // Null when there is neither an exclusion nor a word.
    Platform::Predicate predicateForSearchString(const QString& text) const;
    Q_INVOKABLE QVariantList selectedObjects() const;


    QVariant objectToSelectFirst() const { return objectToSelectFirst_; }
    Q_INVOKABLE void setObjectToSelectFirst(const QVariant& object) { objectToSelectFirst_ = object; }
    bool allowsMultiselect() const { return allowsMultiselect_; }
    // Set before showing.
    Q_INVOKABLE void setAllowsMultiselect(bool flag) { allowsMultiselect_ = flag; }
    QString selectButtonTitle() const { return selectButtonTitle_; }
    // Set before showing; an empty title keeps the default.
    Q_INVOKABLE void setSelectButtonTitle(const QString& title) { selectButtonTitle_ = title; }

    QString nibName() const override;
    void nibDidLoad() override;

    // --- parts (null before the first show)
    PreferenceSavingArrayController* arrayController() const { return arrayController_.data(); }
    Platform::Button* selectButton() const { return selectButton_.data(); }

    static void registerNib();

protected:
    Platform::ArrayController* pickerArrayController() const override;
    Platform::Predicate pickerPredicate(const QString& searchText) const override { return predicateForSearchString(searchText); }
    bool hasChosenObject() const override { return !selectedObjects().isEmpty(); }

private:
    QString entityName_ = QStringLiteral("BaseObject");
    QStringList entityNamesToExclude_;
    bool allowsMultiselect_ = true;
    QVariant objectToSelectFirst_;
    QString selectButtonTitle_;
    QPointer<PreferenceSavingArrayController> arrayController_;
    QPointer<Platform::Button> selectButton_;
};
