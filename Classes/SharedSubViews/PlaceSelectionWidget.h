#pragma once

#include "Classes/SharedSubViews/SelectionWidgetSupport.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/Predicate.h"

#include <QPointer>
#include <QString>
#include <QVariantList>

namespace Platform {
class Button;
class TextField;
} // namespace Platform
class AquaSelectionContextualTableView;
class PreferenceSavingArrayController;

// A popover to pick one or (with supportsMultiselection) several places of a
// tree from a searchable list sorted by location.
//
// The caller makes it with the context and optionally the places to leave
// out, may preselect places (setSelectedPlaces), sets the commit target and
// action and shows it; the action reads selectedPlaces(). The commit button
// is enabled exactly while a place is selected. Commit paths: the button,
// Return in the list while a place is selected (Return is always consumed),
// a double click on a row. Delete does nothing.
//
// Search: the place's location string must contain the whole typed text
// (not split into words), ignoring case and diacritics; the text is a value,
// so quotes, '%', '\', '*' or '?' are matched as they are. The excluded
// places never show, not even before anything is typed. The list always
// sorts by location and stores no sort order.
class PlaceSelectionWidget : public BaseSelectionWidget {
    Q_OBJECT
public:
    // The context is not held: it must outlive the widget. The places
    // (Ref<Object> values) are copied.
    explicit PlaceSelectionWidget(Platform::ManagedObjectContext* context, QObject* parent = nullptr);
    PlaceSelectionWidget(Platform::ManagedObjectContext* context, const QVariantList& placesToExclude, QObject* parent = nullptr);
    // For callers that make the picker by name (the class registry, with the
    // Qt parent only): the context (a ManagedObjectContext), before the
    // first show; anything else is ignored.
    explicit PlaceSelectionWidget(QObject* parent);
    // The places to leave out, before the first show.
    Q_INVOKABLE void setPlacesToExclude(const QVariantList& places) { placesToExclude_ = places; }
    ~PlaceSelectionWidget() override;

    // The list's filter for a search text (see the class comment); null when
    // there is neither a text nor an exclusion.
    Platform::Predicate predicateForSearchString(const QString& text) const;

    // The selected places (empty before the first show).
    Q_INVOKABLE QVariantList selectedPlaces() const;
    // Before the list is filled (not shown yet, or fetched nothing yet) the
    // last of places is selected once the list has been filled; otherwise
    // places become the selection. An empty list clears the selection.
    Q_INVOKABLE void setSelectedPlaces(const QVariantList& places);

    QString commitButtonTitle() const { return commitButtonTitle_; }
    // A null title keeps the button's title.
    Q_INVOKABLE void setCommitButtonTitle(const QString& title);
    bool supportsMultiselection() const { return supportsMultiselection_; }
    Q_INVOKABLE void setSupportsMultiselection(bool flag);

    Q_INVOKABLE void rowDoubleClicked(QObject* sender = nullptr);

    QString nibName() const override;
    void nibDidLoad() override;

    // --- parts (null before the first show)
    const QVariantList& placesToExclude() const { return placesToExclude_; }
    PreferenceSavingArrayController* arrayController() const { return arrayController_.data(); }
    Platform::Button* commitButton() const { return commitButton_.data(); }

    static void registerNib();

protected:
    Platform::ArrayController* pickerArrayController() const override;
    Platform::Predicate pickerPredicate(const QString& searchText) const override { return predicateForSearchString(searchText); }
    bool hasChosenObject() const override { return !selectedPlaces().isEmpty(); }

private:
    void selectionDidChange();

    QVariantList placesToExclude_;
    bool supportsMultiselection_ = false;
    QString commitButtonTitle_;
    // A preselection made before the nib was loaded.
    QVariant placeToSelectFirst_;
    QPointer<PreferenceSavingArrayController> arrayController_;
    quint64 selectionObserver_ = 0;
    QPointer<Platform::Button> commitButton_;
};
