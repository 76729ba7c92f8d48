#pragma once

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/Object.h"
#include "Platform/UI/ArrayController.h"

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace Platform {
class Document;
class Window;
}

// One row of the backups list: the values the backup manager shows for a
// backup, readable by key ("icon", "name", "date", "dateForSorting",
// "version", "url") so that the list can sort it like any object.
class BackupManagerSheetRow : public Platform::Object {
public:
    explicit BackupManagerSheetRow(QVariantMap values) : values_(std::move(values)) {}
    const QVariantMap& values() const { return values_; }
    QVariant valueForKey(const QString& key) const override { return values_.value(key); }

private:
    QVariantMap values_;
};

// The dialog listing every backup of every tree, newest first, from which the
// user deletes a backup or restores one. Opened as a sheet on the start-up
// window; it keeps itself alive while shown.
//
// Both commands ask first (Cancel is the default button) and then work on the
// last selected row behind a progress sheet. A delete keeps the dialog open
// and lists the backups again; a restore closes it. A restore is refused while
// the tree it would restore is open in this application; failures of either
// are reported in an alert on the dialog, which then stays open.
class BackupManagerSheet : public BaseSheet {
    Q_OBJECT
public:
    static constexpr const char* kNibName = "BackupManagerSheet";

    BackupManagerSheet();
    ~BackupManagerSheet() override;

    // Registers the nib and makes the dialog.
    static std::shared_ptr<BackupManagerSheet> createSheet();
    // Registers the nib "BackupManagerSheet" (once).
    static void registerNib();

    // --- BaseSheet hooks
    QString nibName() const override { return QString::fromLatin1(kNibName); }
    QString titleForHeader() const override;
    void nibDidLoad() override;
    bool isResizable() const override { return true; }
    QSizeF minSheetSize() const override { return QSizeF(560, 360); }

    // Fills the list from the backup manager (every tree, each tree's backups).
    void update();

    // --- actions
    Q_INVOKABLE void delete_(QObject* sender = nullptr);
    void deleteAlertDidEnd(int returnCode);
    Q_INVOKABLE void restore(QObject* sender = nullptr);
    void restoreAlertDidEnd(int returnCode);
    // The list's Delete key asks as the Delete button does.
    Q_INVOKABLE bool aquaSelectionContextualTableViewPerformDeleteAction();

    // The row of a backup: "icon", "name", "date", "dateForSorting", "version", "url".
    static QVariantMap rowForBackupURL(const QString& url);
    // The trees a backup is a copy of: the tree of its name in the local
    // databases folder and the package it was made from.
    static QStringList treePathsForBackupURL(const QString& url);
    // The open document of the shared document controller whose package is
    // one of those trees; null when none is open.
    static Platform::Document* openDocumentForBackupURL(const QString& url);

    // --- outlets
    Platform::ArrayController* arrayController() const { return arrayController_.data(); }
    void setArrayController(Platform::ArrayController* controller) { arrayController_ = controller; }
    AquaSelectionContextualTableView* tableView() const { return tableView_.data(); }
    void setTableView(AquaSelectionContextualTableView* view) { tableView_ = view; }
    QPushButton* deleteButton() const { return deleteButton_.data(); }
    QPushButton* restoreButton() const { return restoreButton_.data(); }
    void setButtons(QPushButton* deleteButton, QPushButton* restoreButton);

private:
    // The "url" of the last selected row; empty when none is selected.
    QString selectedBackupURL() const;
    void reportError(const Platform::Error& error);

    QPointer<Platform::ArrayController> arrayController_;
    QPointer<AquaSelectionContextualTableView> tableView_;
    QPointer<QPushButton> deleteButton_;
    QPointer<QPushButton> restoreButton_;
};
