#pragma once

#include "Classes/SharedSubViews/BaseLargeObjectsListWidget.h"

class LargeSourcesListWidget;
class Source;

// Adopted by the pane that opens the large source list (a QObject).
class LargeSourcesListWidgetDelegateProtocol {
public:
    virtual ~LargeSourcesListWidgetDelegateProtocol() = default;
    // The picked source; the widget closes right after.
    virtual void largeSourcesListWidget(LargeSourcesListWidget* widget, Source* source) = 0;
};

// A popover listing every source of a tree in a searchable, sortable table,
// to pick one, add one or remove the selected ones. Made, shown and released
// like the other large lists; it lives while it is shown.
//
// The sort is stored under "LargeSourcesListWidget__ArrayControllerPreferences"
// (default: "title" ascending), the columns under "LargeSourcesListWidget".
// The search matches every word (split at blanks) in the title, ignoring case
// and diacritics; the words are values of the filter, never its syntax.
//
// Select is enabled with exactly one selected source, remove with at least
// one; both keep their state until the selection first changes. Add makes a
// new source and selects it (clearing a search first, which would hide the
// untitled source); the list stays open. Remove deletes every selected source
// without a question, as one undo step.
class LargeSourcesListWidget : public BaseLargeObjectsListWidget {
    Q_OBJECT
public:
    static inline const QString TableAutosaveName = QStringLiteral("LargeSourcesListWidget");
    static inline const QString KeyForPreferences = QStringLiteral("LargeSourcesListWidget__ArrayControllerPreferences");

    // The context must outlive the widget.
    LargeSourcesListWidget(Platform::ManagedObjectContext* context, Source* sourceToSelectFirst, QObject* parent = nullptr);
    ~LargeSourcesListWidget() override;

    Q_INVOKABLE void addSource(QObject* sender = nullptr);
    Q_INVOKABLE void removeSource(QObject* sender = nullptr);
    // The select button's action and the table's double action (a double
    // click on no row does nothing).
    Q_INVOKABLE void selectSource(QObject* sender = nullptr);

    // None for a text without words, else every word in the title.
    static Platform::Predicate searchPredicateForString(const QString& text);

    QString nibName() const override;
    void nibDidLoad() override;
    // Fits the columns to the table's shown width as well.
    void widgetDidOpen() override;

    QObject* largeSourcesListWidgetDelegate() const { return delegate_.data(); }
    // Not owned; it adopts LargeSourcesListWidgetDelegateProtocol.
    void setLargeSourcesListWidgetDelegate(QObject* delegate) { delegate_ = delegate; }

    // --- parts (null before the first show)
    PreferenceSavingArrayController* sourcesArrayController() const { return arrayController_.data(); }
    AquaSelectionContextualTableView* sourcesListTableView() const { return table_.data(); }
    Platform::Button* selectButton() const { return selectButton_.data(); }
    Platform::Button* addButton() const { return addButton_.data(); }
    Platform::Button* removeButton() const { return deleteButton_.data(); }

    static void registerNib();

protected:
    Platform::Predicate searchPredicate(const QString& text) const override { return searchPredicateForString(text); }
    void selectionDidChange() override;
};
