#pragma once

#include "OrvantaCore/Services/HistoryDatabase.h"
#include "Platform/Base/Object.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class AquaSelectionContextualTableView;
namespace Platform {
class ArrayController;
}

// One row of the selector: a category of the shared history database and
// whether it is ticked (ticked when made). Keys: "historyCategory",
// "enabled" (observable), "localizedName".
class HistoryDatabaseCategorySelectorViewCategoryWrapper : public Platform::Object {
public:
    explicit HistoryDatabaseCategorySelectorViewCategoryWrapper(HistoryCategoryRef category);

    HistoryCategory* historyCategory() const { return historyCategory_.get(); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    QString localizedName() const;
    // The category's "name", read once: it stays readable after a rebuild
    // of the database has deleted the category.
    const QString& categoryName() const { return name_; }

    QVariant valueForKey(const QString& key) const override;

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override;

private:
    HistoryCategoryRef historyCategory_;
    QString name_;
    bool enabled_ = true;
};
using HistoryDatabaseCategorySelectorViewCategoryWrapperRef =
    Platform::Ref<HistoryDatabaseCategorySelectorViewCategoryWrapper>;

// A check list of the categories of the shared history database (icon,
// name, box), sorted by their localised names, with Select All and Select
// None below. Its value is the list of the ticked categories' names ("name",
// the identifier the settings keep), in the database's fetch order.
//
//   - Binding "enabledHistoryCategories" (exposed): bind it with
//     Platform::bind(selector, "enabledHistoryCategories", controller,
//     "selection.enabledHistoryCategories") and unbind it before the
//     controller goes. A bound list ticks exactly the categories it names
//     (names no category has are ignored); a null value (or a controller's
//     marker) leaves the ticks as they are. Each arrival also notifies the
//     changes target. Every change made here (a box, the buttons,
//     setEnabledHistoryCategories, activateAll/deactivateAll) writes the
//     whole list back to the bound key path.
//   - Callback: after every change the changes action (`Q_INVOKABLE void
//     name(QObject* sender)`, spelled "name:") is sent to the changes target
//     with the selector, when the target answers it; otherwise it is skipped.
//
// The constructor loads the nib and lists the categories, every one ticked.
// When the database is rebuilt (HistoryDatabaseDidChange) the rows are made
// again: a category keeps its tick by name, a new one comes ticked; the
// value is not reported. Main thread only.
class HistoryDatabaseCategorySelectorView : public Platform::View {
    Q_OBJECT
    Q_CLASSINFO("exposedBindings", "enabledHistoryCategories")
public:
    static inline const QString EnabledHistoryCategoriesBinding = QStringLiteral("enabledHistoryCategories");
    static inline const QString NibName = QStringLiteral("HistoryDatabaseCategorySelectorView");
    // The table's columns.
    static inline const QString EnabledColumn = QStringLiteral("enabled");
    static inline const QString IconColumn = QStringLiteral("icon");
    static inline const QString NameColumn = QStringLiteral("localizedName");

    explicit HistoryDatabaseCategorySelectorView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~HistoryDatabaseCategorySelectorView() override;

    // One ticked row per category of the shared database, in fetch order,
    // shown sorted by "localizedName".
    void rebuildCategories();

    QStringList enabledHistoryCategories() const;
    // Ticks exactly the named categories, then reports the change. An
    // invalid value (none) changes no tick but reports all the same;
    // non-strings in a list are ignored.
    Q_INVOKABLE void setEnabledHistoryCategories(const QVariant& names);
    void setEnabledHistoryCategories(const QStringList& names);
    // Every row on or off; reports nothing.
    void setEnabledStateForAllEvents(bool enabled);

    // --- Actions (the nib's buttons and boxes)
    Q_INVOKABLE void activateAll(QObject* sender = nullptr);
    Q_INVOKABLE void deactivateAll(QObject* sender = nullptr);
    // Tells the changes target, then writes the list to the binding.
    Q_INVOKABLE void enabledHistoryCategoriesChanged(QObject* sender = nullptr);

    QObject* changesTarget() const { return changesTarget_.data(); }
    void setChangesTarget(QObject* target) { changesTarget_ = target; }
    QString changesAction() const { return changesAction_; }
    void setChangesAction(const QString& action) { changesAction_ = action; }

    // The rows in content (fetch) order.
    QList<HistoryDatabaseCategorySelectorViewCategoryWrapperRef> categoryWrappers() const;

    // --- Nib outlets
    Platform::View* contentView() const { return contentView_.data(); }
    Q_INVOKABLE void setContentView(Platform::View* view) { contentView_ = view; }
    AquaSelectionContextualTableView* tableView() const { return tableView_.data(); }
    Q_INVOKABLE void setTableView(QObject* table);
    Platform::ArrayController* categoriesArrayController() const { return categoriesArrayController_.data(); }
    Q_INVOKABLE void setCategoriesArrayController(QObject* controller);

    // "HistoryDatabaseCategorySelectorView.nib": the table (columns
    // "enabled", "icon", "localizedName") over the array controller, above
    // the two buttons. Registered by the library's registration and by the
    // constructor.
    static void registerNib();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<Platform::View> contentView_;
    QPointer<AquaSelectionContextualTableView> tableView_;
    QPointer<Platform::ArrayController> categoriesArrayController_;
    QList<Platform::QObjectPointer> topLevelObjectsFromNib_;
    QPointer<QObject> changesTarget_;
    QString changesAction_;
};
