#pragma once

#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/Ref.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class FunctionPaneDescription;
using FunctionPaneDescriptionRef = Platform::Ref<FunctionPaneDescription>;

// The class operations a description needs from the class of its pane. The
// class object a pane class registers (name → class object in
// Platform::ClassRegistry) implements this; a registered class whose class
// object does not is not a pane class, so a tampered pane name can never make
// an arbitrary class.
class FunctionPaneClassOperations {
public:
    virtual ~FunctionPaneClassOperations() = default;
    // The title of the description in the path bar, window titles and history menus.
    virtual QString displayNameWithDescription(FunctionPaneDescription* description) const = 0;
    // Its icon (a null image for none).
    virtual QImage displayIconWithDescription(FunctionPaneDescription* description) const = 0;
    // A new pane for the description (initWithFunctionPaneDescription:);
    // the caller owns it.
    virtual QObject* createFunctionPane(FunctionPaneDescription* description) const = 0;
};

// What travels instead of a pane: the name of the pane class, the document's
// context and the pane-local attributes, plus an identifier unique to this
// object. Reference-counted; paths, history snapshots and panes share them.
class FunctionPaneDescription : public Platform::Object {
public:
    // initWithFunctionPaneName:andManagedObjectContext:
    FunctionPaneDescription(const QString& functionPaneName, Platform::ManagedObjectContext* context);
    static FunctionPaneDescriptionRef create(const QString& functionPaneName, Platform::ManagedObjectContext* context);

    // displayNameWithDescription: / displayIconWithDescription: of the pane
    // class; a null string / null image when the name names no pane class.
    QString displayTitle();
    QImage displayIcon();

    // Same class, identifier, context, pane name and attributes (objects by
    // identity, other values by equality), tested in that order.
    bool isEqual(const FunctionPaneDescription* other) const;
    // copyWithZone: a new description (new identifier) with the same name and
    // context and the same attribute values (shared, not copied).
    FunctionPaneDescriptionRef copy() const;

    Platform::ManagedObjectContext* managedObjectContext() const { return context_; }
    // Callers read and change the attributes in place.
    QVariantMap& localFunctionPaneAttributes() { return localFunctionPaneAttributes_; }
    const QVariantMap& localFunctionPaneAttributes() const { return localFunctionPaneAttributes_; }
    // Sets one attribute as key-value coding sets a dictionary's key: nil (an
    // invalid value or a null pointer) removes the key, so that the
    // attributes compare equal to those of a description that never had it.
    void setLocalFunctionPaneAttribute(const QString& key, const QVariant& value);
    const QString& functionPaneName() const { return functionPaneName_; }
    void setFunctionPaneName(const QString& name) { functionPaneName_ = name; }
    const QString& uniqueIdentifier() const { return uniqueIdentifier_; }

    // The registered class object of the pane class named by the pane name;
    // null (after logging "No Function Pane for Pane Name %@") when there is
    // no such pane class.
    const Platform::ClassObject* functionPaneClassForDescription() const;
    // A new pane made by the pane class with this description, owned by the
    // caller; null when the class lookup failed.
    QObject* functionPaneForDescription();

    // Key-value coding of the fields, for bindings and key paths.
    QVariant valueForKey(const QString& key) const override;
    QString description() const override;

private:
    const FunctionPaneClassOperations* paneClassOperations() const;

    QString functionPaneName_;
    QPointer<Platform::ManagedObjectContext> context_;
    QVariantMap localFunctionPaneAttributes_;
    QString uniqueIdentifier_;
};

// Two attribute dictionaries hold the same keys with equal values (model
// objects by identity).
bool functionPaneAttributesAreEqual(const QVariantMap& a, const QVariantMap& b);
