#pragma once

#include "Classes/Application/VLPreferencePane.h"

#include <QByteArray>
#include <QLineEdit>
#include <QPointer>
#include <QString>

// The database preferences: where the family trees are kept. The user picks
// a folder (an open panel for folders, as a sheet on the preferences
// window), may move the trees there, or goes back to the default folder.
// The choice is recorded as a folder bookmark under
// "databaseFolderBookmarkData" and restored at every start. Nothing changes
// while a tree is open, and a folder that cannot be written is refused.
class PreferencePaneDatabase : public VLPreferencePane {
    Q_OBJECT
public:
    static inline const QString BookmarkDataKey = QStringLiteral("databaseFolderBookmarkData");

    Q_INVOKABLE explicit PreferencePaneDatabase(QObject* parent = nullptr);

    // At start, right after the databases manager started: the folder of the
    // stored bookmark becomes the databases folder again (without moving
    // anything). A bookmark whose folder is gone changes nothing and stays stored.
    static void restoreCustomDatabasePath();

    // The bookmark of a folder, and the folder back from one: empty for data
    // that names no folder; *stale is set when the folder is no longer there.
    static QByteArray bookmarkDataForFolder(const QString& path);
    static QString folderForBookmarkData(const QByteArray& data, bool* stale = nullptr);

    // True (after an alert) while any tree is open.
    bool checkIfDatabasesAreOpenAndAlertIfOpen();
    // The end of the folder choice: returnCode 1 is OK, path the chosen folder.
    void selectCustomDatabasePathDidEnd(const QString& path, int returnCode);
    Q_INVOKABLE void selectCustomDatabasePath(QObject* sender);
    Q_INVOKABLE void resetCustomDatabasePath(QObject* sender);
    // The field shows the databases folder in use.
    void update() override;

    QLineEdit* currentDatabasePath() const { return currentDatabasePath_.data(); }
    Q_INVOKABLE void setCurrentDatabasePath(QLineEdit* field) { currentDatabasePath_ = field; }

private:
    QPointer<QLineEdit> currentDatabasePath_;
};
