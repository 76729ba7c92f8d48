#pragma once

#include "Classes/SharedSubViews/BaseLargeObjectsListWidget.h"

namespace Platform {
class Window;
}
class LargeToDoListWidget;
class ToDo;

// Adopted by the pane that opens the large to-do list (a QObject).
class LargeToDoListWidgetDelegateProtocol {
public:
    virtual ~LargeToDoListWidgetDelegateProtocol() = default;
    // The picked to-do; the widget closes right after.
    virtual void largeToDoListWidget(LargeToDoListWidget* widget, ToDo* toDo) = 0;
};

// A popover listing every to-do of a tree in a searchable, sortable table, to
// pick one, add one or remove the selected ones. Made, shown and released like
// the other large lists; it lives while it is shown.
//
// The sort is stored under "LargeToDoListWidgetArrayController" (default:
// "title" ascending). The search matches every word (split at blanks) in the
// title, ignoring case and diacritics, the words being values of the filter;
// the empty-list help text shows only while no search is active.
//
// Select is enabled with exactly one selected to-do. Add makes a new to-do and
// selects it (clearing a search first, which would hide the untitled to-do);
// the list stays open. Remove deletes every selected to-do without a
// question, as one undo step.
class LargeToDoListWidget : public BaseLargeObjectsListWidget {
    Q_OBJECT
public:
    static inline const QString KeyForPreferences = QStringLiteral("LargeToDoListWidgetArrayController");

    // The context must outlive the widget; windowForSheet is kept for the
    // caller's sheets.
    LargeToDoListWidget(Platform::ManagedObjectContext* context, ToDo* toDoToSelectFirst, Platform::Window* windowForSheet,
                        QObject* parent = nullptr);
    ~LargeToDoListWidget() override;

    Q_INVOKABLE void selectToDo(QObject* sender = nullptr);
    Q_INVOKABLE void addToDo(QObject* sender = nullptr);
    Q_INVOKABLE void removeToDo(QObject* sender = nullptr);

    // None for a text without words, else every word in the title.
    static Platform::Predicate searchPredicateForString(const QString& text);

    QString nibName() const override;
    void nibDidLoad() override;
    // Fits the columns to the table's shown width as well.
    void widgetDidOpen() override;

    Platform::Window* windowForSheet() const { return windowForSheet_.data(); }
    QObject* largeToDoListWidgetDelegate() const { return delegate_.data(); }
    // Not owned; it adopts LargeToDoListWidgetDelegateProtocol.
    void setLargeToDoListWidgetDelegate(QObject* delegate) { delegate_ = delegate; }

    // --- parts (null before the first show)
    PreferenceSavingArrayController* toDoArrayController() const { return arrayController_.data(); }
    AquaSelectionContextualTableView* toDoListTableView() const { return table_.data(); }
    Platform::Button* selectButton() const { return selectButton_.data(); }
    Platform::Button* addButton() const { return addButton_.data(); }
    Platform::Button* removeButton() const { return deleteButton_.data(); }

    static void registerNib();

protected:
    Platform::Predicate searchPredicate(const QString& text) const override { return searchPredicateForString(text); }
    void selectionDidChange() override;

private:
    QPointer<Platform::Window> windowForSheet_;
};
