#pragma once

#include "Platform/Store/Predicate.h"
#include "Platform/UI/TableModels.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/SharedSubViews/LargeListContentView.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QPointer>

class AquaSelectionContextualTableView;
namespace Platform {
class ArrayController;
class Button;
class NibContext;
class TextField;
} // namespace Platform

// The content of a picker: the large lists' content with the search field
// across the whole width.
using SelectionWidgetContentView = LargeListContentView;

// What every object picker does alike: it is set up with the tree's context
// (also after being made by name), filters its list by the search field with
// the subclass's predicate, commits on Return while something is chosen
// (Return is always consumed; Delete does nothing), and on opening fits the
// table, focuses the search field and counts the opening under its class name.
class BaseSelectionWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    // The context (a ManagedObjectContext) for pickers made by name; anything
    // else is ignored. Not held: it must outlive the widget.
    Q_INVOKABLE void setUpWithManagedObjectContext(QObject* context);
    Q_INVOKABLE void searchFieldChanged(QObject* sender = nullptr);
    Q_INVOKABLE bool keyPressed(QString characters);
    Q_INVOKABLE bool aquaSelectionContextualTableViewPerformDeleteAction() { return false; }
    void widgetDidOpen() override;

    // --- parts (null before the first show)
    Platform::ManagedObjectContext* context() const { return context_.data(); }
    Platform::TextField* searchField() const { return searchField_.data(); }
    AquaSelectionContextualTableView* tableView() const { return tableView_.data(); }

protected:
    BaseSelectionWidget(Platform::ManagedObjectContext* context, QObject* parent);

    virtual Platform::ArrayController* pickerArrayController() const = 0;
    virtual Platform::Predicate pickerPredicate(const QString& searchText) const = 0;
    virtual bool hasChosenObject() const = 0;

    QPointer<Platform::ManagedObjectContext> context_;
    QPointer<Platform::TextField> searchField_;
    QPointer<AquaSelectionContextualTableView> tableView_;
};

// What the object pickers (person, place, source, object and media selection
// widgets) share: the content of their nibs, built in code, and the pieces of
// their search filters.
namespace SelectionWidgetSupport {

// The localised text of key in the default table.
QString text(const char* key);

// An image column, 20 points wide; a header image replaces the title (which
// becomes its tool tip).
Platform::TableColumn iconColumn(const QString& identifier, const char* titleKey, const QString& keyPath,
                                 const QString& headerImageName = QString());
Platform::TableColumn textColumn(const QString& identifier, const char* titleKey, const QString& keyPath, double width,
                                 const QString& sortKey = QString());

struct NibParts {
    SelectionWidgetContentView* content = nullptr;
    Platform::TextField* searchField = nullptr;
    AquaSelectionContextualTableView* table = nullptr;
    Platform::Button* cancelButton = nullptr;
    Platform::Button* commitButton = nullptr; // null when the nib has none
};

// Builds a picker's content in a nib: the search field ("searchField") along
// the top, the table over controller (a child of the content view, after the
// table, so that it outlives the rows it feeds), and along the bottom the
// cancel button ("cancelButton", the owner's cancel:) and, when
// commitButtonName is not empty, the commit button of that name (the owner's
// commit:, titled "_Common_SelectButton"). The table's keyboard delegate is
// the owner, and the content becomes the owner's "contentView". The
// controller selects nothing by itself: the user chooses.
NibParts buildContent(Platform::NibContext& context, Platform::ArrayController* controller,
                      const QList<Platform::TableColumn>& columns, const QString& commitButtonName,
                      const QSizeF& size = QSizeF(460, 320));

// The words of a typed search: the text trimmed of blanks and line breaks,
// split at every single blank, empty words skipped.
QStringList searchWords(const QString& text);

// Every word contained in the text at keyPath, ignoring case and diacritics;
// each word is bound as a value. Null for no words.
Platform::Predicate everyWordContainedIn(const QString& keyPath, const QStringList& words);

// The object is none of objects (Ref<Object> values); null for no objects.
Platform::Predicate notAmong(const QVariantList& objects);

// Once the popover is shown (the table has its real width): fits the
// table's columns to it and gives the search field the keyboard focus.
void pickerDidOpen(Platform::TextField* field, AquaSelectionContextualTableView* table);

} // namespace SelectionWidgetSupport
