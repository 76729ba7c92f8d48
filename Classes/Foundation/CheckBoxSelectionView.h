#pragma once

#include "Platform/UI/View.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <QTableView>

// A header-less list of rows with a check box, an icon and a label, keyed by
// identifiers. Changes go to a target and action (with the view as sender)
// and through the "checkedIdentifiers" binding.
//
// The binding is the view's own: bind("checkedIdentifiers", object, keyPath)
// shows the object's list at the key path (and follows its changes), and the
// view writes the checked identifiers back there as a list whenever the user
// changes a check box.
class CheckBoxSelectionView : public Platform::View {
    Q_OBJECT
public:
    static inline const QString CheckedIdentifiersBinding = QStringLiteral("checkedIdentifiers");
    static inline const QString CheckboxColumn = QStringLiteral("checkbox");
    static inline const QString IconColumn = QStringLiteral("icon");
    static inline const QString LabelColumn = QStringLiteral("label");
    static constexpr double fixedColumnWidth = 24;

    explicit CheckBoxSelectionView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~CheckBoxSelectionView() override;

    // --- Checked identifiers (no defined order).
    QVariantList checkedIdentifiers() const { return checkedIdentifiersSet_; }
    void setCheckedIdentifiers(const QVariantList& identifiers);
    bool isChecked(const QVariant& identifier) const;

    // --- Rows
    void addRowWithIdentifier(const QVariant& identifier, const QString& label, const QImage& icon, bool checked);
    void finishedAdding();
    void sortRowsByLabel();
    const QList<QVariantMap>& items() const { return items_; }

    // --- Data source and delegate
    int numberOfRowsInTableView(QTableView* tableView) const;
    QVariant tableViewObjectValue(QTableView* tableView, const QString& column, int row) const;
    void tableViewSetObjectValue(QTableView* tableView, const QVariant& value, const QString& column, int row);
    void tableViewSelectionIsChanging();

    // Tells the target (when it answers the action), then the binding.
    void selectionChanged();

    QObject* changesTarget() const { return changesTarget_.data(); }
    void setChangesTarget(QObject* target) { changesTarget_ = target; }
    QString changesAction() const { return changesAction_; }
    void setChangesAction(const QString& action) { changesAction_ = action; }

    // --- The "checkedIdentifiers" binding. Answers false (logged) for any
    // other binding or an object without key-value coding.
    bool bind(const QString& binding, const QVariant& observable, const QString& keyPath);
    bool bind(const QString& binding, QObject* observable, const QString& keyPath);
    void unbind(const QString& binding);
    bool isBound() const { return boundObject_.isValid(); }

    QTableView* tableView() const { return tableView_.data(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void reloadData();
    void observeBoundObject();

    QPointer<QTableView> tableView_;
    QList<QVariantMap> items_;
    QVariantList checkedIdentifiersSet_;
    QPointer<QObject> changesTarget_;
    QString changesAction_;
    // The binding.
    QVariant boundObject_;
    QString boundKeyPath_;
    QObject* bindingObserverOwner_ = nullptr;
    bool writingBinding_ = false;
};
