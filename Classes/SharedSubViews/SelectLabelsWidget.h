#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Platform/Store/ManagedObject.h"

#include <QList>
#include <QPointer>

class CheckBoxSelectionView;
namespace Platform {
class ManagedObjectContext;
class Window;
} // namespace Platform

// The popover in which the labels of one record (an event, a fact, a note, a
// cited source) and its private flag are ticked: every label of the tree
// (sorted by title) and, last, the private row ("PRIVATE"). Built in code,
// 250 by 300 points, with an "edit labels" button below the list.
//
// Every click reports both values at once: the changes action receives the
// set of ticked labels and the widget, the private action the flag (a bool
// QVariant) and the widget; both are sent on every change, whichever row
// changed. Actions are selectors of Q_INVOKABLE methods taking
// (const QVariant& value, QObject* widget): the labels come as a QVariantList
// of ManagedObjectRef (Platform::toVariant). A ticked label that no longer
// resolves in the context is left out. The caller keeps the record in the
// widget's user data and writes the values into it.
//
// The edit button closes the widget and opens the labels editor on
// windowForSheet (not retained). The context is held while the widget lives.
class SelectLabelsWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    static inline const QString PrivateIdentifier = QStringLiteral("PRIVATE");

    SelectLabelsWidget(const QList<Platform::ManagedObjectRef>& selectedLabels, bool isPrivate,
                       Platform::ManagedObjectContext* context, Platform::Window* windowForSheet,
                       QObject* parent = nullptr);
    ~SelectLabelsWidget() override;

    QObject* changesTarget() const { return changesTarget_.data(); }
    void setChangesTarget(QObject* target) { changesTarget_ = target; }
    QString changesAction() const { return changesAction_; }
    void setChangesAction(const QString& action) { changesAction_ = action; }
    QObject* isPrivateChangesTarget() const { return isPrivateChangesTarget_.data(); }
    void setIsPrivateChangesTarget(QObject* target) { isPrivateChangesTarget_ = target; }
    QString isPrivateChangesAction() const { return isPrivateChangesAction_; }
    void setIsPrivateChangesAction(const QString& action) { isPrivateChangesAction_ = action; }

    Platform::ManagedObjectContext* managedObjectContext() const;
    Platform::Window* windowForSheet() const;
    CheckBoxSelectionView* checkBoxSelectionView() const;

    // The check-box view's change action.
    Q_INVOKABLE void checkBoxSelectionViewChanged(QObject* sender);
    // Closes the widget, then opens the labels editor on windowForSheet.
    Q_INVOKABLE void openEditLabelsSheet(QObject* sender = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
    QPointer<QObject> changesTarget_;
    QString changesAction_;
    QPointer<QObject> isPrivateChangesTarget_;
    QString isPrivateChangesAction_;
};
