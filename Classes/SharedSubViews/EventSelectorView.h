#pragma once

#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TableDataSource.h"
#include "Platform/UI/View.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

// Chooses the event types a chart or report includes: an outline with two
// groups, person events ("PersonEvent") and family events ("FamilyEvent"),
// each listing every event type of the framework's catalogue (by event key,
// "_PersonEvent_Birth") with a check box, the group's own box ticking or
// unticking the whole group (off: none ticked, on: all, mixed: some). Buttons
// below tick all, untick all, or return to the standard set.
//
// The value is the set of ticked event keys of both groups:
//   - Binding "enabledEventIdentifiers" (exposed; bind it with
//     Platform::bind(selector, "enabledEventIdentifiers", optionsController,
//     "selection.enabledEventIdentifiers") once the selector is set up, and
//     unbind it before the controller goes). The bound list replaces the
//     standard set as soon as the binding is made and whenever it changes;
//     that arrival reloads the boxes and reports nothing (no callback, no
//     write-back). Every change the selector makes itself (a click, the
//     buttons, activateAll/deactivateAll/reset/setUsesAllEventsAsStandard)
//     writes the whole set back to the bound key path as a list of strings
//     in no defined order.
//   - Callback: after every such change the changes target's changes action
//     (`Q_INVOKABLE void name(QObject* sender)`, action spelled "name:") is
//     sent with the selector, when the target answers it.
//   - Keys that arrive through the binding but are not in the catalogue stay
//     in the set (and are written back) but are never shown.
//
// Standard set: BaseDiagramGenerator::standardEvents(), or, after
// setUsesAllEventsAsStandard(true), every person and then every family key.
//
// Set-up: a nib that holds the selector sends awakeFromNib; a caller making
// one in code uses create() (or calls awakeFromNib itself). Before the set-up
// the selector is empty and its set is empty.
//
// Main thread only.
class EventSelectorView : public Platform::View, public Platform::OutlineViewDataSource {
    Q_OBJECT
    Q_CLASSINFO("exposedBindings", "enabledEventIdentifiers")
public:
    static inline const QString EnabledEventIdentifiersBinding = QStringLiteral("enabledEventIdentifiers");
    // The two group items of the outline.
    static inline const QString PersonEventGroup = QStringLiteral("PersonEvent");
    static inline const QString FamilyEventGroup = QStringLiteral("FamilyEvent");
    // The outline's columns.
    static inline const QString EventNameColumn = QStringLiteral("eventName");
    static inline const QString ShowColumn = QStringLiteral("show");

    explicit EventSelectorView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~EventSelectorView() override;
    // A selector of that frame, set up.
    static EventSelectorView* create(const QRectF& frame, QWidget* parent = nullptr);

    // Sets the view up once (later calls, such as the one its own nib sends,
    // do nothing): sorted keys, the nib "EventSelectorView" filling the view,
    // both groups expanded, the standard set ticked.
    Q_INVOKABLE void awakeFromNib();

    // --- Actions (the nib's buttons); each reports the change.
    Q_INVOKABLE void activateAll(QObject* sender = nullptr);
    Q_INVOKABLE void deactivateAll(QObject* sender = nullptr);
    Q_INVOKABLE void reset(QObject* sender = nullptr);

    QStringList standardEvents() const;
    bool usesAllEventsAsStandard() const { return usesAllEventsAsStandard_; }
    // Stores the flag, ticks the standard set and reports the change.
    void setUsesAllEventsAsStandard(bool flag);

    // Reloads the outline, tells the changes target and writes the set to
    // the binding.
    void enabledEventIdentifiersChanged();

    // The ticked keys, in no defined order.
    QStringList enabledEventIdentifiers() const;
    // Replaces the ticked keys and reloads; reports nothing (the way a bound
    // value arrives). Non-strings in the list are ignored.
    Q_INVOKABLE void setEnabledEventIdentifiers(const QVariant& identifiers);
    void setEnabledEventIdentifiers(const QStringList& identifiers);
    bool isEventIdentifierEnabled(const QString& identifier) const { return enabledEventIdentifiersSet_.contains(identifier); }

    // 0 when the list is empty or none is ticked, 1 when all are, -1 when some are.
    int checkEventIdentifiersArrayStatus(const QStringList& identifiers) const;

    // The keys of each group, sorted by their text in the "EventStrings" table.
    const QStringList& sortedPersonEventIdentifiers() const { return sortedPersonEventIdentifiers_; }
    const QStringList& sortedFamilyEventIdentifiers() const { return sortedFamilyEventIdentifiers_; }

    QObject* changesTarget() const { return changesTarget_.data(); }
    void setChangesTarget(QObject* target) { changesTarget_ = target; }
    QString changesAction() const { return changesAction_; }
    void setChangesAction(const QString& action) { changesAction_ = action; }

    // --- Nib outlets (null before the set-up)
    Platform::View* contentView() const { return contentView_.data(); }
    Q_INVOKABLE void setContentView(Platform::View* view) { contentView_ = view; }
    AquaSelectionOutlineView* eventsOutlineView() const { return eventsOutlineView_.data(); }
    Q_INVOKABLE void setEventsOutlineView(QObject* outline);

    // --- Outline data source and delegate
    int outlineViewNumberOfChildrenOfItem(Platform::OutlineView* outlineView, const QVariant& item) override;
    QVariant outlineViewChild(Platform::OutlineView* outlineView, int index, const QVariant& item) override;
    bool outlineViewIsItemExpandable(Platform::OutlineView* outlineView, const QVariant& item) override;
    // "eventName": the group's title (bold 12-point attributed string) or the
    // event's name; "show": the group's status (0, 1, -1) or whether the
    // event is ticked; other columns: nothing.
    QVariant outlineViewObjectValue(Platform::OutlineView* outlineView, const Platform::TableColumn& column,
                                    const QVariant& item) override;
    // A click on a "show" box: a group all ticked is unticked, any other
    // group ticked whole; an event toggles. Then the change is reported.
    void outlineViewSetObjectValue(Platform::OutlineView* outlineView, const QVariant& value,
                                   const Platform::TableColumn& column, const QVariant& item) override;
    bool outlineViewShouldEditTableColumn(Platform::OutlineView* outlineView, const Platform::TableColumn& column,
                                          const QVariant& item) override;
    // 18 points for the groups, 14 for the events.
    double outlineViewHeightOfRowByItem(Platform::OutlineView* outlineView, const QVariant& item) override;
    bool outlineViewRowsHaveUniformHeight(Platform::OutlineView* outlineView) override;

    // "EventSelectorView.nib": the outline (columns "eventName" and "show")
    // above the three buttons. Registered by the library's registration and
    // by the set-up.
    static void registerNib();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    const QStringList* identifiersOfGroup(const QVariant& item) const;
    void replaceSet(const QStringList& identifiers);
    void reloadOutline();

    QPointer<Platform::View> contentView_;
    QPointer<AquaSelectionOutlineView> eventsOutlineView_;
    QList<Platform::QObjectPointer> topLevelObjectsFromNib_;
    QStringList sortedPersonEventIdentifiers_;
    QStringList sortedFamilyEventIdentifiers_;
    QSet<QString> enabledEventIdentifiersSet_;
    bool usesAllEventsAsStandard_ = false;
    bool setUp_ = false;
    QPointer<QObject> changesTarget_;
    QString changesAction_;
};
