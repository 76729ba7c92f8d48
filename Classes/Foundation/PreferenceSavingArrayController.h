#pragma once

#include "Platform/UI/ArrayController.h"

#include <QAbstractItemView>
#include <QPointer>

// The array controller of list tables: keeps the user's sort order in the
// user defaults under an owner-chosen key, and can select a given object
// (and scroll a table to it) right after its next fetch.
//
// The sort order is stored as plain data: a list of maps {"key": string,
// "ascending": bool, "selector": comparison selector name}. A stored value
// that does not read as such a list is ignored (the order stays as it is).
class PreferenceSavingArrayController : public Platform::ArrayController {
public:
    explicit PreferenceSavingArrayController(const QVariantList& content = {}, QObject* parent = nullptr);
    // Saves the sort order under the key.
    ~PreferenceSavingArrayController() override;

    // Selected after the next fetch (pending until the end of that fetch).
    void setObjectToSelectFirst(const QVariant& object);
    const QVariant& objectToSelectFirst() const { return objectToSelectFirst_; }
    // Scrolled to the preselected object after the next fetch.
    void scrollRowToVisibleInTableViewWhenSettingFirstSelection(QAbstractItemView* tableView);
    QAbstractItemView* tableViewToScrolLWhenSettingFirstSelection() const { return tableViewToScrolLWhenSettingFirstSelection_; }

    // "selectedObjects" notices are swallowed while disableSelectedObjectChanges is set.
    void willChangeValueForKey(const QString& key) override;
    void didChangeValueForKey(const QString& key) override;

    bool fetchWithRequest(const Platform::FetchRequest* request, bool merge, Platform::Error* error = nullptr) override;

    const QString& keyForSavingUserDefaults() const { return keyForSavingUserDefaults_; }
    // Takes the key and restores the sort order stored under it, when it reads
    // as a non-empty list of sort descriptors.
    void setKeyForSavingUserDefaults(const QString& key);
    // Stores the sort descriptors under the key (nothing without a key).
    void saveToUserDefaults();

    bool disableSelectedObjectChanges() const { return disableSelectedObjectChanges_; }

    // The plain-data form of sort descriptors, and back; false (and nothing
    // in *descriptors) when the value does not read as such a list.
    static QVariantList propertyListFromSortDescriptors(const QList<Platform::SortDescriptor>& descriptors);
    static bool sortDescriptorsFromPropertyList(const QVariant& value, QList<Platform::SortDescriptor>* descriptors);

private:
    void announceSelectedObjectsChange();

    QString keyForSavingUserDefaults_;
    QVariant objectToSelectFirst_;
    QPointer<QAbstractItemView> tableViewToScrolLWhenSettingFirstSelection_;
    bool disableSelectedObjectChanges_ = false;
};
