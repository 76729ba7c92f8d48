#pragma once

#include "Classes/SharedSubViews/BaseLargeObjectsListWidget.h"
#include "Classes/SharedSubViews/EditPlacesSheetPane_MergePlacesSheet.h"

#include <memory>

namespace Platform {
class Window;
}
class LargePlacesListWidget;
class Place;

// Adopted by the pane that opens the large place list (a QObject).
class LargePlacesListWidgetDelegateProtocol {
public:
    virtual ~LargePlacesListWidgetDelegateProtocol() = default;
    // The picked place, or the surviving place of a merge.
    virtual void largePlacesListWidget(LargePlacesListWidget* widget, Place* place) = 0;
};

// A popover listing every place of a tree in a searchable, sortable table, to
// pick one or to merge several. Made, shown and released like the other large
// lists; it lives while it is shown, and also while its merge sheet is open.
//
// The sort is stored under "LargePlacesListWidgetArrayController" (default:
// "place" ascending). The search matches every word (split at blanks) in the
// location text, ignoring case and diacritics, the words being values of the
// filter; the empty-list help text shows only while no search is active.
//
// Select is enabled with exactly one selected place, merge with two or more.
// Merge opens the merge sheet on windowForSheet (which closes the popover);
// the place the user keeps there is handed to the delegate as if picked.
class LargePlacesListWidget : public BaseLargeObjectsListWidget, public EditPlacesSheetPane_MergePlacesSheetDelegate {
    Q_OBJECT
public:
    static inline const QString KeyForPreferences = QStringLiteral("LargePlacesListWidgetArrayController");

    // The context must outlive the widget; windowForSheet is where the merge
    // sheet opens (no merging without one).
    LargePlacesListWidget(Platform::ManagedObjectContext* context, Place* placeToSelectFirst,
                          Platform::Window* windowForSheet, QObject* parent = nullptr);
    ~LargePlacesListWidget() override;

    Q_INVOKABLE void selectPlace(QObject* sender = nullptr);
    Q_INVOKABLE void mergePlaces(QObject* sender = nullptr);

    // EditPlacesSheetPane_MergePlacesSheetDelegate
    void mergePlacesSheet(EditPlacesSheetPane_MergePlacesSheet* sheet, Place* resultingPlace) override;
    void mergePlacesSheetWillClose(EditPlacesSheetPane_MergePlacesSheet* sheet) override;

    // None for a text without words, else every word in the location text.
    static Platform::Predicate searchPredicateForString(const QString& text);

    QString nibName() const override;
    void nibDidLoad() override;
    // Fits the columns to the table's shown width as well.
    void widgetDidOpen() override;

    Platform::Window* windowForSheet() const { return windowForSheet_.data(); }
    QObject* largePlacesListWidgetDelegate() const { return delegate_.data(); }
    // Not owned; it adopts LargePlacesListWidgetDelegateProtocol.
    void setLargePlacesListWidgetDelegate(QObject* delegate) { delegate_ = delegate; }

    // --- parts (null before the first show)
    PreferenceSavingArrayController* placesArrayController() const { return arrayController_.data(); }
    AquaSelectionContextualTableView* placesListTableView() const { return table_.data(); }
    Platform::Button* selectButton() const { return selectButton_.data(); }
    Platform::Button* mergePlacesButton() const { return mergeButton_.data(); }
    // The open merge sheet, if any.
    EditPlacesSheetPane_MergePlacesSheet* mergePlacesSheet() const { return mergeSheet_.get(); }

    static void registerNib();

protected:
    Platform::Predicate searchPredicate(const QString& text) const override { return searchPredicateForString(text); }
    void selectionDidChange() override;
    // Holds off its deletion while the merge sheet is open.
    bool event(QEvent* event) override;

private:
    void endKeepingAlive();

    QPointer<Platform::Window> windowForSheet_;
    QPointer<Platform::Button> mergeButton_;
    std::shared_ptr<EditPlacesSheetPane_MergePlacesSheet> mergeSheet_;
    bool keptAliveForSheet_ = false;
    bool deletionPending_ = false;
};
