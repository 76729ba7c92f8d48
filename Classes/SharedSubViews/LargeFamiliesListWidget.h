#pragma once

#include "Classes/SharedSubViews/LargePersonsListWidget.h"

class Family;
class LargeFamiliesListWidget;

// Adopted by the pane that opens the large family list (a QObject).
class LargeFamiliesListWidgetDelegateProtocol {
public:
    virtual ~LargeFamiliesListWidgetDelegateProtocol() = default;
    // The chosen or newly created family (null when nothing was selected);
    // the widget closes right after.
    virtual void largeFamiliesListWidget(LargeFamiliesListWidget* widget, Family* family) = 0;
};

// A popover listing every family of a tree in a searchable, sortable table,
// to pick one, add one or delete the selected ones. Made, shown and released
// like LargePersonsListWidget. Columns (order, widths) are stored under
// "LargeFamiliesListWidgetTableView", the sort under "LargeFamiliesListWidget"
// (default: "man.cached_fullNameForSorting" ascending).
//
// The search words are compared as values (see LargePersonsListWidget).
// Deleting removes all selected families at once without a question, as one
// undo step that brings every one of them back with its partners' and
// children's relations.
class LargeFamiliesListWidget : public BaseLargeObjectsListWidget {
    Q_OBJECT
public:
    static inline const QString TableAutosaveName = QStringLiteral("LargeFamiliesListWidgetTableView");
    static inline const QString KeyForPreferences = QStringLiteral("LargeFamiliesListWidget");

    // The context must outlive the widget.
    LargeFamiliesListWidget(Platform::ManagedObjectContext* context, Family* familyToSelectFirst, QObject* parent = nullptr);
    ~LargeFamiliesListWidget() override;

    Q_INVOKABLE void addFamily(QObject* sender = nullptr);
    Q_INVOKABLE void removeFamily(QObject* sender = nullptr);
    Q_INVOKABLE void selectFamily(QObject* sender = nullptr);

    // The filter for a search text: none for an empty text, everyone for
    // spaces only, else every word in one of the searched fields.
    static Platform::Predicate searchPredicateForString(const QString& text);

    QString nibName() const override;
    void nibDidLoad() override;

    QObject* largeFamiliesListWidgetDelegate() const { return delegate_.data(); }
    // Not owned; it adopts LargeFamiliesListWidgetDelegateProtocol.
    void setLargeFamiliesListWidgetDelegate(QObject* delegate) { delegate_ = delegate; }

    // --- parts, for the panes' tests (null before the first show)
    PreferenceSavingArrayController* familyArrayController() const { return arrayController_.data(); }
    AquaSelectionContextualTableView* familyListTableView() const { return table_.data(); }
    Platform::Button* selectFamilyButton() const { return selectButton_.data(); }
    Platform::Button* addFamilyButton() const { return addButton_.data(); }
    Platform::Button* deleteFamilyButton() const { return deleteButton_.data(); }

    static void registerNib();

protected:
    Platform::Predicate searchPredicate(const QString& text) const override { return searchPredicateForString(text); }

private:
    void hand(Family* family);
};
